#pragma once
// Builds a game data file in memory: a "FORM" block of tagged chunks (4-byte tag, u32 length,
// payload) whose references are u32 little-endian offsets from the start of the block (0 = none).
// References may point forward: each one is recorded as a fix-up and patched by Finish, so a chunk
// can refer to a string or record that a later chunk places. Misuse (an unplaced target, an open
// chunk, a chain that cannot be encoded) throws std::logic_error: this builds test fixtures, and a
// fixture that silently differs from what the test meant is worse than a failing test.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zkdata {

// Every member of the records below has an initialiser, so a designated initialiser may name only
// the fields it sets.

// A place in the file that references can name before it is known.
struct Label {
    uint32_t id = 0;  // 0: no target, written as a null reference
    explicit operator bool() const { return id != 0; }
    bool operator==(const Label&) const = default;
};
inline constexpr Label kNone{};

// Where a code entry's bytecode lies (its first byte) and how long it is.
struct CodeRef {
    Label entry{};
    Label bytecode{};
    uint32_t length = 0;
};

// One use of a variable or function: the instruction at `offset` bytes into the code; its operand
// word follows 4 bytes later.
struct Occurrence {
    CodeRef code{};
    uint32_t offset = 0;
};

// The general chunk. Which fields are written depends on the format version (the room order moves
// as fields were added); the newer tail (40 skipped bytes, game speed, usage block) is written when
// version > 13 and major >= 2.
struct General {
    std::string tag = "GEN8";  // "GEN7" and "GENL" have the same layout
    uint8_t debuggerDisabled = 0;
    uint8_t version = 16;
    uint16_t unused2 = 0;
    std::optional<std::string> fileName{};
    std::optional<std::string> configName{};
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifiers{};
    std::optional<std::string> gameName{};
    uint32_t major = 2, minor = 0, release = 0, build = 0;
    uint32_t width = 800, height = 480, flags = 2;  // version 8 and later
    uint32_t word72 = 0;
    std::array<uint8_t, 16> userDigest{};
    uint64_t word92 = 0;
    std::optional<std::string> displayName{};  // version 10 and later
    uint64_t word104 = 0;                    // version 11 and later
    uint64_t featureMask = ~0ull;            // version 12 and later
    uint32_t steamAppId = 0;                 // version 13 and later
    uint32_t debuggerPort = 6502;            // version 14 and later
    std::vector<uint32_t> roomOrder{};
    std::array<uint8_t, 40> skipped{};       // newer tail
    float gameSpeed = 60.0f;
    uint32_t usageSend = 0;
    std::array<uint8_t, 16> gameDigest{};
};

// Offset of the room order's count from the start of the general chunk's payload.
uint32_t GeneralRoomOrderOffset(uint8_t version);
bool GeneralHasNewerTail(uint8_t version, uint32_t major);

// A code entry. Up to version 14 the bytecode follows the entry; from 15 on it lies in a block
// before the entries and the entry points at it. `sharedWith` (15 and later) makes this entry use
// the block of an earlier entry of the same chunk, starting `codeStart` bytes into it.
struct CodeEntry {
    std::string name{};
    std::vector<uint32_t> words{};
    uint16_t locals = 0;
    uint16_t argWord = 0;  // argument count in the low 13 bits, flags in the top 3
    int sharedWith = -1;
    uint32_t codeStart = 0;
};

struct VariEntry {
    std::string name{};
    int32_t scope = -1;  // version 15 and later
    int32_t id = 0;      // version 15 and later
    std::vector<Occurrence> occurrences{};
};

struct VariCounts {
    uint32_t globals = 0, instances = 0, locals = 0;
};

struct FuncEntry {
    std::string name{};
    std::vector<Occurrence> occurrences{};
};

// One record of the code-local name tables that follow the FUNC entries (version 15 and later).
struct LocalsRecord {
    std::string codeName{};
    std::vector<std::pair<uint32_t, std::string>> locals{};  // {first word, name}
};

struct TextureEntry {
    uint32_t flags = 0;
    uint32_t scaled = 0;  // written only when major >= 2
    std::vector<uint8_t> image{};  // empty: a null image reference
};

using TexturePageEntry = std::array<int16_t, 11>;  // the eleventh field is the texture index

// A script: its name and its code index (absent: an empty slot in the list).
struct ScriptEntry {
    std::string name{};
    uint32_t codeIndex = 0;
    bool present = true;
};  // the eleventh field is the texture index

// A sound entry of the "SOND" chunk (36 bytes). Flags: 100 streamed, 101 WAV, 102 Ogg in memory,
// 103 Ogg decoded when prepared.
struct SoundEntry {
    std::string name{};
    uint32_t flags = 101;
    std::string type = ".wav";
    std::string file{};
    uint32_t effects = 0;
    float volume = 1.0f;
    float pitch = 1.0f;
    uint32_t group = 0;
    uint32_t audioFile = 0;
    bool present = true;
};

// A slot of a resource chunk list whose records hold only their name (the kinds whose bodies other
// writers add): absent is an empty slot, no name a name offset of 0.
struct NamedEntry {
    std::string name{};
    bool present = true;
    bool hasName = true;
};

// A time-line moment: its step and the code index of its event (-1: an event offset of 0).
struct Moment {
    int32_t step = 0;
    int64_t codeIndex = -1;
};

// A FONT entry: its glyph records {code, x, y, width, height, advance, offset} each followed by
// `kerning` pairs of zeros; `firstWord` packs the first character, charset and anti-alias + 1.
struct FontGlyph {
    uint16_t code = 0;
    int16_t x = 0, y = 0, width = 0, height = 0, advance = 0, offset = 0;
    int16_t kerning = 0;
};
struct FontEntry {
    std::string name{};
    std::string face{};
    int32_t size = 12;
    int32_t bold = 0, italic = 0;
    uint32_t firstWord = 32;
    int32_t last = 128;
    Label texture{};   // a TPAG entry, or none
    float xscale = 1, yscale = 1;
    std::vector<FontGlyph> glyphs{};
};
// A PATH entry: kind, closed flag, precision and the control points {x, y, speed} as stored.
struct PathEntry {
    std::string name{};
    int32_t kind = 0;
    int32_t closed = 1;
    int32_t precision = 4;
    std::vector<std::array<float, 3>> points{};
    bool present = true;
};
struct TimeLineEntry {
    std::string name{};
    std::vector<Moment> moments{};
    bool present = true;
};

// An object's event: its number and the code index of its first action (-1: no actions).
struct ObjectEvent {
    uint32_t number = 0;
    int64_t codeIndex = -1;
};

// An OBJT entry. The physics words are written from format version 6, friction, awake and kinematic
// from 9; pointCount, when given, is written in place of the number of points. events[t] is the
// list of event type t; the event block lists types 0 .. events.size() - 1 (typeCount, when
// given, is written in place of that number).
struct ObjectEntry {
    std::string name{};
    bool present = true;
    bool hasName = true;
    uint32_t sprite = 0xFFFFFFFFu;
    uint32_t visible = 1, solid = 0;
    int32_t depth = 0;
    uint32_t persistent = 0;
    int32_t parent = -100;
    int32_t mask = -1;
    uint32_t usesPhysics = 0, sensor = 0;
    int32_t shape = 1;
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;
    uint32_t awake = 1, kinematic = 0;
    std::vector<std::pair<float, float>> points{};
    std::optional<uint32_t> pointCount{};
    std::vector<std::vector<ObjectEvent>> events{};
    std::optional<uint32_t> typeCount{};
};

// A ROOM entry. Backgrounds (10 words) and views (14 words) are written as given, at most 8 each
// being what the runner reads; every room gets instance and tile records of its own.
struct RoomInstanceRecord {
    int32_t x = 0, y = 0, object = 0, id = 0;
    int32_t creationCode = -1;  // compiled function or code index, -1 none
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float rotation = 0;
    int32_t preCreateCode = -1;
};
struct RoomTileRecord {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 16, height = 16, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};
// A layer of a ROOM entry's layer list (room data version 2 or more). The type's data: type 1 one
// background (its 10 words from word 9), type 2 instance ids, type 3 legacy tile records (12 words)
// and sprite records (name, then 10 words), type 4 a tile set, width, height and the cells.
struct RoomLayerSprite {
    std::string name{};
    bool hasName = true;
    std::array<uint32_t, 10> words{};   // sprite, x, y, xscale, yscale, colour, speed, speed type, index, angle
};
struct RoomLayerRecord {
    std::string name{};
    bool hasName = true;
    int32_t id = 0;
    int32_t type = 2;
    int32_t depth = 0;
    float xOffset = 0, yOffset = 0, hSpeed = 0, vSpeed = 0;
    uint32_t visible = 1;
    std::array<uint32_t, 10> background{};           // type 1
    std::vector<int32_t> instances{};                  // type 2
    std::vector<std::array<uint32_t, 12>> tiles{};     // type 3
    std::vector<RoomLayerSprite> sprites{};            // type 3
    int32_t tileset = -1, width = 0, height = 0;     // type 4
    std::vector<uint32_t> cells{};                     // type 4, written as given
    std::optional<uint32_t> instanceCount{};           // written in place of the number of instances
};
struct RoomEntry {
    std::string name{};
    std::string caption{};
    int32_t width = 640, height = 480, speed = 30;
    uint32_t persistent = 0;
    uint32_t colour = 0xC0C0C0;
    uint32_t showColour = 1;
    int32_t creationCode = -1;
    uint32_t flags = 0;
    std::vector<std::array<int32_t, 10>> backgrounds{};
    std::vector<std::array<int32_t, 14>> views{};
    std::vector<RoomInstanceRecord> instances{};
    std::vector<RoomTileRecord> tiles{};
    uint32_t physics = 0;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    bool present = true;
    bool hasName = true;
    // With a value the entry carries word 22, the layer list (give the flags' data version 2).
    std::optional<std::vector<RoomLayerRecord>> layers{};
};
// Where a room's parts were placed.
struct RoomLabels {
    Label entry{};
    std::vector<Label> instances{};
};

// Extension records. An absent file is a file offset of 0; argCount, when given, is written in place
// of the number of argTypes.
struct ExtFunction {
    std::string name{};
    int32_t id = 0;
    int32_t kind = 12;
    int32_t returnType = 2;
    std::string externalName{};
    std::vector<int32_t> argTypes{};
    std::optional<int32_t> argCount{};
};
struct ExtFile {
    std::string name{};
    std::string finalFunction{};
    std::string initFunction{};
    int32_t kind = 1;
    std::vector<ExtFunction> functions{};
    bool present = true;
};
struct ExtPackage {
    std::string name{};
    std::string text2{};
    std::string text3{};
    std::vector<ExtFile> files{};
    bool present = true;
};

// A SHDR entry: the type word (bit 31: extended), the eight sources (GLSL ES vertex and fragment,
// GLSL vertex and fragment, two HLSL pairs; absent: a null reference), the attribute names, and for
// extended entries the version and its (offset, size) blob pairs (4 from version 1, 6 from 2).
struct ShaderEntry {
    std::string name{};
    uint32_t type = 0x80000001u;
    std::array<std::optional<std::string>, 8> sources{};
    std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    uint32_t version = 2;
    std::array<std::pair<uint32_t, uint32_t>, 6> blobs{};
    bool present = true;
};

// The language table: every language has one text per entry.
struct LanguageEntry {
    std::string name{};
    std::string region{};
    std::vector<std::string> texts{};
};

class DataFileWriter {
public:
    DataFileWriter();

    // Places and references.
    uint32_t Pos() const { return static_cast<uint32_t>(m_bytes.size()); }
    Label NewLabel();
    void Place(Label label);
    Label Here();
    bool IsPlaced(Label label) const;
    uint32_t OffsetOf(Label label) const;  // throws when not placed

    // Writes at the current position.
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void Bytes(const void* data, size_t size);
    void Bytes(const std::vector<uint8_t>& data) { Bytes(data.data(), data.size()); }
    void Zeros(size_t count);
    void Align(uint32_t to);
    void Ref(Label target);                   // u32 offset of the target, patched by Finish
    void List(const std::vector<Label>& refs);  // u32 count, then the references

    // Strings: u32 length, the bytes, a zero byte; referenced at the first character. Str gives
    // the label of a text (equal texts share one record); the record is written by PlaceString or,
    // for every text not yet placed, by StringPoolChunk.
    Label Str(std::string_view text);
    void PlaceString(Label text);
    Label StringHere(std::string_view text);

    // Chunks.
    void BeginChunk(std::string_view tag);
    void EndChunk();
    void RawChunk(std::string_view tag, const std::vector<uint8_t>& payload);
    // "STRG": u32 count and, for every text not placed yet, the offset of its record's length word
    // (not of its first character, as other references are), then the records.
    void StringPoolChunk();
    void GeneralChunk(const General& g);
    std::vector<CodeRef> CodeChunk(uint8_t version, const std::vector<CodeEntry>& entries);
    // "VARI" and "FUNC" write each name's occurrence chain into the bytecode: the first occurrence
    // goes into the entry, and each occurrence's operand word holds the signed distance to the
    // next one (0 in the last). VARI keeps the operand's bits above the distance field (29 bits
    // up to version 14, 28 from 15); FUNC writes the whole word.
    void VariChunk(uint8_t version, const std::vector<VariEntry>& entries, VariCounts counts = {});
    void FuncChunk(uint8_t version, const std::vector<FuncEntry>& entries,
                   const std::vector<LocalsRecord>& locals = {});
    std::vector<Label> TxtrChunk(uint32_t major, const std::vector<TextureEntry>& entries);
    std::vector<Label> TpagChunk(const std::vector<TexturePageEntry>& entries);
    // "EMBI": u32 version, u32 count, then per image {u32 name, u32 texture page entry}.
    void EmbiChunk(uint32_t version, const std::vector<std::pair<std::string, Label>>& images);
    // "SCPT": u32 count, the entry references (0 for an absent script), then the entries
    // {u32 name, u32 code index}.
    std::vector<Label> ScriptChunk(const std::vector<ScriptEntry>& scripts);
    // "SOND": u32 count, the entry references (0 for an absent sound), then the entries.
    void SondChunk(const std::vector<SoundEntry>& sounds);
    // "AUDO": u32 count, the entry references, then each entry: u32 size and the bytes.
    void AudoChunk(const std::vector<std::vector<uint8_t>>& files);
    // u32 count, the references, then the records (each a label in the result).
    std::vector<Label> RecordListChunk(std::string_view tag,
                                       const std::vector<std::vector<uint8_t>>& records);
    // The same list with labels made beforehand (so earlier chunks can refer to the records): each
    // present record is placed and then written by `write` (its index); a null label is an empty slot.
    void RecordListChunk(std::string_view tag, const std::vector<Label>& records,
                         const std::function<void(size_t)>& write);
    // "FONT": u32 count, the entry references, then each entry and its glyph records. Answers the
    // entries' labels, then every glyph record's, in order.
    std::vector<Label> FontChunk(const std::vector<FontEntry>& fonts);
    // TPAG entries at labels made beforehand.
    void TpagChunk(const std::vector<TexturePageEntry>& entries, const std::vector<Label>& labels);

    // A chunk list of name-only records (each {u32 name}), then `tail` bytes of zeros after it. Objects
    // and rooms (with no tail) get default bodies instead.
    std::vector<Label> NamedListChunk(std::string_view tag, const std::vector<NamedEntry>& entries, size_t tail = 0);
    // An event record at the current position: no actions for a negative code index, else one
    // action whose u32 at offset 32 is the code index. Returns its label.
    Label EventRecordHere(int64_t codeIndex);
    // "PATH": the chunk list, then per path {name, kind, closed, precision, n, n × {x, y, speed}}.
    std::vector<Label> PathChunk(const std::vector<PathEntry>& paths);
    // "TMLN": the chunk list, then per time line {name, M, M × {step, event offset}} and its events.
    std::vector<Label> TimeLineChunk(const std::vector<TimeLineEntry>& timeLines);
    // "OBJT": the chunk list, then per object its words for the format version, its points and its
    // event block {type count, list offsets; each list {count, entry offsets}; each entry {number,
    // action count, action offsets}}.
    std::vector<Label> ObjectChunk(uint8_t version, const std::vector<ObjectEntry>& objects);
    // "ROOM": the chunk list, then per room its 22 words, its lists and records.
    std::vector<RoomLabels> RoomChunk(const std::vector<RoomEntry>& rooms);
    // "EXTN": u32 count, package offsets (0 for an absent package), then the records.
    void ExtensionChunk(const std::vector<ExtPackage>& packages);
    // "SHDR": u32 count, the entry references (0 for an absent shader), then the entries.
    std::vector<Label> ShaderChunk(const std::vector<ShaderEntry>& shaders);
    // "LANG": u32 first word, L, E, the E entry names, then per language its name, region and texts.
    void LanguageChunk(const std::vector<std::string>& entries, const std::vector<LanguageEntry>& languages,
                       uint32_t first = 1);

    // Writes the FORM length, patches every reference and occurrence chain, and hands the block
    // over. The writer is spent afterwards.
    std::vector<uint8_t> Finish();

private:
    struct Chain {
        uint32_t firstField{};
        std::vector<Occurrence> occurrences{};
        bool wholeWord{};
        int bits{};
    };
    void EventRecordWords(int64_t codeIndex);
    void PutU32At(size_t pos, uint32_t v);
    uint32_t GetU32At(size_t pos) const;
    void RequireOpenChunk(const char* what) const;
    void ChainField(uint8_t version, const std::vector<Occurrence>& occ, bool wholeWord);

    std::vector<uint8_t> m_bytes;
    std::vector<int64_t> m_labels;  // offset per label id, -1 while unplaced
    std::vector<std::pair<uint32_t, Label>> m_refs;
    std::vector<Chain> m_chains;
    std::map<std::string, Label, std::less<>> m_strings;
    uint8_t m_version = General{}.version;  // of the last general chunk: name-only objects follow it
    std::vector<std::pair<std::string, Label>> m_stringOrder;
    int64_t m_chunkStart = -1;
    bool m_finished = false;
};

// Reading and damaging a finished block, for tests of the loader.
uint32_t ReadU32(const std::vector<uint8_t>& block, size_t pos);
void WriteU32(std::vector<uint8_t>& block, size_t pos, uint32_t v);
// Offset of the header of the first chunk with this tag (walking the chunk lengths), if any.
std::optional<size_t> FindChunk(const std::vector<uint8_t>& block, std::string_view tag);
void SetFormLength(std::vector<uint8_t>& block, uint32_t length);
void Truncate(std::vector<uint8_t>& block, size_t size);
// Makes the chunk's length run `beyond` bytes past the end of the block.
void SetChunkLengthPastEnd(std::vector<uint8_t>& block, std::string_view tag, uint32_t beyond = 1);

}  // namespace zkdata

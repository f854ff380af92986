/*
 * Builds a little-endian FORM block in memory: the constructor writes the FORM header, chunks are
 * appended one at a time between BeginChunk and EndChunk, and each chunk's length is patched when
 * it ends. References are written as zero words while their positions and target labels are
 * recorded; a label is a slot holding a byte offset once placed, and slot 0 stands for none.
 * Strings are shared through Str and laid down inline by PlaceString or together by
 * StringPoolChunk, which must follow every Str it should pool. Finish, called once with no chunk
 * open, patches the FORM length, resolves every reference and threads each occurrence chain
 * through the bytecode operand words. The free functions read, write and damage finished blocks.
 */
#include "datafile/DataFileWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

namespace zkdata {

namespace {
// Every misuse of the writer ends here as a std::logic_error, so a bad sample stops with a message
// instead of yielding a block.
[[noreturn]] void Fail(const std::string& what) { throw std::logic_error("data file writer: " + what); }

// Tags are exactly four bytes because BeginChunk copies four and FindChunk compares four.
void CheckTag(std::string_view tag) {
    if (tag.size() != 4) Fail("a chunk tag has 4 characters: '" + std::string(tag) + "'");
}
}  // namespace

// Byte offset of the room-order count from the first byte of the general chunk's body;
// GeneralChunk writes fields until it reaches it. Version 12 gives 120, and any version from 14 up
// gives 128.
uint32_t GeneralRoomOrderOffset(uint8_t version) {
    if (version < 8) return 36;
    if (version < 10) return 100;
    switch (version) {
        case 10: return 104;
        case 11: return 112;
        case 12: return 120;
        case 13: return 124;
        default: return 128;
    }
}

// The tail after the room order exists only from version 14 with major 2 or more.
bool GeneralHasNewerTail(uint8_t version, uint32_t major) { return version > 13 && major >= 2; }

// Slot 0 is pre-placed at 0 and is the null label's id, so NewLabel ids start at 1; the FORM
// length stays zero until Finish.
DataFileWriter::DataFileWriter() : m_labels(1, 0) {
    Bytes("FORM", 4);
    U32(0);
}

// -1 marks an unplaced label; the id is its slot index.
Label DataFileWriter::NewLabel() {
    m_labels.push_back(-1);
    return Label{static_cast<uint32_t>(m_labels.size() - 1)};
}

// A label resolves to one absolute byte offset from the block's start; placing a null, unknown or
// already placed label throws.
void DataFileWriter::Place(Label label) {
    if (!label || label.id >= m_labels.size()) Fail("placing an unknown label");
    if (m_labels[label.id] >= 0) Fail("a label is placed twice");
    m_labels[label.id] = Pos();
}

Label DataFileWriter::Here() {
    Label l = NewLabel();
    Place(l);
    return l;
}

bool DataFileWriter::IsPlaced(Label label) const {
    return label && label.id < m_labels.size() && m_labels[label.id] >= 0;
}

// A null label resolves to 0, which is how absent entries read as zero; an unplaced one throws, so
// every referenced label must be placed before Finish.
uint32_t DataFileWriter::OffsetOf(Label label) const {
    if (!label) return 0;
    if (!IsPlaced(label)) Fail("a reference names a label that was never placed");
    return static_cast<uint32_t>(m_labels[label.id]);
}

// All multibyte values are little-endian, low byte first.
void DataFileWriter::U8(uint8_t v) { m_bytes.push_back(v); }
void DataFileWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}
void DataFileWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}
void DataFileWriter::U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}
// Writes the float's raw bit pattern.
void DataFileWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}
void DataFileWriter::Bytes(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}
void DataFileWriter::Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
// Pads with zero bytes to a multiple counted from the block's start, not the chunk's; 0 means no
// alignment.
void DataFileWriter::Align(uint32_t to) {
    while (to != 0 && m_bytes.size() % to != 0) U8(0);
}

// Writes a zero placeholder and records where it is, for Finish to fill with the target's offset.
// A null target records nothing and stays zero.
void DataFileWriter::Ref(Label target) {
    if (target) m_refs.emplace_back(Pos(), target);
    U32(0);
}

// A count word followed by one reference per label; null labels become zero entries.
void DataFileWriter::List(const std::vector<Label>& refs) {
    U32(static_cast<uint32_t>(refs.size()));
    for (Label l : refs) Ref(l);
}

// One label per distinct text: asking again for the same text returns the first label. The label
// stays unplaced until PlaceString; m_stringOrder keeps first-request order, which STRG follows.
Label DataFileWriter::Str(std::string_view text) {
    auto it = m_strings.find(text);
    if (it != m_strings.end()) return it->second;
    Label l = NewLabel();
    m_strings.emplace(std::string(text), l);
    m_stringOrder.emplace_back(std::string(text), l);
    return l;
}

// Writes the record as its length word, the bytes and a terminating zero, placing the label on the
// first text byte rather than on the length word. A label not made by Str throws, and placing one
// string twice throws in Place.
void DataFileWriter::PlaceString(Label text) {
    for (auto& [s, l] : m_stringOrder) {
        if (l == text) {
            U32(static_cast<uint32_t>(s.size()));
            Place(l);
            Bytes(s.data(), s.size());
            U8(0);
            return;
        }
    }
    Fail("PlaceString needs a label made by Str");
}

// Places the string inline here, so a later StringPoolChunk skips it.
Label DataFileWriter::StringHere(std::string_view text) {
    Label l = Str(text);
    PlaceString(l);
    return l;
}

// Chunks do not nest; the length word stays zero until EndChunk.
void DataFileWriter::BeginChunk(std::string_view tag) {
    CheckTag(tag);
    if (m_chunkStart >= 0) Fail("chunk " + std::string(tag) + " begun inside another chunk");
    m_chunkStart = Pos();
    Bytes(tag.data(), 4);
    U32(0);
}

// The length counts the bytes after the 8-byte tag and length: a chunk begun at 100 and ended at
// 124 gets 16.
void DataFileWriter::EndChunk() {
    RequireOpenChunk("EndChunk");
    size_t start = static_cast<size_t>(m_chunkStart);
    PutU32At(start + 4, static_cast<uint32_t>(m_bytes.size() - start - 8));
    m_chunkStart = -1;
}

void DataFileWriter::RequireOpenChunk(const char* what) const {
    if (m_chunkStart < 0) Fail(std::string(what) + " without an open chunk");
}

void DataFileWriter::RawChunk(std::string_view tag, const std::vector<uint8_t>& payload) {
    BeginChunk(tag);
    Bytes(payload);
    EndChunk();
}

// Pools only strings not yet placed, in first-request order; strings requested after this call
// stay unplaced and their references make Finish throw.
void DataFileWriter::StringPoolChunk() {
    std::vector<Label> pending;
    for (auto& [s, l] : m_stringOrder)
        if (!IsPlaced(l)) pending.push_back(l);
    BeginChunk("STRG");
    // Unlike every other reference, an entry of this list is the offset of the record's length
    // word: the bytecode's string constants are read through it.
    U32(static_cast<uint32_t>(pending.size()));
    // The entry table is reserved as zeros and filled as each record is written: a record whose
    // length word sits at 300 gets the entry 300, while references to the string resolve to 304.
    const size_t entries = Pos();
    Zeros(4 * pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        Align(4);  // keeps each record's length word aligned
        PutU32At(entries + 4 * i, Pos());
        PlaceString(pending[i]);
    }
    // Closes the pool on a 4-byte boundary.
    Align(4);
    EndChunk();
}

// m_version is kept for NamedListChunk, which writes object bodies without being given a version.
void DataFileWriter::GeneralChunk(const General& g) {
    m_version = g.version;
    BeginChunk(g.tag);
    // base is the body's first byte; the offset check below is relative to it.
    const uint32_t base = Pos();
    const uint32_t roomAt = GeneralRoomOrderOffset(g.version);
    // An absent optional string becomes a null reference, a zero word.
    auto str = [&](const std::optional<std::string>& s) { Ref(s ? Str(*s) : kNone); };
    U8(g.debuggerDisabled);
    U8(g.version);
    U16(g.unused2);
    str(g.fileName);
    str(g.configName);
    U32(g.lastInstanceId);
    U32(g.lastTileId);
    U32(g.gameId);
    // Before version 8 the room order starts inside the identifiers.
    Bytes(g.identifiers.data(), std::min<size_t>(16, roomAt - (Pos() - base)));
    // The fields before the identifiers take 24 bytes, so before version 8 only 12 identifier
    // bytes fit below offset 36; from version 8 all 16 fit, and this block then runs from 40 to
    // exactly 100.
    if (roomAt >= 100) {
        str(g.gameName);
        U32(g.major);
        U32(g.minor);
        U32(g.release);
        U32(g.build);
        U32(g.width);
        U32(g.height);
        U32(g.flags);
        U32(g.word72);
        Bytes(g.userDigest.data(), 16);
        U64(g.word92);
    }
    // Each later field appears only when the room order lies past it: displayName ends at 104,
    // word104 at 112, featureMask at 120, steamAppId at 124 and debuggerPort at 128.
    if (roomAt > 100) str(g.displayName);
    if (roomAt > 104) U64(g.word104);
    if (roomAt > 112) U64(g.featureMask);
    if (roomAt > 120) U32(g.steamAppId);
    if (roomAt > 124) U32(g.debuggerPort);
    // Catches the offset table and the field list drifting apart.
    if (Pos() - base != roomAt) Fail("general chunk layout is off");
    U32(static_cast<uint32_t>(g.roomOrder.size()));
    for (uint32_t r : g.roomOrder) U32(r);
    // The skipped bytes are copied as given, so their length decides where gameSpeed lands.
    if (GeneralHasNewerTail(g.version, g.major)) {
        Bytes(g.skipped.data(), g.skipped.size());
        F32(g.gameSpeed);
        U32(g.usageSend);
        Bytes(g.gameDigest.data(), 16);
    }
    EndChunk();
}

// Returns, per entry, the record's label, the bytecode's label and the bytecode's length in bytes,
// which VariChunk and FuncChunk use to place occurrences. Entry labels are made first so the list
// at the chunk's head can point at records written later.
std::vector<CodeRef> DataFileWriter::CodeChunk(uint8_t version, const std::vector<CodeEntry>& entries) {
    std::vector<CodeRef> out(entries.size());
    BeginChunk("CODE");
    std::vector<Label> entryLabels;
    for (auto& r : out) {
        r.entry = NewLabel();
        entryLabels.push_back(r.entry);
    }
    List(entryLabels);
    auto writeWords = [&](const std::vector<uint32_t>& words) {
        for (uint32_t w : words) U32(w);
    };
    // Up to version 14 each record holds its name, its length and its bytecode inline, so no entry
    // can share code.
    if (version <= 14) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntry& e = entries[i];
            if (e.sharedWith >= 0) Fail("shared bytecode needs version 15 or later");
            Place(out[i].entry);
            Ref(Str(e.name));
            out[i].length = static_cast<uint32_t>(e.words.size() * 4);
            U32(out[i].length);
            out[i].bytecode = Here();
            writeWords(e.words);
        }
    } else {
        // From version 15 all bytecode comes first and the records follow, each pointing back at
        // its bytecode.
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntry& e = entries[i];
            if (e.sharedWith >= 0) {
                // Only an earlier entry can be shared, since its bytecode label must already
                // exist; a sharing entry reuses that label and length and writes no words.
                if (static_cast<size_t>(e.sharedWith) >= i) Fail("an entry shares the code of a later one");
                out[i].bytecode = out[static_cast<size_t>(e.sharedWith)].bytecode;
                out[i].length = out[static_cast<size_t>(e.sharedWith)].length;
            } else {
                out[i].bytecode = Here();
                out[i].length = static_cast<uint32_t>(e.words.size() * 4);
                writeWords(e.words);
            }
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const CodeEntry& e = entries[i];
            Place(out[i].entry);
            Ref(Str(e.name));
            U32(out[i].length);
            U16(e.locals);
            U16(e.argWord);
            // The bytecode's place, counted from this field.
            int64_t rel = static_cast<int64_t>(OffsetOf(out[i].bytecode)) - Pos();
            // The bytecode lies before the records, so this is negative: bytecode at 200 seen from
            // a field at 300 gives -100.
            S32(static_cast<int32_t>(rel));
            U32(e.codeStart);
        }
    }
    EndChunk();
    return out;
}

// Records a chain head with a zero placeholder for Finish to fill. Distances take the low 29 bits
// up to version 14 and 28 from 15 on, unless the chain uses whole words.
void DataFileWriter::ChainField(uint8_t version, const std::vector<Occurrence>& occ, bool wholeWord) {
    m_chains.push_back(Chain{Pos(), occ, wholeWord, version <= 14 ? 29 : 28});
    U32(0);
}

// From version 15 the chunk opens with three counts and each entry adds scope and id; in every
// version an entry ends with its occurrence count and chain head.
void DataFileWriter::VariChunk(uint8_t version, const std::vector<VariEntry>& entries, VariCounts counts) {
    BeginChunk("VARI");
    if (version >= 15) {
        U32(counts.globals);
        U32(counts.instances);
        U32(counts.locals);
    }
    for (const VariEntry& e : entries) {
        Ref(Str(e.name));
        if (version >= 15) {
            S32(e.scope);
            S32(e.id);
        }
        U32(static_cast<uint32_t>(e.occurrences.size()));
        // Variable chains keep the operand's high bits, so wholeWord is false.
        ChainField(version, e.occurrences, false);
    }
    EndChunk();
}

void DataFileWriter::FuncChunk(uint8_t version, const std::vector<FuncEntry>& entries,
                               const std::vector<LocalsRecord>& locals) {
    BeginChunk("FUNC");
    if (version >= 15) U32(static_cast<uint32_t>(entries.size()));
    for (const FuncEntry& e : entries) {
        Ref(Str(e.name));
        U32(static_cast<uint32_t>(e.occurrences.size()));
        // Function chains overwrite the whole operand word.
        ChainField(version, e.occurrences, true);
    }
    // Each locals record is its local count, the code entry's name, then a word and a name per
    // local.
    if (version >= 15) {
        U32(static_cast<uint32_t>(locals.size()));
        for (const LocalsRecord& r : locals) {
            U32(static_cast<uint32_t>(r.locals.size()));
            Ref(Str(r.codeName));
            for (auto& [word, name] : r.locals) {
                U32(word);
                Ref(Str(name));
            }
        }
    } else if (!locals.empty()) {
        Fail("code-local tables need version 15 or later");
    }
    EndChunk();
}

// Labels are made before the chunk so its list can point at records and images written later; an
// empty image gets a null reference and no data.
std::vector<Label> DataFileWriter::TxtrChunk(uint32_t major, const std::vector<TextureEntry>& entries) {
    std::vector<Label> labels, images;
    for (size_t i = 0; i < entries.size(); ++i) {
        labels.push_back(NewLabel());
        images.push_back(entries[i].image.empty() ? kNone : NewLabel());
    }
    BeginChunk("TXTR");
    List(labels);
    for (size_t i = 0; i < entries.size(); ++i) {
        Place(labels[i]);
        U32(entries[i].flags);
        // The scaled word exists only from major 2.
        if (major >= 2) U32(entries[i].scaled);
        Ref(images[i]);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!images[i]) continue;
        Place(images[i]);
        Bytes(entries[i].image);
        // Each image ends on a 4-byte boundary so the next starts aligned.
        Align(4);
    }
    EndChunk();
    return labels;
}

std::vector<Label> DataFileWriter::TpagChunk(const std::vector<TexturePageEntry>& entries) {
    std::vector<Label> labels;
    for (size_t i = 0; i < entries.size(); ++i) labels.push_back(NewLabel());
    TpagChunk(entries, labels);
    return labels;
}

// Returns the font labels followed by every glyph label, in font order; the texture label comes
// from the caller and must be placed before Finish.
std::vector<Label> DataFileWriter::FontChunk(const std::vector<FontEntry>& fonts) {
    std::vector<Label> entries, glyphs;
    for (size_t i = 0; i < fonts.size(); ++i) entries.push_back(NewLabel());
    BeginChunk("FONT");
    List(entries);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontEntry& f = fonts[i];
        std::vector<Label> own;
        for (size_t k = 0; k < f.glyphs.size(); ++k) own.push_back(NewLabel());
        Place(entries[i]);
        Ref(Str(f.name));
        Ref(Str(f.face));
        S32(f.size);
        S32(f.bold);
        S32(f.italic);
        U32(f.firstWord);
        S32(f.last);
        Ref(f.texture);
        F32(f.xscale);
        F32(f.yscale);
        List(own);
        for (size_t k = 0; k < f.glyphs.size(); ++k) {
            const FontGlyph& g = f.glyphs[k];
            Place(own[k]);
            U16(g.code);
            // Seven signed fields stored as their 16-bit patterns, after the glyph code.
            for (int16_t v : {g.x, g.y, g.width, g.height, g.advance, g.offset, g.kerning}) U16(static_cast<uint16_t>(v));
            // One zero word per kerning pair as counted by the kerning field; zero or less writes
            // none.
            for (int16_t p = 0; p < g.kerning; ++p) U32(0);
        }
        glyphs.insert(glyphs.end(), own.begin(), own.end());
    }
    EndChunk();
    entries.insert(entries.end(), glyphs.begin(), glyphs.end());
    return entries;
}

// Labels come from the caller, so other records can refer to these pages before TPAG is written;
// the counts must match.
void DataFileWriter::TpagChunk(const std::vector<TexturePageEntry>& entries, const std::vector<Label>& labels) {
    if (labels.size() != entries.size()) Fail("TPAG needs one label per entry");
    RecordListChunk("TPAG", labels, [&](size_t i) {
        for (int16_t f : entries[i]) U16(static_cast<uint16_t>(f));
    });
}

// A null label is listed as zero and gets no record; the others are placed in order and filled by
// write.
void DataFileWriter::RecordListChunk(std::string_view tag, const std::vector<Label>& records,
                                     const std::function<void(size_t)>& write) {
    BeginChunk(tag);
    List(records);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        Place(records[i]);
        write(i);
    }
    EndChunk();
}

// The type's top bit marks the extended form: a version word, then 4 blob pairs for version 1 or 6
// from version 2; blobs must hold at least that many.
std::vector<Label> DataFileWriter::ShaderChunk(const std::vector<ShaderEntry>& shaders) {
    std::vector<Label> labels;
    for (const ShaderEntry& s : shaders) labels.push_back(s.present ? NewLabel() : kNone);
    RecordListChunk("SHDR", labels, [&](size_t i) {
        const ShaderEntry& s = shaders[i];
        Ref(Str(s.name));
        U32(s.type);
        for (const std::optional<std::string>& src : s.sources) Ref(src ? Str(*src) : kNone);
        U32(static_cast<uint32_t>(s.attributes.size()));
        for (const std::string& a : s.attributes) Ref(Str(a));
        if (!(s.type & 0x80000000u)) return;
        U32(s.version);
        const size_t pairs = s.version >= 2 ? 6 : s.version >= 1 ? 4 : 0;
        for (size_t k = 0; k < pairs; ++k) {
            U32(s.blobs[k].first);
            U32(s.blobs[k].second);
        }
    });
    return labels;
}

// The entry labels must be placed by some chunk before Finish, which otherwise throws.
void DataFileWriter::EmbiChunk(uint32_t version, const std::vector<std::pair<std::string, Label>>& images) {
    BeginChunk("EMBI");
    U32(version);
    U32(static_cast<uint32_t>(images.size()));
    for (const auto& [name, entry] : images) {
        Ref(Str(name));
        Ref(entry);
    }
    EndChunk();
}

std::vector<Label> DataFileWriter::ScriptChunk(const std::vector<ScriptEntry>& scripts) {
    std::vector<Label> labels;
    for (const ScriptEntry& e : scripts) labels.push_back(e.present ? NewLabel() : kNone);
    BeginChunk("SCPT");
    List(labels);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (!labels[i]) continue;
        Place(labels[i]);
        Ref(Str(scripts[i].name));
        U32(scripts[i].codeIndex);
    }
    EndChunk();
    return labels;
}

// Each present sound refers to its name, type and file strings and ends with its audio file's
// index.
void DataFileWriter::SondChunk(const std::vector<SoundEntry>& sounds) {
    std::vector<Label> labels;
    for (const SoundEntry& e : sounds) labels.push_back(e.present ? NewLabel() : kNone);
    BeginChunk("SOND");
    List(labels);
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!labels[i]) continue;
        const SoundEntry& e = sounds[i];
        Place(labels[i]);
        Ref(Str(e.name));
        U32(e.flags);
        Ref(Str(e.type));
        Ref(Str(e.file));
        U32(e.effects);
        F32(e.volume);
        F32(e.pitch);
        U32(e.group);
        U32(e.audioFile);
    }
    EndChunk();
}

// Every file, empty ones included, gets a record; its label sits on the 4-byte-aligned length
// word, and the bytes follow unpadded.
void DataFileWriter::AudoChunk(const std::vector<std::vector<uint8_t>>& files) {
    std::vector<Label> labels;
    for (size_t i = 0; i < files.size(); ++i) labels.push_back(NewLabel());
    BeginChunk("AUDO");
    List(labels);
    for (size_t i = 0; i < files.size(); ++i) {
        Align(4);
        Place(labels[i]);
        U32(static_cast<uint32_t>(files[i].size()));
        Bytes(files[i]);
    }
    EndChunk();
}

// Writes each byte record as given after a list pointing at them, with no alignment added.
std::vector<Label> DataFileWriter::RecordListChunk(std::string_view tag,
                                                   const std::vector<std::vector<uint8_t>>& records) {
    std::vector<Label> labels;
    for (size_t i = 0; i < records.size(); ++i) labels.push_back(NewLabel());
    BeginChunk(tag);
    List(labels);
    for (size_t i = 0; i < records.size(); ++i) {
        Place(labels[i]);
        Bytes(records[i]);
    }
    EndChunk();
    return labels;
}

// With no tail, OBJT and ROOM go to the full writers with default bodies and PATH records get a
// default body; a tail is that many zero bytes after the last record.
std::vector<Label> DataFileWriter::NamedListChunk(std::string_view tag, const std::vector<NamedEntry>& entries,
                                                  size_t tail) {
    if (tag == "OBJT" && tail == 0) {
        // Objects have a body of their own: name-only objects get the default one.
        std::vector<ObjectEntry> objects;
        for (const NamedEntry& e : entries) objects.push_back({.name = e.name, .present = e.present, .hasName = e.hasName});
        // Uses the version stored by the last GeneralChunk.
        return ObjectChunk(m_version, objects);
    }
    if (tag == "ROOM" && tail == 0) {
        // Rooms too: name-only rooms are empty default rooms.
        std::vector<RoomEntry> rooms;
        for (const NamedEntry& e : entries) rooms.push_back({.name = e.name, .present = e.present, .hasName = e.hasName});
        std::vector<Label> labels;
        for (const RoomLabels& l : RoomChunk(rooms)) labels.push_back(l.entry);
        return labels;
    }
    std::vector<Label> labels;
    for (const NamedEntry& e : entries) labels.push_back(e.present ? NewLabel() : kNone);
    BeginChunk(tag);
    List(labels);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!labels[i]) continue;
        Place(labels[i]);
        Ref(entries[i].hasName ? Str(entries[i].name) : kNone);
        // Paths have a body of their own: name-only paths are empty default paths (straight,
        // closed, precision 4, no points).
        if (tag == "PATH" && tail == 0) {
            S32(0);
            S32(1);
            S32(4);
            U32(0);
        }
    }
    Zeros(tail);
    EndChunk();
    return labels;
}

Label DataFileWriter::EventRecordHere(int64_t codeIndex) {
    Label record = Here();
    EventRecordWords(codeIndex);
    return record;
}

// A negative code index writes an empty action list, a count of 0. Otherwise a one-action list
// whose reference points at the very next word, then 32 zero bytes and the code index.
void DataFileWriter::EventRecordWords(int64_t codeIndex) {
    if (codeIndex < 0) {
        U32(0);
        return;
    }
    Label action = NewLabel();
    U32(1);
    Ref(action);
    Place(action);
    Zeros(32);
    U32(static_cast<uint32_t>(codeIndex));
}

std::vector<Label> DataFileWriter::PathChunk(const std::vector<PathEntry>& paths) {
    std::vector<Label> labels;
    for (const PathEntry& p : paths) labels.push_back(p.present ? NewLabel() : kNone);
    BeginChunk("PATH");
    List(labels);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!labels[i]) continue;
        const PathEntry& p = paths[i];
        Place(labels[i]);
        Ref(Str(p.name));
        S32(p.kind);
        S32(p.closed);
        S32(p.precision);
        U32(static_cast<uint32_t>(p.points.size()));
        for (const auto& point : p.points)
            for (float f : point) F32(f);
    }
    EndChunk();
    return labels;
}

// Moments are written as step and reference pairs first, then the event records they point at; a
// moment with a negative code index gets a null reference and no record.
std::vector<Label> DataFileWriter::TimeLineChunk(const std::vector<TimeLineEntry>& timeLines) {
    std::vector<Label> labels;
    for (const TimeLineEntry& t : timeLines) labels.push_back(t.present ? NewLabel() : kNone);
    BeginChunk("TMLN");
    List(labels);
    for (size_t i = 0; i < timeLines.size(); ++i) {
        if (!labels[i]) continue;
        const TimeLineEntry& t = timeLines[i];
        std::vector<Label> events;
        Place(labels[i]);
        Ref(Str(t.name));
        U32(static_cast<uint32_t>(t.moments.size()));
        for (const Moment& m : t.moments) {
            events.push_back(m.codeIndex < 0 ? kNone : NewLabel());
            S32(m.step);
            Ref(events.back());
        }
        for (size_t k = 0; k < t.moments.size(); ++k) {
            if (!events[k]) continue;
            Place(events[k]);
            EventRecordWords(t.moments[k].codeIndex);
        }
    }
    EndChunk();
    return labels;
}

// Physics fields appear from version 6, with friction, awake and kinematic from version 9, between
// the point count and the points. pointCount and typeCount, when set, replace the counts written
// without changing how many items follow.
std::vector<Label> DataFileWriter::ObjectChunk(uint8_t version, const std::vector<ObjectEntry>& objects) {
    std::vector<Label> labels;
    for (const ObjectEntry& o : objects) labels.push_back(o.present ? NewLabel() : kNone);
    BeginChunk("OBJT");
    List(labels);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!labels[i]) continue;
        const ObjectEntry& o = objects[i];
        Place(labels[i]);
        Ref(o.hasName ? Str(o.name) : kNone);
        U32(o.sprite);
        U32(o.visible);
        U32(o.solid);
        S32(o.depth);
        U32(o.persistent);
        S32(o.parent);
        S32(o.mask);
        if (version >= 6) {
            U32(o.usesPhysics);
            U32(o.sensor);
            S32(o.shape);
            F32(o.density);
            F32(o.restitution);
            S32(o.group);
            F32(o.linearDamping);
            F32(o.angularDamping);
            U32(o.pointCount.value_or(static_cast<uint32_t>(o.points.size())));
            if (version >= 9) {
                F32(o.friction);
                U32(o.awake);
                U32(o.kinematic);
            }
            for (const auto& [x, y] : o.points) {
                F32(x);
                F32(y);
            }
        }
        // One event list per event type; each list is placed after the previous list's records,
        // and each event is its number followed by its action list.
        std::vector<Label> lists;
        for (size_t t = 0; t < o.events.size(); ++t) lists.push_back(NewLabel());
        U32(o.typeCount.value_or(static_cast<uint32_t>(lists.size())));
        for (Label l : lists) Ref(l);
        for (size_t t = 0; t < o.events.size(); ++t) {
            std::vector<Label> entries;
            for (size_t k = 0; k < o.events[t].size(); ++k) entries.push_back(NewLabel());
            Place(lists[t]);
            List(entries);
            for (size_t k = 0; k < o.events[t].size(); ++k) {
                Place(entries[k]);
                U32(o.events[t][k].number);
                EventRecordWords(o.events[t][k].codeIndex);
            }
        }
    }
    EndChunk();
    return labels;
}

// Packages, their files and each file's functions nest as lists, with absent packages and files as
// null entries. argCount, when set, replaces the written count while every argTypes entry still
// follows.
void DataFileWriter::ExtensionChunk(const std::vector<ExtPackage>& packages) {
    std::vector<Label> labels;
    for (const ExtPackage& p : packages) labels.push_back(p.present ? NewLabel() : kNone);
    BeginChunk("EXTN");
    List(labels);
    for (size_t i = 0; i < packages.size(); ++i) {
        if (!labels[i]) continue;
        const ExtPackage& p = packages[i];
        Place(labels[i]);
        Ref(Str(p.name));
        Ref(Str(p.text2));
        Ref(Str(p.text3));
        std::vector<Label> files;
        for (const ExtFile& f : p.files) files.push_back(f.present ? NewLabel() : kNone);
        List(files);
        for (size_t k = 0; k < p.files.size(); ++k) {
            if (!files[k]) continue;
            const ExtFile& f = p.files[k];
            Place(files[k]);
            Ref(Str(f.name));
            Ref(Str(f.finalFunction));
            Ref(Str(f.initFunction));
            S32(f.kind);
            std::vector<Label> functions;
            for (size_t j = 0; j < f.functions.size(); ++j) functions.push_back(NewLabel());
            List(functions);
            for (size_t j = 0; j < f.functions.size(); ++j) {
                const ExtFunction& fn = f.functions[j];
                Place(functions[j]);
                Ref(Str(fn.name));
                S32(fn.id);
                S32(fn.kind);
                S32(fn.returnType);
                Ref(Str(fn.externalName));
                S32(fn.argCount ? *fn.argCount : static_cast<int32_t>(fn.argTypes.size()));
                for (int32_t type : fn.argTypes) S32(type);
            }
        }
    }
    EndChunk();
}

// The header is the first index, the language count and the entry count; then every entry name,
// then each language's name, region and texts.
void DataFileWriter::LanguageChunk(const std::vector<std::string>& entries,
                                   const std::vector<LanguageEntry>& languages, uint32_t first) {
    BeginChunk("LANG");
    U32(first);
    U32(static_cast<uint32_t>(languages.size()));
    U32(static_cast<uint32_t>(entries.size()));
    for (const std::string& e : entries) Ref(Str(e));
    for (const LanguageEntry& l : languages) {
        Ref(Str(l.name));
        Ref(Str(l.region));
        for (const std::string& t : l.texts) Ref(Str(t));
    }
    EndChunk();
}

// Patches a word already written, in the same little-endian order as U32.
void DataFileWriter::PutU32At(size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t DataFileWriter::GetU32At(size_t pos) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_bytes[pos + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

// Order matters: the FORM length and references are fixed first, then the chains, whose addresses
// need every bytecode label placed. The bytes are moved out, so the writer is spent after this
// call.
std::vector<uint8_t> DataFileWriter::Finish() {
    if (m_finished) Fail("Finish called twice");
    if (m_chunkStart >= 0) Fail("Finish with an open chunk");
    if (m_bytes.size() > std::numeric_limits<uint32_t>::max()) Fail("the block does not fit u32 offsets");
    PutU32At(4, static_cast<uint32_t>(m_bytes.size() - 8));
    for (auto& [pos, label] : m_refs) PutU32At(pos, OffsetOf(label));

    std::set<uint32_t> operands;  // two chains writing one operand would corrupt each other
    for (const Chain& c : m_chains) {
        std::vector<uint32_t> at;
        for (const Occurrence& o : c.occurrences) {
            // An occurrence is an instruction word and its operand word, both inside the code:
            // with 48 bytes of code, offset 40 ends at 48 and passes, offset 44 fails.
            if (static_cast<uint64_t>(o.offset) + 8 > o.code.length)
                Fail("an occurrence's operand word lies outside its code");
            at.push_back(OffsetOf(o.code.bytecode) + o.offset);
            if (!operands.insert(at.back() + 4).second) Fail("two occurrences share one operand word");
        }
        // The head field holds the absolute address of the first occurrence, or 0 for an empty
        // chain.
        PutU32At(c.firstField, at.empty() ? 0 : at[0]);
        const uint32_t mask = (1u << c.bits) - 1;
        // The field's signed range: 28 bits give -134217728 to 134217727.
        const int64_t lo = -(int64_t{1} << (c.bits - 1)), hi = (int64_t{1} << (c.bits - 1)) - 1;
        for (size_t i = 0; i < at.size(); ++i) {
            // Each operand gets the distance to the next occurrence and the last gets 0:
            // occurrences at 400 and 460 put 60 into the operand at 404 and 0 into the one at 464.
            int64_t d = i + 1 < at.size() ? int64_t{at[i + 1]} - int64_t{at[i]} : 0;
            if (d < lo || d > hi) Fail("an occurrence distance does not fit its field");
            uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(d));
            // Partial fields keep the operand's bits above the mask and take the low bits of the
            // two's-complement distance.
            uint32_t word = c.wholeWord ? bits : ((GetU32At(at[i] + 4) & ~mask) | (bits & mask));
            PutU32At(at[i] + 4, word);
        }
    }
    m_finished = true;
    return std::move(m_bytes);
}

// Bounds-checked little-endian access for finished blocks, throwing std::out_of_range past the
// end.
uint32_t ReadU32(const std::vector<uint8_t>& block, size_t pos) {
    if (pos + 4 > block.size()) throw std::out_of_range("ReadU32 past the end of the block");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(block[pos + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

void WriteU32(std::vector<uint8_t>& block, size_t pos, uint32_t v) {
    if (pos + 4 > block.size()) throw std::out_of_range("WriteU32 past the end of the block");
    for (int i = 0; i < 4; ++i) block[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Walks chunk headers from offset 8, stepping by each stated length, and returns the matching
// header's offset; a length that jumps past the end ends the walk with no result.
std::optional<size_t> FindChunk(const std::vector<uint8_t>& block, std::string_view tag) {
    CheckTag(tag);
    size_t pos = 8;
    while (pos + 8 <= block.size()) {
        if (std::memcmp(block.data() + pos, tag.data(), 4) == 0) return pos;
        pos += 8 + static_cast<size_t>(ReadU32(block, pos + 4));
    }
    return std::nullopt;
}

void SetFormLength(std::vector<uint8_t>& block, uint32_t length) { WriteU32(block, 4, length); }

// Only ever shortens the block.
void Truncate(std::vector<uint8_t>& block, size_t size) {
    if (size < block.size()) block.resize(size);
}

// The chunk's length claims everything to the block's end plus beyond: a chunk at 150 in a
// 200-byte block gets 42 + beyond.
void SetChunkLengthPastEnd(std::vector<uint8_t>& block, std::string_view tag, uint32_t beyond) {
    auto at = FindChunk(block, tag);
    if (!at) Fail("no chunk " + std::string(tag) + " to damage");
    WriteU32(block, *at + 4, static_cast<uint32_t>(block.size() - (*at + 8) + beyond));
}


// A room record refers to four lists, and to a layer list when layers are given, all written after
// the record in the order backgrounds, views, instances, tiles, layers. The result also carries
// each room's instance labels.
std::vector<RoomLabels> DataFileWriter::RoomChunk(const std::vector<RoomEntry>& rooms) {
    std::vector<RoomLabels> out(rooms.size());
    std::vector<Label> entries;
    for (size_t i = 0; i < rooms.size(); ++i) {
        out[i].entry = rooms[i].present ? NewLabel() : kNone;
        entries.push_back(out[i].entry);
    }
    BeginChunk("ROOM");
    List(entries);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!entries[i]) continue;
        const RoomEntry& r = rooms[i];
        Label bgList = NewLabel(), viewList = NewLabel(), instList = NewLabel(), tileList = NewLabel();
        Place(entries[i]);
        Ref(r.hasName ? Str(r.name) : kNone);
        Ref(Str(r.caption));
        S32(r.width);
        S32(r.height);
        S32(r.speed);
        U32(r.persistent);
        U32(r.colour);
        U32(r.showColour);
        S32(r.creationCode);
        U32(r.flags);
        Ref(bgList);
        Ref(viewList);
        Ref(instList);
        Ref(tileList);
        U32(r.physics);
        Zeros(16);
        F32(r.gravityX);
        F32(r.gravityY);
        F32(r.pixelsToMetres);
        // The layer reference is written only when layers are given, so such records are one word
        // longer.
        Label layerList = r.layers ? NewLabel() : kNone;
        if (r.layers) Ref(layerList);
        // Places a list and then its records; placed, when given, receives the record labels.
        auto records = [&](Label list, size_t count, const std::function<void(size_t)>& write,
                           std::vector<Label>* placed) {
            std::vector<Label> labels;
            for (size_t k = 0; k < count; ++k) labels.push_back(NewLabel());
            Place(list);
            List(labels);
            for (size_t k = 0; k < count; ++k) {
                Place(labels[k]);
                write(k);
            }
            if (placed) *placed = labels;
        };
        records(bgList, r.backgrounds.size(), [&](size_t k) { for (int32_t v : r.backgrounds[k]) S32(v); }, nullptr);
        records(viewList, r.views.size(), [&](size_t k) { for (int32_t v : r.views[k]) S32(v); }, nullptr);
        records(instList, r.instances.size(), [&](size_t k) {
            const RoomInstanceRecord& d = r.instances[k];
            S32(d.x);
            S32(d.y);
            S32(d.object);
            S32(d.id);
            S32(d.creationCode);
            F32(d.xscale);
            F32(d.yscale);
            U32(d.colour);
            F32(d.rotation);
            S32(d.preCreateCode);
        }, &out[i].instances);
        records(tileList, r.tiles.size(), [&](size_t k) {
            const RoomTileRecord& d = r.tiles[k];
            for (int32_t v : {d.x, d.y, d.background, d.left, d.top, d.width, d.height, d.depth, d.id}) S32(v);
            F32(d.xscale);
            F32(d.yscale);
            U32(d.colour);
        }, nullptr);
        if (r.layers) {
            const std::vector<RoomLayerRecord>& layers = *r.layers;
            std::vector<Label> labels;
            for (size_t k = 0; k < layers.size(); ++k) labels.push_back(NewLabel());
            Place(layerList);
            List(labels);
            for (size_t k = 0; k < layers.size(); ++k) {
                const RoomLayerRecord& l = layers[k];
                Place(labels[k]);
                Ref(l.hasName ? Str(l.name) : kNone);
                S32(l.id);
                S32(l.type);
                S32(l.depth);
                F32(l.xOffset);
                F32(l.yOffset);
                F32(l.hSpeed);
                F32(l.vSpeed);
                U32(l.visible);
                // Type 1 holds background words, 2 instance ids, 3 references to tile and sprite
                // lists written right after, 4 a tileset grid; other types have nothing past the
                // common fields.
                if (l.type == 1) {
                    for (uint32_t w : l.background) U32(w);
                } else if (l.type == 2) {
                    // instanceCount, when set, replaces the count written; every id still follows.
                    U32(l.instanceCount.value_or(static_cast<uint32_t>(l.instances.size())));
                    for (int32_t id : l.instances) S32(id);
                } else if (l.type == 3) {
                    Label tiles = NewLabel(), sprites = NewLabel();
                    Ref(tiles);
                    Ref(sprites);
                    std::vector<Label> t, sp;
                    for (size_t j = 0; j < l.tiles.size(); ++j) t.push_back(NewLabel());
                    for (size_t j = 0; j < l.sprites.size(); ++j) sp.push_back(NewLabel());
                    Place(tiles);
                    List(t);
                    for (size_t j = 0; j < l.tiles.size(); ++j) {
                        Place(t[j]);
                        for (uint32_t w : l.tiles[j]) U32(w);
                    }
                    Place(sprites);
                    List(sp);
                    for (size_t j = 0; j < l.sprites.size(); ++j) {
                        Place(sp[j]);
                        Ref(l.sprites[j].hasName ? Str(l.sprites[j].name) : kNone);
                        for (uint32_t w : l.sprites[j].words) U32(w);
                    }
                } else if (l.type == 4) {
                    S32(l.tileset);
                    S32(l.width);
                    S32(l.height);
                    for (uint32_t c : l.cells) U32(c);
                }
            }
        }
    }
    EndChunk();
    return out;
}

}  // namespace zkdata

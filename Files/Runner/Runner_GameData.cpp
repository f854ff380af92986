/*
 * Reads the chunked game file in two walks over the same block. Code_Load clears the recorded
 * chunk offsets and checks the FORM header. It then reads the general header, which also registers
 * the built-ins, along with the code, the string and variable tables and the texture page entries.
 * LoadGameData empties the resource registries, creates the global object and dispatches each
 * non-empty chunk through kHandlers. It ends by building the script resource object and binding
 * the compiled module by name. LoadGameData does not reset g_GameFileChunks, so offsets recorded
 * by Code_Load remain.
 */
#include "Runner/Runner_GameData.h"

#include <cstring>
#include <iterator>

#include "Background/Background_Main.h"
#include "Code/Code_Binding.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_DataView.h"
#include "Code/Code_GC.h"
#include "Code/Code_Load.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Extension/Extension_Main.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Graphics_Load.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Script/Script_Options.h"
#include "Particle/Particle_Main.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Main.h"
#include "Services/Console.h"
#include "Runner/Runner_Functions.h"
#include "Runner/Runner_General.h"
#include "Services/RunSettings.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Registry.h"
#include "javascript/JS_Main.h"

GameFileChunks g_GameFileChunks;

namespace {
enum class Outcome {
    Ok,
    Damaged,  // the chunk does not hold what it claims: reported here
    Stop,     // already reported by the handler
};
using Handler = Outcome (*)(const DataView&, const DataChunk&);

struct ChunkHandler {
    const char* tag;
    Handler handler;
};

// These are the three general chunk tags; Code_Load reads whichever one appears.
bool IsGeneral(const DataChunk& c) { return c.Is("GEN8") || c.Is("GEN7") || c.Is("GENL"); }

// Checks the FORM header; a block that is not a whole game file is a load failure.
bool CheckForm(const DataView& v) {
    // Only Ok passes, and each failure is logged with its reason. For example, a FORM length of
    // 1000 in a 1010-byte file fails because 1000 + 8 is not 1010.
    uint32_t length = 0;
    switch (DataView_CheckForm(v, &length)) {
        case FormState::Ok:
            return true;
        case FormState::NotForm:
            dbg_output_csol->Output("Game file damaged: no FORM header\n");
            return false;
        case FormState::SizeMismatch:
            dbg_output_csol->Output("Game file damaged: FORM length %u + 8 differs from the file size %zu\n", length,
                                    v.size);
            return false;
    }
    return false;
}

// Adapts a plain loader that takes the chunk's offset and length. A false result becomes Damaged,
// which LoadGameData reports as damaged contents.
template <bool (*Load)(const DataView&, size_t, size_t)>
Outcome Loader(const DataView& v, const DataChunk& c) {
    return Load(v, c.offset, c.length) ? Outcome::Ok : Outcome::Damaged;
}

// Some of these chunks are read in Code_Load, and others are not used. Accepting them keeps them
// out of the unknown-chunk path, which would make the load return false.
Outcome Skip(const DataView&, const DataChunk&) { return Outcome::Ok; }

Outcome General(const DataView& v, const DataChunk& c) {
    // The chunk position is recorded again, as Code_Load also does, before the settings load.
    g_GameFileChunks.general = c.offset;
    g_GameFileChunks.generalLength = c.length;
    return General_Load(v, c.offset, c.length) ? Outcome::Ok : Outcome::Damaged;
}

Outcome GeneralOlder(const DataView& v, const DataChunk& c) {
    // GEN7 and GENL set data generation 700 before the shared load; GEN8 leaves the generation as
    // it is.
    g_General.dataGeneration = 700;
    return General(v, c);
}

Outcome Sounds(const DataView& v, const DataChunk& c) {
    // Option_UseNewAudio chooses the loader. Audio groups are read only with the new audio and are
    // otherwise accepted unread.
    bool ok = Option_UseNewAudio() ? Audio_Load(v, c.offset, c.length) : Sound_Init(v, c.offset, c.length);
    return ok ? Outcome::Ok : Outcome::Damaged;
}

Outcome AudioGroups(const DataView& v, const DataChunk& c) {
    if (!Option_UseNewAudio()) return Outcome::Ok;
    return AudioGroup_Load(v, c.offset, c.length) ? Outcome::Ok : Outcome::Damaged;
}

Outcome Waves(const DataView& v, const DataChunk& c) {
    bool ok = Option_UseNewAudio() ? Audio_WAVs(v, c.offset, c.length) : Wave_Init(v, c.offset, c.length);
    return ok ? Outcome::Ok : Outcome::Damaged;
}

Outcome GlobalInit(const DataView& v, const DataChunk& c) {
    uint32_t count;
    // The count word comes first, so entries start 4 bytes in. A chunk at offset 1000 with 3
    // entries records globals at 1004 and globalCount 3.
    if (!v.List(c.offset, c.offset + c.length, &count)) return Outcome::Damaged;
    g_GameFileChunks.globals = c.offset + 4;
    g_GameFileChunks.globalCount = count;
    return Outcome::Ok;
}

Outcome TexturePageList(const DataView&, const DataChunk& c) {
    // Only the position is kept. Textures rewrites the entries through it, so TPAG must be walked
    // before TXTR; while texturePages is still 0, the remap does nothing.
    g_GameFileChunks.texturePages = c.offset;
    g_GameFileChunks.texturePagesLength = c.length;
    return Outcome::Ok;
}

Outcome EmbeddedImages(const DataView& v, const DataChunk& c) {
    if (!GR_EmbeddedImage_Load(v, c.offset, c.length)) return Outcome::Damaged;
    // Particle shape images are looked up only after the embedded images are loaded.
    Particle_FindShapeImages();
    return Outcome::Ok;
}

// Every texture page entry's texture field (the eleventh u16) becomes the id of the texture its old
// value indexes; a value that indexes no texture page gets the no-texture marker.
bool RemapTexturePages(const DataView& v, const int* ids, uint32_t count) {
    // An entry takes 22 bytes, and its texture field sits at byte 20. The pointer list itself must
    // lie inside TPAG.
    const size_t offset = g_GameFileChunks.texturePages, end = offset + g_GameFileChunks.texturePagesLength;
    if (offset == 0) return true;
    uint32_t entries;
    if (!v.List(offset, end, &entries)) {
        GameFile_Damaged("entry list", "TPAG");
        return false;
    }
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t ref;
        v.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        // A zero pointer is an empty slot.
        if (ref == 0) continue;
        // Entries are read as 16-bit fields in place: an odd offset is as damaged as one outside.
        if (ref < offset || ref > end || end - ref < 22 || (ref & 1) != 0) {
            GameFile_Damaged("texture page entry", "TPAG");
            return false;
        }
        uint16_t field;
        v.U16(static_cast<size_t>(ref) + 20, &field);
        // The field is read as signed, so a value with the top bit set is negative and gets the
        // marker. With ids {7, 9} and count 2, an old value of 1 becomes 9 and 2 becomes
        // kTexturePageNoTexture.
        const auto old = static_cast<int16_t>(field);
        if (old >= 0 && static_cast<uint32_t>(old) < count) {
            v.PutU16(static_cast<size_t>(ref) + 20, static_cast<uint16_t>(ids[old]));
        } else {
            dbg_output_csol->Output("what!!!!\n");
            v.PutU16(static_cast<size_t>(ref) + 20, kTexturePageNoTexture);
        }
    }
    return true;
}

Outcome Textures(const DataView& v, const DataChunk& c) {
    uint32_t count;
    // The count is limited to kTextureMaxCount before the allocation. At least one int is
    // allocated, so a zero count still gets a buffer.
    if (!v.List(c.offset, c.offset + c.length, &count) || count > static_cast<uint32_t>(kTextureMaxCount))
        return Outcome::Damaged;
    int* ids = static_cast<int*>(MM_Alloc(sizeof(int) * (count ? count : 1)));
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        uint32_t ref;
        v.U32(c.offset + 4 + 4 * static_cast<size_t>(i), &ref);
        uint32_t flags = 0, scaled = 0, image = 0;
        if (ref != 0) {
            // An entry holds the flags, then the scaled value (only in layer mode), then the image
            // offset. The cursor fails if these run past the file, and a nonzero image offset must
            // lie inside the file.
            DataCursor e(v, ref, v.size);
            flags = e.U32();
            if (g_General.layerMode) scaled = e.U32();
            image = e.U32();
            ok = e.ok && (image == 0 || v.Has(image, 1));
        }
        if (!ok) break;
        // The image data is passed from its offset to the end of the file, and offset 0 gives a
        // page with no data. Bit 0 of flags is the last argument. A negative id stops the loop and
        // fails the chunk.
        ids[i] = GR_Texture_CreatePage(image ? v.base + image : nullptr, image ? v.size - image : 0, 0,
                                       (flags & 1) != 0);
        ok = ids[i] >= 0;
        if (ok && g_General.layerMode && scaled != 0) GR_Texture_SetScaled(ids[i], scaled);
    }
    if (!ok) {
        MM_Free(ids);
        return Outcome::Damaged;
    }
    ok = RemapTexturePages(v, ids, count);
    MM_Free(ids);
    // GameFile_Damaged has already reported a remap failure, so the result is Stop rather than
    // Damaged.
    return ok ? Outcome::Ok : Outcome::Stop;
}

Outcome Code(const DataView& v, const DataChunk& c) {
    // New-format code was read in Code_Load; only old-format code is renumbered in this walk.
    if (g_General.newCodeFormat) return Outcome::Ok;
    return CodeBinding_RenumberOldCode(v, c.offset, c.length) ? Outcome::Ok : Outcome::Stop;
}

Outcome Functions(const DataView& v, const DataChunk& c) {
    // A failed binding ends the load as Stop, without the damaged-contents report.
    return CodeBinding_BindFunctions(v, c.offset, c.length, g_General.version) ? Outcome::Ok : Outcome::Stop;
}

// The lookup is a linear search by tag, so only the first entry for a tag is ever used. A tag that
// is not listed makes LoadGameData return false after the walk.
constexpr ChunkHandler kHandlers[] = {
    {"GEN8", General},
    {"GEN7", GeneralOlder},
    {"GENL", GeneralOlder},
    {"OPTN", Loader<Option_Load>},
    {"LANG", Loader<Language_Load>},
    {"EXTN", Loader<Extension_Load>},
    {"SOND", Sounds},
    {"AGRP", AudioGroups},
    {"SPRT", Loader<Sprite_Load>},
    {"BGND", Loader<Background_Load>},
    {"PATH", Loader<Path_Load>},
    {"SCPT", Loader<Script_Load>},
    {"GLOB", GlobalInit},
    {"SHDR", Loader<Shader_Load>},
    {"FONT", Loader<Font_Load>},
    {"TMLN", Loader<TimeLine_Load>},
    {"OBJT", Loader<Object_Load>},
    {"ROOM", Loader<Room_Load>},
    {"TPAG", TexturePageList},
    {"TXTR", Textures},
    {"AUDO", Waves},
    {"EMBI", EmbeddedImages},
    {"CODE", Code},
    {"FUNC", Functions},
    {"STRG", Skip},
    {"VARI", Skip},
    {"DAFL", Skip},
    {"HELP", Skip},
    {"RASP", Skip},
    {"PSPS", Skip},
    {"STAT", Skip},
};

Handler FindHandler(const DataChunk& c) {
    for (const ChunkHandler& h : kHandlers)
        if (c.Is(h.tag)) return h.handler;
    return nullptr;
}

// Called at the start of LoadGameData. Cameras are freed and a default one is created only in
// layer mode.
void EmptyRegistries() {
    Sound_ClearAll();
    Sprite_Init();
    Background_Init();
    Path_Init();
    Script_Init();
    Font_Init();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    Language_Free();
    if (g_General.layerMode) {
        Camera_FreeAll();
        GR_Camera_CreateDefault();
    }
}
// The registries in the order the script-object runtime lists their resources by name.
const char* ShaderName(int index) {
    // An index with no shader gives an empty name.
    const Shader* shader = Shader_Get(index);
    return shader ? shader->name.c_str() : "";
}
// Each row gives a registry's count, existence test and name lookup. The rows are passed with
// their count to JS_SetResourceKinds only for games with script objects.
const JSResourceKind kResourceKinds[] = {
    {Object_GetCount, Object_Exists, Object_GetName},
    {Sprite_GetCount, Sprite_Exists, Sprite_GetName},
    {Sound_GetCount, Sound_Exists, Sound_GetName},
    {Audio_GetNameCount, Audio_Exists, Audio_GetName},
    {Background_GetCount, Background_Exists, Background_GetName},
    {Path_GetCount, Path_Exists, Path_GetName},
    {Font_GetCount, Font_Exists, Font_GetName},
    {TimeLine_GetCount, TimeLine_Exists, TimeLine_GetName},
    {Script_GetCount, Script_Exists, Script_GetName},
    {Room_GetCount, Room_Exists, Room_GetName},
    {Shader_Count, Shader_Exists, ShaderName},
};
}  // namespace

void Code_LoadRelease() {
    CodeBinding_Release();
    // Bindings are released, and every recorded offset returns to zero, which RemapTexturePages
    // treats as no TPAG.
    g_GameFileChunks = GameFileChunks{};
}

bool Code_Load(uint8_t* block, size_t size) {
    // The view is stored in g_GameCode even when the FORM check then fails.
    Code_LoadRelease();
    const DataView v{block, size, block};
    g_GameCode.data = v;
    if (!CheckForm(v)) return false;
    ChunkWalker walk(v);
    DataChunk c;
    while (walk.Next(&c)) {
        // Empty chunks are skipped in both walks.
        if (c.length == 0) continue;
        if (IsGeneral(c)) {
            dbg_csol->Output("Get Header Information\n");
            g_GameFileChunks.general = c.offset;
            g_GameFileChunks.generalLength = c.length;
            // The built-ins are registered here, once the general header is read. Chunks before
            // the general one in the file are walked before registration.
            if (!General_ReadHeader(v, c.offset, c.length)) {
                GameFile_Damaged("general settings", c.tag);
                return false;
            }
            g_GameCode.oldFormat = !g_General.newCodeFormat;
            g_General.dataGeneration = 800;
            dbg_csol->Output("InitQVLFunctions\n");
            InitQVLFunctions();
        } else if (c.Is("CODE")) {
            dbg_csol->Output("Code_Load()\n");
            // The last argument is true for old-format code, as the general header marks it.
            if (!CodeBinding_ReadCode(v, c.offset, c.length, !g_General.newCodeFormat)) return false;
        } else if (c.Is("STRG")) {
            dbg_csol->Output("ID_STRG\n");
            uint32_t count;
            if (!v.List(c.offset, c.offset + c.length, &count)) {
                GameFile_Damaged("string list", c.tag);
                return false;
            }
            // The bytecode's string constants: each entry is the offset of a string's length word
            // (0 for none), checked here once so that a push finds a whole record.
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t at = 0;
                v.U32(c.offset + 4 + 4 * static_cast<size_t>(i), &at);
                if (at != 0 && v.CountedString(at) == nullptr) {
                    GameFile_Damaged("string list entry", c.tag);
                    return false;
                }
            }
            // This is the offset of the first entry, past the count word.
            g_GameFileChunks.strings = c.offset + 4;
            g_GameFileChunks.stringCount = count;
        } else if (c.Is("VARI")) {
            dbg_csol->Output("VARI_Load()\n");
            if (!CodeBinding_BindVariables(v, c.offset, c.length, g_General.version)) return false;
            g_GameFileChunks.variables = c.offset;
            // The chunk length is counted in whole 32-bit words; a remainder of 1 to 3 bytes is
            // dropped.
            g_GameFileChunks.variableWords = static_cast<uint32_t>(c.length / 4);
        } else if (c.Is("TPAG")) {
            // Before any chunk of the walk names one, the entries are known.
            GR_TPE_RegisterChunk(v, c.offset, c.length);
        }
    }
    // Chunks walked before the damage have already been acted on, but the whole load still fails.
    if (walk.Damaged()) {
        dbg_output_csol->Output("Game file damaged: a chunk runs past the end of the file\n");
        return false;
    }
    return true;
}

bool LoadGameData(uint8_t* block, size_t size) {
    dbg_csol->Output("initialise everything!\n");
    EmptyRegistries();
    // The argument is true only when no global object exists yet, and the slot count returned
    // sizes the new global object.
    int slots = CompiledModule_RegisterVariables(g_pGlobal == nullptr);
    GlobalObject_Create(slots);
    GC_NumberGenerations();

    const DataView v{block, size, block};
    g_GameCode.data = v;
    if (!CheckForm(v)) return false;
    bool result = true;
    ChunkWalker walk(v);
    DataChunk c;
    while (walk.Next(&c)) {
        // Every chunk is logged, empty ones included.
        dbg_csol->Output("Process Chunk: %s   %d\n", c.tag, static_cast<int>(c.length));
        if (c.length == 0) continue;
        Handler handler = FindHandler(c);
        if (handler == nullptr) {
            int32_t number;
            // The raw tag word is copied into an int only for the log line.
            std::memcpy(&number, &c.tagWord, sizeof number);
            dbg_output_csol->Output("unknown Chunk %s:%d\n", c.tag, number);
            // An unknown chunk does not stop the walk: later chunks still load, and the result is
            // false.
            result = false;
            continue;
        }
        switch (handler(v, c)) {
            case Outcome::Ok:
                break;
            // Damaged is reported here with the chunk's tag; Stop needs no further report.
            case Outcome::Damaged:
                GameFile_Damaged("contents", c.tag);
                return false;
            case Outcome::Stop:
                return false;
        }
    }
    if (walk.Damaged()) {
        dbg_output_csol->Output("Game file damaged: a chunk runs past the end of the file\n");
        return false;
    }
    if (g_General.scriptObjects) {
        JS_SetResourceKinds(kResourceKinds, static_cast<int>(std::size(kResourceKinds)));
        JS_CreateResourceObject();
    }
    // This runs even when an unknown chunk has already made the result false.
    CompiledModule_BindByName();
    return result;
}

/*
 * Keeps a table of models, each a growable array of 44-byte commands that AddCommand fills, text
 * loading parses and Replay turns into 3D builder calls. Text coming in passes through
 * Model3D_ReadLine and ParseCommand into AddCommand; text going out passes through ValueOf, so
 * integer slots print as numbers. Draw looks for a recording keyed by the texture argument in the
 * model's doubly linked list. When none fits, it installs a new one as g_CurrentRecording while
 * Replay runs, so the builder output lands in it. Clear frees both the commands and all
 * recordings, so a freshly loaded model is recorded again on its next draw.
 */
#include "Graphics/Graphics_3D_Model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Prim3D.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

namespace {

std::vector<C3DModel*> g_models;

// A parsed number to an integer slot: truncated toward zero, held to the int range (NaN gives 0).
int32_t ToInt(double d) {
    // Only NaN fails d == d. Values at or past either end of the int range clamp, so 3.9 gives 3,
    // -3.9 gives -3 and 1e12 gives INT32_MAX.
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Widens a stored slot for printing by reading the union member that Model3D_IsIntegerSlot names,
// so a colour stored as 16777215 prints as that number and not as the float with the same bits.
double ValueOf(const ModelCommand& c, int slot) {
    return Model3D_IsIntegerSlot(c.kind, slot) ? static_cast<double>(c.values[slot].i)
                                               : static_cast<double>(c.values[slot].f);
}

// "%d %f %f …": the kind and up to ten values, stopping at the first text that is not a number.
// Values not read stay 0. False when not even the kind is there.
bool ParseCommand(const char* line, int32_t* kind, double values[10]) {
    // Zeroing first means a short line such as "2 1 2" yields the values 1 and 2, then eight
    // zeros.
    for (int i = 0; i < 10; ++i) values[i] = 0;
    char* end = nullptr;
    errno = 0;
    // The kind is read as a long long and clamped, so an out-of-range kind becomes INT32_MAX or
    // INT32_MIN, which Replay ignores.
    const long long k = std::strtoll(line, &end, 10);
    if (end == line) return false;
    *kind = k > INT32_MAX ? INT32_MAX : k < INT32_MIN ? INT32_MIN : static_cast<int32_t>(k);
    const char* p = end;
    for (int i = 0; i < 10; ++i) {
        // Each value passes through float, so any text precision beyond a float's is lost before
        // AddCommand stores it.
        const float f = std::strtof(p, &end);
        if (end == p) break;
        values[i] = f;
        p = end;
    }
    return true;
}

}  // namespace

// Integer slots are the packed colour of the four coloured vertex kinds, plus the last one or two
// arguments of cylinder, cone and ellipsoid; every other slot, and every slot of an unknown kind,
// is a float.
bool Model3D_IsIntegerSlot(int kind, int slot) {
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return slot == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return slot == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return slot == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return slot == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return slot == 8 || slot == 9;
    case MODEL_ELLIPSOID: return slot == 8;
    default: return false;
    }
}

C3DModel::~C3DModel() { Clear(); }

void C3DModel::AddCommand(int kind, const double* values, int count) {
    // Capacity goes 0, 32, 64 and so on; commands are plain data, so memcpy moves them.
    if (m_count == m_capacity) {
        const int capacity = m_capacity == 0 ? 32 : m_capacity * 2;
        auto* grown = static_cast<ModelCommand*>(MM_Alloc(sizeof(ModelCommand) * static_cast<size_t>(capacity)));
        if (m_count > 0) std::memcpy(grown, m_commands, sizeof(ModelCommand) * static_cast<size_t>(m_count));
        MM_Free(m_commands);
        m_commands = grown;
        m_capacity = capacity;
    }
    ModelCommand& c = m_commands[m_count++];
    // Slots beyond count stay zero, and values past the tenth are ignored.
    std::memset(&c, 0, sizeof c);
    c.kind = kind;
    // For cylinder and cone, slot 8 keeps only its low byte, so 257 is stored as 1 and Replay
    // treats it as closed.
    for (int i = 0; i < 10 && i < count; ++i) {
        if (!Model3D_IsIntegerSlot(kind, i)) c.values[i].f = static_cast<float>(values[i]);
        else if (kind == MODEL_CYLINDER || kind == MODEL_CONE ? i == 8 : false)
            c.values[i].i = ToInt(values[i]) & 0xFF;   // the closed flag keeps its low byte
        else c.values[i].i = ToInt(values[i]);
    }
}

// Recordings are freed too, so the next Draw replays the current commands and does not show an old
// tessellation.
void C3DModel::Clear() {
    MM_Free(m_commands);
    m_commands = nullptr;
    m_count = m_capacity = 0;
    FreeRecordings();
}

void C3DModel::FreeRecordings() {
    while (m_first) {
        CGraphicsRecorder* r = m_first;
        Unlink(r);
        delete r;
    }
}

// Works for any position in the list, patching m_first or m_last when r is at an end; it clears
// r's links and drops the count, but leaves deleting r to the caller.
void C3DModel::Unlink(CGraphicsRecorder* r) {
    if (r->prev) r->prev->next = r->next;
    else m_first = r->next;
    if (r->next) r->next->prev = r->prev;
    else m_last = r->prev;
    r->next = r->prev = nullptr;
    --m_recordingCount;
}

std::string C3DModel::FileText() const {
    std::string out = "100\r\n" + std::to_string(m_count) + "\r\n";
    char field[64];
    for (int i = 0; i < m_count; ++i) {
        const ModelCommand& c = m_commands[i];
        std::snprintf(field, sizeof field, "%d", c.kind);
        out += field;
        for (int k = 0; k < 10; ++k) {
            // Every command writes all ten fields, zeros included, so each line holds eleven
            // numbers; a colour of 255 prints as "  255.0000".
            std::snprintf(field, sizeof field, " %10.4f", ValueOf(c, k));
            out += field;
        }
        out += "\r\n";
    }
    return out;
}

bool C3DModel::Save(const char* name) const {
    const std::string text = FileText();
    return LoadSave_WriteSaveFile(name, text.data(), text.size());
}

bool C3DModel::SaveToBuffer(int buffer) const {
    IBuffer* b = Buffer_Find(buffer);
    if (!b) return false;
    // Each line is a buffer string: its text, then a zero byte.
    b->WriteString("100\n");
    b->WriteString((std::to_string(m_count) + "\n").c_str());
    char line[512];
    for (int i = 0; i < m_count; ++i) {
        const ModelCommand& c = m_commands[i];
        // Unlike FileText, these lines end with LF and use unpadded %.4f fields; the running
        // offset n places each field after the previous one.
        int n = std::snprintf(line, sizeof line, "%d", c.kind);
        for (int k = 0; k < 10; ++k)
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %.4f", ValueOf(c, k));
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "\n");
        b->WriteString(line);
    }
    // Leaves the buffer's position at its start after writing, ready to be read back.
    b->Seek(BUFFER_SEEK_START, 0);
    return true;
}

void Model3D_ReadLine(CStream& stream, char** text) {
    const uint8_t* data = stream.GetBuffer();
    const int64_t size = stream.GetSize();
    int64_t p = stream.GetPosition();
    // A negative position reads from the start.
    if (p < 0) p = 0;
    auto isBreak = [](uint8_t c) { return c == '\r' || c == '\n' || c == 0; };
    while (p < size && isBreak(data[p])) ++p;
    const int64_t start = p;
    while (p < size && !isBreak(data[p])) ++p;
    stream.SetPosition(p);
    // When only breaks remain, the position moves to the end and *text is left as it was, so
    // callers set it to null before each call to detect an empty result.
    if (p == start) return;
    MM_Free(*text);
    const size_t length = static_cast<size_t>(p - start);
    *text = static_cast<char*>(MM_Alloc(length + 1));
    std::memcpy(*text, data + start, length);
    (*text)[length] = '\0';
}

bool C3DModel::LoadFromStream(CStream& stream) {
    Clear();
    // Clear runs first, so every false return leaves the model empty.
    if (stream.GetSize() <= 0 || !stream.GetBuffer()) return false;
    stream.SetPosition(0);
    char* line = nullptr;
    Model3D_ReadLine(stream, &line);
    // The first line must be exactly 100; "100 " or "0100" fails.
    if (!line || std::strcmp(line, "100") != 0) {
        MM_Free(line);
        return false;
    }
    MM_Free(line);
    line = nullptr;
    Model3D_ReadLine(stream, &line);
    // An unparsable or negative count reads no commands, and the load still succeeds with an empty
    // model.
    long long count = line ? std::strtoll(line, nullptr, 10) : 0;
    // The count is only an upper bound: the array grows with the lines actually present, so a
    // count of billions over a short text allocates nothing extra.
    for (long long i = 0; i < count; ++i) {
        MM_Free(line);
        line = nullptr;
        Model3D_ReadLine(stream, &line);
        int32_t kind = 0;
        double values[10];
        // A missing line, or one that does not start with an integer, ends the load early; the
        // commands read so far are kept and the load still returns true.
        if (!line || !ParseCommand(line, &kind, values)) break;
        AddCommand(kind, values, 10);
    }
    MM_Free(line);
    return true;
}

bool C3DModel::LoadFromBytes(const uint8_t* data, size_t size) {
    // Null, empty or larger-than-INT32_MAX input clears the model and fails, matching
    // LoadFromStream's rule of leaving the model empty on failure.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        Clear();
        return false;
    }
    CStream stream;
    // The stream gets its own copy of the bytes, so data is not read after this call.
    void* copy = MM_Alloc(size);
    std::memcpy(copy, data, size);
    stream.Attach(copy, static_cast<int64_t>(size));
    return LoadFromStream(stream);
}

bool C3DModel::LoadFromBuffer(int buffer) {
    IBuffer* b = Buffer_Find(buffer);
    if (!b) {
        Clear();
        return false;
    }
    int64_t used = b->usedSize;
    // usedSize is capped at the buffer's size, and a used size of 0 or less ends as a failed,
    // empty load.
    if (used > b->size) used = b->size;
    return LoadFromBytes(b->data, used > 0 ? static_cast<size_t>(used) : 0);
}

void C3DModel::Replay(int64_t texture) const {
    for (int i = 0; i < m_count; ++i) {
        const ModelCommand& c = m_commands[i];
        const ModelCommand::Value* v = c.values;
        switch (c.kind) {
        case MODEL_BEGIN: {
            const float k = v[0].f;
            // The primitive kind is rounded to nearest with halves away from zero, so 4.5 gives 5;
            // NaN, or a magnitude of 1e9 or more, gives 0.
            GR_Prim3D_Begin(k == k && std::fabs(k) < 1e9f ? static_cast<int>(std::lround(k)) : 0, texture);
            break;
        }
        case MODEL_END: GR_Prim3D_End(); break;
        case MODEL_VERTEX: GR_Prim3D_Vertex(v[0].f, v[1].f, v[2].f); break;
        case MODEL_VERTEX_COLOUR:
            GR_Prim3D_VertexColour(v[0].f, v[1].f, v[2].f, static_cast<uint32_t>(v[3].i), v[4].f);
            break;
        case MODEL_VERTEX_TEXTURE: GR_Prim3D_VertexTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f); break;
        case MODEL_VERTEX_TEXTURE_COLOUR:
            GR_Prim3D_VertexTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, static_cast<uint32_t>(v[5].i),
                                          v[6].f);
            break;
        case MODEL_VERTEX_NORMAL: GR_Prim3D_VertexNormal(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f); break;
        case MODEL_VERTEX_NORMAL_COLOUR:
            GR_Prim3D_VertexNormalColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f,
                                         static_cast<uint32_t>(v[6].i), v[7].f);
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE:
            GR_Prim3D_VertexNormalTexture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
            GR_Prim3D_VertexNormalTextureColour(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f,
                                                static_cast<uint32_t>(v[8].i), v[9].f);
            break;
        case MODEL_BLOCK: GR_3D_DrawBlock(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
        case MODEL_CYLINDER:
            // The closed flag is masked again on replay, and the same texture argument goes to
            // every shape and to Begin.
            GR_3D_DrawCylinder(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                               (v[8].i & 0xFF) != 0, v[9].i);
            break;
        case MODEL_CONE:
            GR_3D_DrawCone(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                           (v[8].i & 0xFF) != 0, v[9].i);
            break;
        case MODEL_ELLIPSOID:
            GR_3D_DrawEllipsoid(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f, v[8].i);
            break;
        case MODEL_WALL: GR_3D_DrawWall(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
        case MODEL_FLOOR: GR_3D_DrawFloor(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f); break;
        default: break;
        }
    }
}

namespace {
// The texture record behind a texture argument: null for -1 and for values that name no live page.
DeviceTexture* RecordOf(int64_t texture) {
    // -1 returns null without a lookup, and a negative page from the lookup also gives null.
    if (texture == -1) return nullptr;
    const int page = GR_Texture_PageOfArgument(texture);
    return page >= 0 ? GR_Texture_GetObject(page) : nullptr;
}

// Colour-carrying vertex kinds, begin and end never take the draw colour; plain vertices and every
// shape kind from block to floor do.
bool TakesDrawColour(int kind) {
    return kind == MODEL_VERTEX || kind == MODEL_VERTEX_TEXTURE || kind == MODEL_VERTEX_NORMAL ||
           kind == MODEL_VERTEX_NORMAL_TEXTURE || (kind >= MODEL_BLOCK && kind <= MODEL_FLOOR);
}
}  // namespace

void C3DModel::Draw(float x, float y, float z, int64_t texture) {
    // Bit 0 is cleared from the draw colour so a recording can use it as a flag: when set, the
    // model takes no draw colour and is never recoloured.
    const uint32_t drawColour = GR_Draw_GetColourWord() & ~1u;
    for (CGraphicsRecorder* r = m_first; r; r = r->next) {
        // Only the first recording with a matching key is considered.
        if (r->textureKey != texture) continue;
        // A recording stays valid while its key still names the texture it was made with.
        if (texture == -1 || RecordOf(texture) == r->texture) {
            // Recolour runs only when the recording takes the draw colour and that colour has
            // changed since the recording was last coloured.
            if (!(r->colour & 1) && r->colour != drawColour) r->Recolour(drawColour);
            r->Draw(x, y, z);
            return;
        }
        // A recording whose key now names a different texture record is dropped, and a new one is
        // made below.
        Unlink(r);
        delete r;
        break;
    }
    auto* r = new CGraphicsRecorder;
    r->colour = drawColour;
    r->textureKey = texture;
    r->texture = RecordOf(texture);
    r->prev = m_last;
    if (m_last) m_last->next = r;
    else m_first = r;
    m_last = r;
    ++m_recordingCount;

    // The previous current recording is saved and restored around Replay, so the builder's output
    // lands in r and any outer recording resumes afterwards.
    CGraphicsRecorder* saved = g_CurrentRecording;
    g_CurrentRecording = r;
    Replay(texture);
    g_CurrentRecording = saved;
    bool usesDrawColour = false;
    // After recording, a model with no command that takes the draw colour gets bit 0 set, so later
    // draws skip Recolour.
    for (int i = 0; i < m_count && !usesDrawColour; ++i) usesDrawColour = TakesDrawColour(m_commands[i].kind);
    if (!usesDrawColour) r->colour |= 1;
    r->Draw(x, y, z);
}

int Model3D_Create() {
    const int count = static_cast<int>(g_models.size());
    for (int i = 0; i < count; ++i)
        if (!g_models[static_cast<size_t>(i)]) {
            g_models[static_cast<size_t>(i)] = new C3DModel;
            return i;
        }
    // Capacity grows in steps of 16 and not by the vector's own doubling.
    if (g_models.size() == g_models.capacity()) g_models.reserve(g_models.capacity() + 16);
    g_models.push_back(new C3DModel);
    return count;
}

C3DModel* Model3D_Get(int index) {
    return index >= 0 && static_cast<size_t>(index) < g_models.size() ? g_models[static_cast<size_t>(index)] : nullptr;
}

void Model3D_Destroy(int index) {
    if (C3DModel* m = Model3D_Get(index)) {
        delete m;
        // The slot is set to null, not erased, so other indices stay valid.
        g_models[static_cast<size_t>(index)] = nullptr;
    }
}

void Model3D_Clear(int index) {
    if (C3DModel* m = Model3D_Get(index)) m->Clear();
}

void Model3D_AddCommand(int index, int kind, const double* values, int count) {
    if (C3DModel* m = Model3D_Get(index)) m->AddCommand(kind, values, count);
}

bool Model3D_Exists(const char* name) {
    return name && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

bool Model3D_Load(int index, const char* name) {
    C3DModel* m = Model3D_Get(index);
    if (!m || !name) return false;
    size_t size = 0;
    uint8_t* bytes = nullptr;
    // The save area first, then the game's folder; both refuse names that lead out of them.
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
    else return false;
    // A file that exists but cannot be read clears the model, whereas a missing file leaves it
    // unchanged.
    if (!bytes) {
        m->Clear();
        return false;
    }
    CStream stream;
    stream.Attach(bytes, static_cast<int64_t>(size));
    return m->LoadFromStream(stream);
}

bool Model3D_LoadBuffer(int index, int buffer) {
    C3DModel* m = Model3D_Get(index);
    return m && m->LoadFromBuffer(buffer);
}

bool Model3D_Save(int index, const char* name) {
    C3DModel* m = Model3D_Get(index);
    return m && name && m->Save(name);
}

bool Model3D_SaveBuffer(int index, int buffer) {
    C3DModel* m = Model3D_Get(index);
    return m && m->SaveToBuffer(buffer);
}

void Model3D_Draw(int index, float x, float y, float z, int64_t texture) {
    if (C3DModel* m = Model3D_Get(index)) m->Draw(x, y, z, texture);
}

void Model3D_FreeAll() {
    // Deleting null slots is harmless; releasing the storage means the next Create starts again at
    // index 0.
    for (C3DModel* m : g_models) delete m;
    g_models.clear();
    g_models.shrink_to_fit();
}

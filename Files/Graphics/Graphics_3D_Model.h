#pragma once
// 3D models: lists of drawing commands that scripts build or load from the model text format, drawn
// by replaying the commands through the 3D builder into one recording per texture argument. Later
// draws with the same texture reuse the recording (recoloured when the draw colour changed), so a
// model is tessellated once per texture. Models live in a table of indices until destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

class CStream;
class CGraphicsRecorder;

// Kind and ten 32-bit values; the integer slots (the colours of kinds 3, 5, 7, 9, the closed flag
// and steps of 11 and 12, the steps of 13) hold integers, the others floats.
struct ModelCommand {
    int32_t kind;
    union Value {
        float f;
        int32_t i;
    } values[10];
};
static_assert(sizeof(ModelCommand) == 44, "model commands are 44 bytes");

enum : int {
    MODEL_BEGIN = 0, MODEL_END, MODEL_VERTEX, MODEL_VERTEX_COLOUR, MODEL_VERTEX_TEXTURE, MODEL_VERTEX_TEXTURE_COLOUR,
    MODEL_VERTEX_NORMAL, MODEL_VERTEX_NORMAL_COLOUR, MODEL_VERTEX_NORMAL_TEXTURE, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR,
    MODEL_BLOCK, MODEL_CYLINDER, MODEL_CONE, MODEL_ELLIPSOID, MODEL_WALL, MODEL_FLOOR,
};

// Whether value `slot` of a command of `kind` is an integer.
bool Model3D_IsIntegerSlot(int kind, int slot);

class C3DModel {
public:
    C3DModel() = default;
    ~C3DModel();
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // Appends a command; the values are given as doubles and stored by slot kind (integer slots
    // truncated toward zero). The array doubles when full (32 when empty).
    void AddCommand(int kind, const double* values, int count);
    void Clear();
    // The model text as a file holds it: "%10.4f" fields, lines ended by CR LF.
    std::string FileText() const;
    // Writes the file form into the save area; false when it cannot be written.
    bool Save(const char* name) const;
    bool SaveToBuffer(int buffer) const;
    // Clears the model, then reads the text; false (model left empty) for bad or missing text.
    bool LoadFromStream(CStream& stream);
    bool LoadFromBytes(const uint8_t* data, size_t size);
    bool LoadFromBuffer(int buffer);
    void Draw(float x, float y, float z, int64_t texture);

    int Count() const { return m_count; }
    const ModelCommand& Command(int i) const { return m_commands[i]; }
    int RecordingCount() const { return m_recordingCount; }
    CGraphicsRecorder* FirstRecording() const { return m_first; }

private:
    void Replay(int64_t texture) const;
    void Unlink(CGraphicsRecorder* r);
    void FreeRecordings();

    int m_count = 0;
    int m_capacity = 0;
    ModelCommand* m_commands = nullptr;
    CGraphicsRecorder* m_first = nullptr;
    CGraphicsRecorder* m_last = nullptr;
    int m_recordingCount = 0;
};

// Reads the next line: CR, LF and zero bytes before it are skipped; it runs to the next CR, LF or
// zero byte or the end. *text receives a new copy (the old one freed), or keeps nothing (null) when
// no character is left.
void Model3D_ReadLine(CStream& stream, char** text);

// The table. Invalid indices are ignored (false, or nothing done).
int Model3D_Create();
void Model3D_Destroy(int index);
void Model3D_Clear(int index);
C3DModel* Model3D_Get(int index);
void Model3D_AddCommand(int index, int kind, const double* values, int count);
// Reads the name's file (save area first, then the game's folder); false when the index is invalid
// or no file is found (the model unchanged), else the load's answer.
bool Model3D_Load(int index, const char* name);
bool Model3D_Exists(const char* name);
bool Model3D_LoadBuffer(int index, int buffer);
bool Model3D_Save(int index, const char* name);
bool Model3D_SaveBuffer(int index, int buffer);
void Model3D_Draw(int index, float x, float y, float z, int64_t texture);
// Every model freed (run-wide release and tests).
void Model3D_FreeAll();

#pragma once
// A recording: the geometry of one 3D model drawn with one texture, kept as plain lists of 36-byte
// vertices (strips, fans and line strips unrolled) so that the model is tessellated once and drawn
// afterwards from static vertex buffers with at most three device draws. While a model replays its
// commands, the 3D primitive builder hands each finished primitive to the current recording.
#include <cstdint>

#include "Graphics_API/GR_Batch.h"

struct DeviceTexture;

// Position, normal, ARGB colour, one pair of texture coordinates: layout 0x152.
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex3D) == 36, "3D vertices are 36 bytes");

class CGraphicsRecorder {
public:
    enum : int { TRIANGLES = 0, LINES = 1, POINTS = 2, LIST_COUNT = 3 };
    struct List {
        Vertex3D* vertices;
        VertexBufferNode buffer;
        bool hasBuffer;
        int count;
        int capacity;
    };

    CGraphicsRecorder();
    ~CGraphicsRecorder();
    CGraphicsRecorder(const CGraphicsRecorder&) = delete;
    CGraphicsRecorder& operator=(const CGraphicsRecorder&) = delete;

    // Appends a primitive of the builder's kinds (1-6; others go to the points).
    void AddPrimitive(int kind, int count, const Vertex3D* vertices);
    // Room for n more vertices (capacity n when empty, then doubling), answering where they go;
    // n = -1 shrinks the array to its count (null answer).
    Vertex3D* Grow(int list, int n);
    // Vertices that carry the recorded draw colour take the new one (lowest bit cleared); a recording
    // marked never to recolour is left alone.
    void Recolour(uint32_t argb);
    // Draws at (x, y, z): the translation applies before the world matrix.
    void Draw(float x, float y, float z);
    void ReleaseBuffers();
    void Free();

    CGraphicsRecorder* next = nullptr;
    CGraphicsRecorder* prev = nullptr;
    uint32_t colour = 0;            // the draw colour recorded; bit 0 set: never recolour
    int64_t textureKey = -1;        // the model draw's texture argument
    DeviceTexture* texture = nullptr;
    List lists[LIST_COUNT];
};

// The recording the builder feeds while a model replays; null otherwise.
extern CGraphicsRecorder* g_CurrentRecording;

// A static vertex buffer of count 36-byte vertices, filled from `vertices`; false (node without a
// buffer) when the device refuses it.
bool GR_Recorder_CreateVertexBuffer(VertexBufferNode* node, const Vertex3D* vertices, int count);

/*
 * Records drawn primitives into three growable vertex lists (triangles, lines, points), turning
 * strips and fans into plain lists as they arrive. Draw uploads each list to a vertex buffer the
 * first time it is needed and reuses that buffer on later draws. Draw translates the world matrix
 * for the duration of the call and restores it afterwards. Recolour and Free drop the buffers, so
 * the next Draw uploads the lists again.
 */
#include "Graphics_API/GraphicsRecorder.h"

#include <cstring>

#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"

CGraphicsRecorder* g_CurrentRecording = nullptr;

// Zeroing leaves every list empty with no vertices and no buffer.
CGraphicsRecorder::CGraphicsRecorder() { std::memset(lists, 0, sizeof lists); }

CGraphicsRecorder::~CGraphicsRecorder() { Free(); }

// n == -1 trims the list to exactly its count; n <= 0 returns the end of the list without growing
// it. Any other n reserves n vertices and returns the first one, which the caller must fill.
Vertex3D* CGraphicsRecorder::Grow(int list, int n) {
    List& l = lists[list];
    if (n == -1) {
        if (l.count != l.capacity) {
            Vertex3D* exact = nullptr;
            if (l.count > 0) {
                exact = static_cast<Vertex3D*>(MM_Alloc(sizeof(Vertex3D) * static_cast<size_t>(l.count)));
                std::memcpy(exact, l.vertices, sizeof(Vertex3D) * static_cast<size_t>(l.count));
            }
            MM_Free(l.vertices);
            l.vertices = exact;
            l.capacity = l.count;
        }
        return nullptr;
    }
    if (n <= 0) return l.vertices ? l.vertices + l.count : nullptr;
    const int64_t needed = static_cast<int64_t>(l.count) + n;
    if (needed > l.capacity) {
        // Capacity starts at the first request and doubles. Example: asking for 6 gives capacity
        // 6; asking for 4 more needs 10, so capacity becomes 12.
        int64_t capacity = l.capacity == 0 ? n : l.capacity;
        while (capacity < needed) capacity *= 2;
        auto* grown = static_cast<Vertex3D*>(MM_Alloc(sizeof(Vertex3D) * static_cast<size_t>(capacity)));
        if (l.count > 0) std::memcpy(grown, l.vertices, sizeof(Vertex3D) * static_cast<size_t>(l.count));
        MM_Free(l.vertices);
        l.vertices = grown;
        l.capacity = static_cast<int>(capacity);
    }
    Vertex3D* at = l.vertices + l.count;
    l.count += n;
    return at;
}

void CGraphicsRecorder::AddPrimitive(int kind, int count, const Vertex3D* v) {
    if (count <= 0 || !v) return;
    switch (kind) {
    case GR_PRIM_LINELIST: std::memcpy(Grow(LINES, count), v, sizeof(Vertex3D) * static_cast<size_t>(count)); break;
    // Each neighbouring pair becomes one segment; 4 vertices give 3 segments, or 6 line-list
    // vertices.
    case GR_PRIM_LINESTRIP: {
        if (count < 2) return;
        Vertex3D* out = Grow(LINES, 2 * (count - 1));
        for (int k = 0; k + 1 < count; ++k) {
            *out++ = v[k];
            *out++ = v[k + 1];
        }
        break;
    }
    case GR_PRIM_TRIANGLELIST:
        std::memcpy(Grow(TRIANGLES, count), v, sizeof(Vertex3D) * static_cast<size_t>(count));
        break;
    // A strip of count vertices gives count-2 triangles; 5 vertices give 3 triangles, or 9 list
    // vertices.
    case GR_PRIM_TRIANGLESTRIP: {
        if (count < 3) return;
        Vertex3D* out = Grow(TRIANGLES, 3 * (count - 2));
        // Every other triangle is reversed so that all keep the strip's winding.
        for (int k = 0; k + 2 < count; ++k) {
            if (k % 2 == 0) {
                *out++ = v[k];
                *out++ = v[k + 1];
                *out++ = v[k + 2];
            } else {
                *out++ = v[k + 2];
                *out++ = v[k + 1];
                *out++ = v[k];
            }
        }
        break;
    }
    // Every triangle shares vertex 0 with the next pair of vertices.
    case GR_PRIM_TRIANGLEFAN: {
        if (count < 3) return;
        Vertex3D* out = Grow(TRIANGLES, 3 * (count - 2));
        for (int k = 1; k + 1 < count; ++k) {
            *out++ = v[0];
            *out++ = v[k];
            *out++ = v[k + 1];
        }
        break;
    }
    // Any kind not matched above is stored as points.
    default: std::memcpy(Grow(POINTS, count), v, sizeof(Vertex3D) * static_cast<size_t>(count)); break;
    }
}

void CGraphicsRecorder::Recolour(uint32_t argb) {
    // A stored colour with its lowest bit set blocks any change. The new colour is stored with
    // that bit cleared, so later calls still work.
    if (colour & 1) return;
    const uint32_t to = argb & ~1u;
    // Only vertices that still carry the stored colour change; any other colours stay as they are.
    for (List& l : lists)
        for (int i = 0; i < l.count; ++i)
            if (l.vertices[i].colour == colour) l.vertices[i].colour = to;
    // The buffers hold the old colours, so they are dropped and the next Draw uploads the
    // recoloured vertices.
    ReleaseBuffers();
    colour = to;
}

void CGraphicsRecorder::Draw(float x, float y, float z) {
    // Pending batched drawing is flushed first so that it does not pick up the translated world
    // matrix.
    GR_Draw_Flush();
    float world[16], t[16], moved[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    GR_Matrix_BuildTranslation(t, x, y, z);
    GR_Matrix_Multiply(moved, t, world);
    GR_Matrix_Set(GR_MATRIX_WORLD, moved);
    GR_Matrix_MarkDirty();
    const bool repeat = GR_Texture_GetRepeat();
    GR_Texture_SetRepeat(true);
    // This table is indexed by list number, so its order must match the order of the list indices.
    static const int kKinds[LIST_COUNT] = {GR_PRIM_TRIANGLELIST, GR_PRIM_LINELIST, GR_PRIM_POINTLIST};
    for (int i = 0; i < LIST_COUNT; ++i) {
        List& l = lists[i];
        if (l.count <= 0) continue;
        if (!l.hasBuffer) {
            // The list is trimmed to its exact size before its one upload.
            Grow(i, -1);
            // A refused buffer draws nothing this time and is asked for again at the next draw.
            l.hasBuffer = GR_Recorder_CreateVertexBuffer(&l.buffer, l.vertices, l.count);
            if (!l.hasBuffer) continue;
        }
        // Draws the batch first and binds the texture; the batch sets up its own stream, layout and
        // primitive type again at its next allocation.
        GR_VBNode_Draw(kKinds[i], l.count, texture, &l.buffer);
    }
    GR_Texture_SetRepeat(repeat);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Matrix_MarkDirty();
}

// Only the GPU buffers are released; the recorded vertices stay for the next upload.
void CGraphicsRecorder::ReleaseBuffers() {
    for (List& l : lists) {
        if (l.hasBuffer) GR_VBNode_Release(&l.buffer);
        l.hasBuffer = false;
    }
}

// Afterwards the recorder is empty and can record again.
void CGraphicsRecorder::Free() {
    ReleaseBuffers();
    for (List& l : lists) {
        MM_Free(l.vertices);
        l.vertices = nullptr;
        l.count = l.capacity = 0;
    }
}

bool GR_Recorder_CreateVertexBuffer(VertexBufferNode* node, const Vertex3D* vertices, int count) {
    std::memset(node, 0, sizeof *node);
    // The node is sized at 36 bytes per vertex, and the same stride sizes the fill.
    // GR_VBNODE_MAYFAIL lets creation fail, which is reported as false.
    if (count <= 0 || !GR_VBNode_Create(node, 36, count, GR_VBNODE_MAYFAIL)) return false;
    GR_VBNode_Fill(node, vertices, static_cast<int64_t>(count) * 36);
    return true;
}

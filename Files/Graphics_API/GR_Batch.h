#pragma once
// The vertex batcher: every immediate-mode draw asks for room for n vertices of a primitive type, a
// texture and a layout, and the batch goes on as long as nothing that affects the draw changed.
// Storage: one growing dynamic stream (method 0), a pool of streams per layout (method 1) or plain
// memory (method 2). Also the device streams behind frozen vertex buffers.
#include <cstddef>
#include <cstdint>

#include "Host/Gpu/Gpu.h"

struct DeviceTexture;

struct BatchVertex {
    float x, y, z;
    uint32_t colour;   // ARGB
    float u, v;
};
static_assert(sizeof(BatchVertex) == 24, "batch vertices are 24 bytes");

enum : int { GR_PRIM_POINTLIST = 1, GR_PRIM_LINELIST, GR_PRIM_LINESTRIP, GR_PRIM_TRIANGLELIST,
             GR_PRIM_TRIANGLESTRIP, GR_PRIM_TRIANGLEFAN };
enum : uint32_t { GR_FVF_XYZ = 0x2, GR_FVF_NORMAL = 0x10, GR_FVF_DIFFUSE = 0x40, GR_FVF_TEX1 = 0x100,
                  GR_FVF_FORMAT_ID = 0x1000000 };
// GR_VBNODE_MAYFAIL: a creation the device refuses answers false instead of stopping the game.
enum : uint32_t { GR_VBNODE_LOCKED = 1, GR_VBNODE_DYNAMIC = 2, GR_VBNODE_FRAME = 4, GR_VBNODE_BYTES = 8,
                  GR_VBNODE_MAYFAIL = 16 };

constexpr int64_t GR_Draw_MaxBatchVerts = 65536;
constexpr int64_t GR_Draw_MaxBatchBytes = 2359296;

struct VertexBufferNode {
    VertexBufferNode* prev;
    VertexBufferNode* next;
    gpu::VertexStream* buffer;
    uint32_t flags;
    uint32_t layout;
    int vertexSize;
    int64_t batchStart;
    int64_t fill;
    int64_t capacity;
    uint8_t* locked;
    int64_t lastUse;
};

// Vertex format ids (flag word with bit 0x1000000): their size and device layout. Filled by the
// vertex formats; until then a format id has no size.
struct GR_VertexFormatHooks {
    int (*size)(uint32_t format);
    const gpu::VertexLayout* (*layout)(uint32_t format);
};
extern GR_VertexFormatHooks g_GRVertexFormats;

struct GR_BatchStats {
    int drawCalls;          // this frame
    int buffersCreated;
    int64_t bytesCreated;
};
extern GR_BatchStats g_GRBatchStats;

uint32_t GR_Draw_LayoutForSize(uint32_t layout);
int GR_Draw_VertexSize(uint32_t layout);

void* GR_Draw_AllocVerts(int primType, DeviceTexture* texture, uint32_t layout, int count);
inline BatchVertex* GR_Draw_AllocBatch(int primType, DeviceTexture* texture, int count) {
    return static_cast<BatchVertex*>(GR_Draw_AllocVerts(primType, texture, 24, count));
}
void GR_Draw_Flush();
void GR_Draw_GiveBackVerts(int n);
void GR_Draw_DrawPrimitives(int primType, int vertexCount, const void* data, uint32_t layout);
void GR_Draw_EndFrameBuffers();
void GR_Draw_ReleaseBuffers();
// The batch texture is forgotten (a texture being flushed or freed).
void GR_Draw_ForgetTexture(const DeviceTexture* texture);
// Storage method 0, 1 or 2; flushes first.
void GR_Draw_SetMethod(int method);
int GR_Draw_GetMethod();
// Primitives a vertex count draws for a type (points for unknown types).
int GR_Draw_PrimitiveCount(int primType, int n);

bool GR_VBNode_Create(VertexBufferNode* node, uint32_t layout, int64_t size, uint32_t flags);
void GR_VBNode_Fill(VertexBufferNode* node, const void* data, int64_t bytes);
void GR_VBNode_Draw(int primType, int vertexCount, DeviceTexture* texture, VertexBufferNode* node);
void GR_VBNode_Release(VertexBufferNode* node);
inline bool GR_VBNode_IsValid() { return true; }
inline bool GR_Draw_CanDrawFrozen() { return true; }

// Run-wide set-up: method from the options, sizes and counters at their start values.
void GR_Batch_Init();

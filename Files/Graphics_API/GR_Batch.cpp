/*
 * Gathers the vertices of consecutive draws that share primitive type, texture, layout and render
 * state into one batch, drawn with a single call when GR_Draw_Flush runs or when a draw cannot
 * join it. Method 2, or having no device, fills a growing memory block that is drawn inline;
 * method 0 fills one byte-sized dynamic stream, starting again at offset 0 when it runs out;
 * method 1 keeps a linked list of vertex-count streams keyed by layout. Callers take memory from
 * GR_Draw_AllocVerts, may return its tail with GR_Draw_GiveBackVerts, and call
 * GR_Draw_EndFrameBuffers each frame to unlock, reset and age the nodes. All state lives in
 * g_batch.
 */
#include "Graphics_API/GR_Batch.h"

#include <cassert>
#include <cstring>

#include "Debug/Profiler.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

// Null until set; without the hooks, format-ID layouts get size 0 and no device layout.
GR_VertexFormatHooks g_GRVertexFormats = {nullptr, nullptr};
// drawCalls is cleared at each frame end; buffersCreated and bytesCreated only grow until
// GR_Batch_Init and are printed by the fatal message.
GR_BatchStats g_GRBatchStats;

namespace {

// Starting size of the single stream and of the memory block; each doubles until one batch fits,
// so a 400000-byte batch grows it to 589824.
constexpr int64_t kStartBytes = 294912;
// Smallest node capacity for method 1, in vertices; with single-use buffers it drops to
// kMinNodeVertsSingleUse after the first frame end.
constexpr int64_t kMinNodeVerts = 16384;
constexpr int64_t kMinNodeVertsSingleUse = 4096;

// The batch texture after a flush: an address no texture has.
DeviceTexture g_noTexture;

struct Batch {
    // -1 when no batch is open; every flush, frame end and release sets it back.
    int primType;
    DeviceTexture* texture;
    uint32_t layout;        // the caller's value
    // Bytes per vertex of the open batch, taken from the layout after GR_Draw_LayoutForSize.
    int vertexSize;
    // Where Take hands out vertices: the block, or the mapping of current, whose byte 0 is the
    // node's batchStart.
    uint8_t* memory;
    // When set, the next allocation opens a new batch; strips and fans set it, since their
    // vertices cannot be joined with another draw's.
    bool barrier;
    // 0 single stream, 1 node list, 2 memory block drawn inline.
    int method;
    VertexBufferNode* current;
    // The method-0 stream, also linked into the list, so frame ends unlock it and releases free it
    // with the rest.
    VertexBufferNode* single;
    int64_t singleBytes;
    VertexBufferNode* head;
    VertexBufferNode* tail;
    int64_t minNodeVerts;
    uint8_t* block;
    int64_t blockBytes;
    // Vertices taken from the block in the open batch.
    int64_t blockCount;
    int64_t frame;
};
Batch g_batch;

// Capacity in bytes: byte nodes count bytes, others count vertices, so 16384 vertices of 24 bytes
// give 393216.
int64_t NodeBytes(const VertexBufferNode* n) {
    return (n->flags & GR_VBNODE_BYTES) ? n->capacity : n->capacity * n->vertexSize;
}

void Append(VertexBufferNode* n) {
    n->prev = g_batch.tail;
    n->next = nullptr;
    if (g_batch.tail) g_batch.tail->next = n;
    else g_batch.head = n;
    g_batch.tail = n;
}

// Handles the head, the tail and a lone node, then clears the node's own links.
void Unlink(VertexBufferNode* n) {
    if (n->prev) n->prev->next = n->next;
    else g_batch.head = n->next;
    if (n->next) n->next->prev = n->prev;
    else g_batch.tail = n->prev;
    n->prev = n->next = nullptr;
}

// Zeroed so a new node starts with no flags, fill 0, no mapping and no buffer.
VertexBufferNode* NewNodeRecord() {
    auto* n = static_cast<VertexBufferNode*>(MM_Alloc(sizeof(VertexBufferNode)));
    std::memset(n, 0, sizeof *n);
    return n;
}

void DeleteNode(VertexBufferNode* n) {
    GR_VBNode_Release(n);
    MM_Free(n);
}

// Layouts carrying GR_FVF_FORMAT_ID go to the registered hook; others are flag words the device
// turns into a layout.
const gpu::VertexLayout* DeviceLayout(uint32_t layout) {
    layout = GR_Draw_LayoutForSize(layout);
    if (layout & GR_FVF_FORMAT_ID) return g_GRVertexFormats.layout ? g_GRVertexFormats.layout(layout) : nullptr;
    return g_D3D.device->layoutFromFlags(layout);
}

// Types 1 to 6 map to the device enum by value; any other becomes a point list.
gpu::Primitive KindOf(int primType) {
    return primType >= 1 && primType <= 6 ? static_cast<gpu::Primitive>(primType) : gpu::Primitive::PointList;
}

// The vertices a draw of `primitives` primitives of a type reads.
int VerticesOf(int primType, int primitives) {
    // The inverse of GR_Draw_PrimitiveCount: 7 triangle-list vertices give 2 primitives there and
    // 6 vertices here, so a trailing partial primitive is not drawn.
    switch (primType) {
    case GR_PRIM_LINELIST: return primitives * 2;
    case GR_PRIM_LINESTRIP: return primitives + 1;
    case GR_PRIM_TRIANGLELIST: return primitives * 3;
    case GR_PRIM_TRIANGLESTRIP:
    case GR_PRIM_TRIANGLEFAN: return primitives + 2;
    default: return primitives;
    }
}

// Maps from fill to the end and sets batchStart to fill, which Take's pointers are measured from.
// The first lock of a vertex node in a frame marks it FRAME and maps a dynamic stream with
// Discard. Later locks, and byte nodes, use Discard at offset 0 and NoOverwrite past it; static
// streams always map Plain.
void Lock(VertexBufferNode* n) {
    if (n->flags & GR_VBNODE_LOCKED) return;
    bool bytes = (n->flags & GR_VBNODE_BYTES) != 0;
    bool dynamic = (n->flags & GR_VBNODE_DYNAMIC) != 0;
    int64_t offset = bytes ? n->fill : n->fill * n->vertexSize;
    n->batchStart = n->fill;
    gpu::MapMode mode;
    if (!bytes && !(n->flags & GR_VBNODE_FRAME)) {
        n->flags |= GR_VBNODE_FRAME;
        mode = dynamic ? gpu::MapMode::Discard : gpu::MapMode::Plain;
    } else {
        mode = !dynamic ? gpu::MapMode::Plain : offset == 0 ? gpu::MapMode::Discard : gpu::MapMode::NoOverwrite;
    }
    n->locked = static_cast<uint8_t*>(g_D3D.device->map(n->buffer, static_cast<size_t>(offset),
                                                         static_cast<size_t>(NodeBytes(n) - offset), mode));
    n->flags |= GR_VBNODE_LOCKED;
}

// Unmaps only when the map succeeded; the flag is cleared either way, so the next Lock maps again.
void Unlock(VertexBufferNode* n) {
    if (!(n->flags & GR_VBNODE_LOCKED)) return;
    if (n->locked) g_D3D.device->unmap(n->buffer);
    n->locked = nullptr;
    n->flags &= ~GR_VBNODE_LOCKED;
}

// Prints the failed size with the count and total kilobytes created so far, then ends the process.
[[noreturn]] void CannotCreate(int64_t bytes) {
    ZKError("Fatal Error: Can not create vertex buffer of size %d bytes\n%d vertex buffers allocated with total size of %d KB\n",
            static_cast<int>(bytes), g_GRBatchStats.buffersCreated,
            static_cast<int>(g_GRBatchStats.bytesCreated / 1024));
    std::abort();
}

// A dynamic stream, else a static one; both failing is fatal.
gpu::VertexStream* CreateStream(int64_t bytes, bool dynamic, bool* madeDynamic) {
    gpu::VertexStream* s = nullptr;
    if (dynamic) s = g_D3D.device->createStream(static_cast<size_t>(bytes), true);
    *madeDynamic = s != nullptr;
    if (!s) s = g_D3D.device->createStream(static_cast<size_t>(bytes), false);
    if (!s) CannotCreate(bytes);
    return s;
}

// Returns the first node with this layout, room for count more vertices and last use more than
// four frames back; at frame 20 a node stamped 15 is taken and one stamped 16 is not. Otherwise it
// makes a node of at least minNodeVerts vertices.
VertexBufferNode* FindNode(int count, uint32_t layout) {
    Batch& b = g_batch;
    for (VertexBufferNode* n = b.head; n; n = n->next)
        if (n->layout == layout && n->capacity - n->fill >= count && n->lastUse + 4 < b.frame) return n;
    VertexBufferNode* n = NewNodeRecord();
    n->layout = layout;
    n->vertexSize = GR_Draw_VertexSize(layout);
    n->capacity = count > b.minNodeVerts ? count : b.minNodeVerts;
    bool dynamic;
    n->buffer = CreateStream(n->capacity * n->vertexSize, true, &dynamic);
    if (dynamic) n->flags |= GR_VBNODE_DYNAMIC;
    Append(n);
    // Backdated so lastUse + 4 < frame holds at once, and FindNode can return this node again for
    // later batches in this frame.
    n->lastUse = b.frame - 7;
    ++g_GRBatchStats.buffersCreated;
    g_GRBatchStats.bytesCreated += n->capacity * n->vertexSize;
    return n;
}

// Method 2 compares bytes in the block, a byte node bytes and a vertex node vertices; no current
// node means no room, so a new batch opens.
bool HasRoom(int count) {
    const Batch& b = g_batch;
    if (b.method == 2 || !g_D3D.device) return (b.blockCount + count) * b.vertexSize <= b.blockBytes;
    const VertexBufferNode* n = b.current;
    if (!n) return false;
    if (n->flags & GR_VBNODE_BYTES) return n->fill + static_cast<int64_t>(count) * b.vertexSize <= n->capacity;
    return n->fill + count <= n->capacity;
}

// Advances past count vertices without checking room; callers check HasRoom first or open a fresh
// batch.
void* Take(int count) {
    Batch& b = g_batch;
    if (b.method == 2 || !g_D3D.device) {
        void* p = b.memory + b.blockCount * b.vertexSize;
        b.blockCount += count;
        return p;
    }
    VertexBufferNode* n = b.current;
    void* p;
    if (n->flags & GR_VBNODE_BYTES) {
        p = n->locked + (n->fill - n->batchStart);
        n->fill += static_cast<int64_t>(count) * b.vertexSize;
    } else {
        p = n->locked + (n->fill - n->batchStart) * n->vertexSize;
        n->fill += count;
    }
    return p;
}

}  // namespace

// Frees every buffer before resetting; barrier is set, so the first allocation opens a batch, and
// the method comes from the options.
void GR_Batch_Init() {
    GR_Draw_ReleaseBuffers();
    g_batch = Batch{};
    g_batch.primType = -1;
    g_batch.texture = &g_noTexture;
    g_batch.barrier = true;
    g_batch.method = g_OptNoVertexBuffers ? 2 : g_OptSingleVertexBuffer ? 0 : 1;
    g_batch.singleBytes = kStartBytes;
    g_batch.minNodeVerts = kMinNodeVerts;
    g_batch.blockBytes = kStartBytes;
    g_batch.frame = 10;
    g_GRBatchStats = GR_BatchStats{};
}

// Layouts 16, 24 and 36 are taken as vertex sizes and turned into flag words of that size: 24
// becomes 0x142, which is 12 + 4 + 8 bytes. Other values pass through.
uint32_t GR_Draw_LayoutForSize(uint32_t layout) {
    switch (layout) {
    case 16: return 0x42;
    case 24: return 0x142;
    case 36: return 0x152;
    default: return layout;
    }
}

// Sums bytes per flag bit; 0x4000 adds 16 only together with 0x2.
int GR_Draw_VertexSize(uint32_t layout) {
    if (layout & GR_FVF_FORMAT_ID) return g_GRVertexFormats.size ? g_GRVertexFormats.size(layout) : 0;
    int size = 0;
    if (layout & 0x2) size += 12;
    if (layout & 0x4) size += 16;
    if ((layout & 0x4000) && (layout & 0x2)) size += 16;
    if (layout & 0x10) size += 12;
    if (layout & 0x40) size += 4;
    if (layout & 0x100) size += 8;
    return size;
}

// A triangle list of 7 vertices gives 2; a strip of 1 gives -1, which the draw functions treat as
// nothing to draw.
int GR_Draw_PrimitiveCount(int primType, int n) {
    switch (primType) {
    case GR_PRIM_LINELIST: return n / 2;
    case GR_PRIM_LINESTRIP: return n - 1;
    case GR_PRIM_TRIANGLELIST: return n / 3;
    case GR_PRIM_TRIANGLESTRIP:
    case GR_PRIM_TRIANGLEFAN: return n - 2;
    default: return n;
    }
}

void* GR_Draw_AllocVerts(int primType, DeviceTexture* texture, uint32_t layout, int count) {
    // Every caller splits its draws at the limit; past it the memory below still grows to fit.
    assert(count >= 0 && count <= GR_Draw_MaxBatchVerts && "a batch allocation holds at most 65,536 vertices");
    // Joins the open batch only when texture, type and layout match, no render state is dirty,
    // there is no barrier and there is room; otherwise the batch is flushed and a new one opens.
    Batch& b = g_batch;
    if (texture == b.texture && primType == b.primType && layout == b.layout && !GR_State_AnyDirty() &&
        !b.barrier && HasRoom(count))
        return Take(count);

    GR_Draw_Flush();
    b.primType = primType;
    b.texture = texture;
    b.layout = layout;
    uint32_t flags = GR_Draw_LayoutForSize(layout);
    b.vertexSize = GR_Draw_VertexSize(flags);
    int64_t needed = static_cast<int64_t>(count) * b.vertexSize;
    assert(needed <= GR_Draw_MaxBatchBytes && "a batch allocation holds at most 2,359,296 bytes");

    if (b.method == 2 || !g_D3D.device) {
        // Without a device nothing is drawn; the memory still takes the vertices.
        if (b.block && b.blockBytes < needed) {
            MM_Free(b.block);
            b.block = nullptr;
        }
        while (b.blockBytes < needed) b.blockBytes *= 2;
        if (!b.block) {
            b.block = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(b.blockBytes)));
            std::memset(b.block, 0, static_cast<size_t>(b.blockBytes));
        }
        b.memory = b.block;
        b.blockCount = 0;
    } else {
        if (b.method == 0) {
            if (b.single && b.singleBytes < needed) {
                Unlink(b.single);
                DeleteNode(b.single);
                b.single = nullptr;
            }
            while (b.singleBytes < needed) b.singleBytes *= 2;
            if (!b.single) {
                b.single = NewNodeRecord();
                GR_VBNode_Create(b.single, 0, b.singleBytes, GR_VBNODE_BYTES | GR_VBNODE_DYNAMIC);
                Append(b.single);
                b.single->lastUse = b.frame - 7;
            }
            // When the rest of the stream cannot hold the batch, writing starts again at offset 0,
            // which Lock maps with Discard on a dynamic stream.
            if (b.single->fill + needed > b.single->capacity) b.single->fill = 0;
            b.current = b.single;
        } else {
            // Keyed by the converted flag word, so layouts 24 and 0x142 share nodes.
            b.current = FindNode(count, flags);
        }
        Lock(b.current);
        b.memory = b.current->locked;
    }
    b.barrier = primType == GR_PRIM_LINESTRIP || primType == GR_PRIM_TRIANGLESTRIP || primType == GR_PRIM_TRIANGLEFAN;
    return Take(count);
}

// Draws the open batch with its texture (none for the no-texture marker) and closes it; render
// state is applied even when no batch was open. Without a device it does nothing.
void GR_Draw_Flush() {
    if (!g_D3D.device) return;
    ProfilerScope section(6, kProfGraphicsFlush);
    Batch& b = g_batch;
    if (b.primType != -1) {
        GR_Texture_Bind(g_D3D.baseTextureStage, b.texture == &g_noTexture ? nullptr : b.texture);
        if (b.method == 2) {
            GR_Draw_DrawPrimitives(b.primType, static_cast<int>(b.blockCount), b.block, b.layout);
            b.blockCount = 0;
        } else if (VertexBufferNode* n = b.current) {
            bool bytes = (n->flags & GR_VBNODE_BYTES) != 0;
            // A byte node's span is divided by the vertex size: 240 bytes of 24-byte vertices give
            // 10.
            int64_t count = bytes ? (n->fill - n->batchStart) / b.vertexSize : n->fill - n->batchStart;
            GR_Draw_DrawPrimitives(b.primType, static_cast<int>(count), nullptr, b.layout);
            // Also when nothing was drawn: the next batch starts after these vertices.
            Unlock(n);
            // With single-use buffers a vertex node is marked full, so FindNode passes it over for
            // the rest of the frame.
            if (!bytes && g_D3D.singleUseBuffers) n->fill = n->capacity;
        }
        b.primType = -1;
        b.barrier = true;
        b.texture = &g_noTexture;
        b.layout = 0;
    }
    GR_State_Apply();
}

// Method 2 draws data inline; the other methods unlock current and draw from its batchStart, which
// is a byte offset for byte nodes and a vertex index for vertex nodes.
void GR_Draw_DrawPrimitives(int primType, int n, const void* data, uint32_t layout) {
    int primitives = GR_Draw_PrimitiveCount(primType, n);
    if (primitives < 1 || !g_D3D.device) return;
    Batch& b = g_batch;
    gpu::Device* d = g_D3D.device;
    int vertices = VerticesOf(primType, primitives);
    if (b.method == 2) {
        uint32_t flags = GR_Draw_LayoutForSize(layout);
        d->drawInline(KindOf(primType), DeviceLayout(flags), data, GR_Draw_VertexSize(flags), vertices);
    } else {
        VertexBufferNode* node = b.current;
        if (!node) return;
        Unlock(node);
        if (node->flags & GR_VBNODE_BYTES) {
            uint32_t flags = GR_Draw_LayoutForSize(layout);
            d->drawStream(KindOf(primType), DeviceLayout(flags), node->buffer, static_cast<size_t>(node->batchStart),
                          GR_Draw_VertexSize(flags), vertices);
        } else {
            d->drawStream(KindOf(primType), DeviceLayout(node->layout), node->buffer,
                          static_cast<size_t>(node->batchStart * node->vertexSize), node->vertexSize, vertices);
        }
    }
    ++g_GRBatchStats.drawCalls;
}

void GR_Draw_GiveBackVerts(int n) {
    Batch& b = g_batch;
    if (b.method == 2 || !g_D3D.device) {
        b.blockCount = n < b.blockCount ? b.blockCount - n : 0;
        return;
    }
    VertexBufferNode* node = b.current;
    if (!node) return;
    // Never past the start of the open batch.
    int64_t back = (node->flags & GR_VBNODE_BYTES) ? static_cast<int64_t>(n) * b.vertexSize : n;
    // With fill 100, batchStart 90 and n 20, fill becomes 90.
    node->fill = node->fill - back > node->batchStart ? node->fill - back : node->batchStart;
}

// Unlocks every node; each vertex node locked this frame gets fill 0 and a lastUse stamp, so
// FindNode skips it for the next four frames. Byte nodes keep their fill across frames.
void GR_Draw_EndFrameBuffers() {
    Batch& b = g_batch;
    for (VertexBufferNode* n = b.head; n; n = n->next) {
        if (g_D3D.device) Unlock(n);
        if (n->flags & GR_VBNODE_FRAME) {
            if (!(n->flags & GR_VBNODE_BYTES)) n->fill = 0;
            n->lastUse = b.frame;
            n->flags &= ~GR_VBNODE_FRAME;
        }
    }
    ++b.frame;
    b.current = nullptr;
    b.primType = -1;
    b.barrier = true;
    if (g_D3D.singleUseBuffers) b.minNodeVerts = kMinNodeVertsSingleUse;
    g_GRBatchStats.drawCalls = 0;
}

// Frees every node, the single stream included, and the block; the next allocation builds them
// again.
void GR_Draw_ReleaseBuffers() {
    Batch& b = g_batch;
    while (VertexBufferNode* n = b.head) {
        Unlink(n);
        DeleteNode(n);
    }
    b.single = nullptr;
    b.current = nullptr;
    b.primType = -1;
    b.barrier = true;
    MM_Free(b.block);
    b.block = nullptr;
    b.blockCount = 0;
}

// A flush then draws the open batch with no texture.
void GR_Draw_ForgetTexture(const DeviceTexture* texture) {
    if (g_batch.texture == texture) g_batch.texture = &g_noTexture;
}

// Flushes with the old method; values other than 0 and 1 become 2, and the next allocation opens a
// batch under the new method.
void GR_Draw_SetMethod(int method) {
    GR_Draw_Flush();
    g_batch.method = method == 0 || method == 1 ? method : 2;
    g_batch.current = nullptr;
}

int GR_Draw_GetMethod() { return g_batch.method; }

// size is in bytes with GR_VBNODE_BYTES, else in vertices. DYNAMIC is set only when a dynamic
// stream was really made. With GR_VBNODE_MAYFAIL, no device, a size of 0 or less, or a failed
// creation returns false with a null buffer. Otherwise a missing device, or both stream kinds
// failing, ends the process.
bool GR_VBNode_Create(VertexBufferNode* node, uint32_t layout, int64_t size, uint32_t flags) {
    node->layout = layout;
    node->vertexSize = GR_Draw_VertexSize(GR_Draw_LayoutForSize(layout));
    node->capacity = size;
    node->lastUse = 0;
    node->flags = flags & GR_VBNODE_BYTES;
    int64_t bytes = (flags & GR_VBNODE_BYTES) ? size : size * node->vertexSize;
    if (flags & GR_VBNODE_MAYFAIL) {
        node->buffer = nullptr;
        if (!g_D3D.device || bytes <= 0) return false;
        node->buffer = g_D3D.device->createStream(static_cast<size_t>(bytes), (flags & GR_VBNODE_DYNAMIC) != 0);
        if (!node->buffer) return false;
        if (flags & GR_VBNODE_DYNAMIC) node->flags |= GR_VBNODE_DYNAMIC;
        ++g_GRBatchStats.buffersCreated;
        g_GRBatchStats.bytesCreated += bytes;
        return true;
    }
    if (!g_D3D.device) CannotCreate(bytes);
    bool dynamic;
    node->buffer = CreateStream(bytes, (flags & GR_VBNODE_DYNAMIC) != 0, &dynamic);
    if (dynamic) node->flags |= GR_VBNODE_DYNAMIC;
    ++g_GRBatchStats.buffersCreated;
    g_GRBatchStats.bytesCreated += bytes;
    return true;
}

// Copies at most the node's capacity from offset 0; does nothing for a locked or bufferless node,
// and reports a failed map without stopping.
void GR_VBNode_Fill(VertexBufferNode* node, const void* data, int64_t bytes) {
    if (!node || !data || !node->buffer || (node->flags & GR_VBNODE_LOCKED) || !g_D3D.device) return;
    int64_t limit = NodeBytes(node);
    if (bytes > limit) bytes = limit;
    if (bytes <= 0) return;
    gpu::MapMode mode = (node->flags & GR_VBNODE_DYNAMIC) ? gpu::MapMode::Discard : gpu::MapMode::Plain;
    void* p = g_D3D.device->map(node->buffer, 0, static_cast<size_t>(bytes), mode);
    if (!p) {
        Error_Report("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(p, data, static_cast<size_t>(bytes));
    g_D3D.device->unmap(node->buffer);
}

// Flushes first so the open batch is drawn before this node, then draws from the node's
// batchStart.
void GR_VBNode_Draw(int primType, int vertexCount, DeviceTexture* texture, VertexBufferNode* node) {
    if (!node || vertexCount < 1 || !g_D3D.device) return;
    GR_Draw_Flush();
    GR_Texture_Bind(g_D3D.baseTextureStage, texture);
    int primitives = GR_Draw_PrimitiveCount(primType, vertexCount);
    if (primitives < 1) return;
    Unlock(node);
    g_D3D.device->drawStream(KindOf(primType), DeviceLayout(node->layout), node->buffer,
                             static_cast<size_t>(node->batchStart * node->vertexSize), node->vertexSize,
                             VerticesOf(primType, primitives));
    ++g_GRBatchStats.drawCalls;
}

// Destroys the stream only when there is a device; the record itself stays for the caller to free.
void GR_VBNode_Release(VertexBufferNode* node) {
    if (!node || !node->buffer) return;
    if (g_D3D.device) g_D3D.device->destroy(node->buffer);
    node->buffer = nullptr;
    node->locked = nullptr;
    node->flags &= ~GR_VBNODE_LOCKED;
}

/*
 * Keeps two tables: vertex formats, built one element at a time between Begin, Add and End and
 * found by id, and vertex buffers, indexed by small numbers and filled vertex by vertex against a
 * format. A one-entry cache in front of the format table speeds repeated lookups, and the batcher
 * reaches format stride and device layout through hooks installed when that table is first used.
 * While a buffer is being written it keeps a raw pointer to its format, and deleting a format
 * clears that pointer in every buffer. A finished buffer is either copied into the batcher on each
 * submit or frozen once into a device buffer, after which its memory copy is gone.
 */
#include "Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <cstring>

#include "Buffer/IBuffer.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"

namespace {

// Byte sizes of element types 1..6: types 1 to 4 take four bytes per component, and 5 and 6 take
// four bytes in all; GR_VertexFormat_TypeSize gives 0 for any other type.
constexpr int kTypeSizes[7] = {0, 4, 8, 12, 16, 4, 4};
// Device usages of the script usages 1..14; index 0 stands for any other value.
constexpr uint8_t kDeviceUsage[15] = {gpu::VU_POSITION,    gpu::VU_POSITION,   gpu::VU_COLOUR,  gpu::VU_NORMAL,
                                      gpu::VU_TEXCOORD,    gpu::VU_BLENDWEIGHT, gpu::VU_BLENDINDICES,
                                      gpu::VU_PSIZE,       gpu::VU_TANGENT,    gpu::VU_BINORMAL, gpu::VU_TESSFACTOR,
                                      gpu::VU_POSITIONT,   gpu::VU_FOG,        gpu::VU_DEPTH,   gpu::VU_SAMPLE};

// The format table keyed by id; the last lookup result; the format between Begin and End; the bit
// the next added element gets (0 when none is being built); and the count of ended formats, which
// goes into each new id.
struct Formats {
    CHash<VertexFormat>* table;
    VertexFormat* cache;
    VertexFormat* building;
    uint32_t nextBit;
    int32_t finished;
};
Formats g_formats;

// Slot array indexed by buffer number; count is the slot array's length, not the number of live
// buffers, and freed slots hold null.
struct Buffers {
    VertexBuffer** slots;
    int count;
};
Buffers g_buffers;

VertexFormat* NewFormat() { return static_cast<VertexFormat*>(MM_Alloc(sizeof(VertexFormat))); }

// The layout is let go before the element array and the record are freed.
void DestroyFormat(VertexFormat* f) {
    GR_VertexFormat_ReleaseDeclaration(f);
    MM_Free(f->elements);
    MM_Free(f);
}

// The device is recorded even when it is null, so HookLayout does not try again until the device
// changes. Script types 1..6 become device type type-1 and any other type becomes VT_FLOAT1. Usage
// indices count per usage: two texcoord elements get usage indices 0 and 1, and usages outside
// 1..14 are counted in their own bucket 0.
bool MakeDeclaration(VertexFormat* f) {
    f->declaration = nullptr;
    f->declarationDevice = g_D3D.device;
    if (!g_D3D.device) return false;
    gpu::VertexElement elements[kVertexFormatMaxElements];
    int perUsage[15] = {};
    for (int i = 0; i < f->elementCount; ++i) {
        const VertexElement& e = f->elements[i];
        const int usage = e.usage >= 1 && e.usage <= 14 ? e.usage : 0;
        elements[i].offset = static_cast<uint16_t>(e.offset);
        elements[i].type = static_cast<uint8_t>(e.type >= 1 && e.type <= 6 ? e.type - 1 : gpu::VT_FLOAT1);
        elements[i].usage = kDeviceUsage[usage];
        elements[i].usageIndex = static_cast<uint8_t>(perUsage[usage]++);
    }
    f->declaration = g_D3D.device->createLayout(elements, f->elementCount);
    return f->declaration != nullptr;
}

// The batcher's view of format ids: their stride and their layout on the current device (made again
// when the device is a new one, since layouts live only as long as their device).
int HookSize(uint32_t id) {
    // An unknown id gives stride 0.
    const VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(id));
    return f ? static_cast<int>(f->stride) : 0;
}
const gpu::VertexLayout* HookLayout(uint32_t id) {
    VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(id));
    if (!f) return nullptr;
    // Also covers formats whose layout was dropped by ReleaseDeclarations, since their recorded
    // device is null.
    if (f->declarationDevice != g_D3D.device) MakeDeclaration(f);
    return f->declaration;
}

// The table is made with 64 buckets on first use, and the hooks are set again on every call.
CHash<VertexFormat>* Table() {
    if (!g_formats.table) g_formats.table = new CHash<VertexFormat>(64);
    g_GRVertexFormats = GR_VertexFormatHooks{HookSize, HookLayout};
    return g_formats.table;
}

// Buffers still being written in a format keep no pointer to it once it is gone.
void ForgetBuildingRecord(const VertexFormat* f) {
    for (int i = 0; i < g_buffers.count; ++i)
        if (VertexBuffer* b = g_buffers.slots[i]; b && b->buildingRecord == f) b->buildingRecord = nullptr;
}

}  // namespace

// For example, type 3 gives 12 bytes and type 7 gives 0.
int GR_VertexFormat_TypeSize(int type) { return type >= 1 && type <= 6 ? kTypeSizes[type] : 0; }

// A miss caches its result even when it is null, so every path that destroys a format must clear
// the cache (Delete and FreeAll do).
VertexFormat* GR_VertexFormat_Find(int32_t id) {
    if (g_formats.cache && g_formats.cache->id == id) return g_formats.cache;
    g_formats.cache = g_formats.table ? g_formats.table->Find(id) : nullptr;
    return g_formats.cache;
}

// Elements are packed in the order they are added: adding type 3 and then type 4 gives offsets 0
// and 12 and stride 28. The usage bit wraps at 32, so usage 33 sets the same bit as usage 1.
uint32_t GR_VertexFormat_AddElement(VertexFormat* format, int type, int usage, uint32_t bit) {
    int32_t offset = 0;
    for (int i = 0; i < format->elementCount; ++i) offset += GR_VertexFormat_TypeSize(format->elements[i].type);
    MemoryManager::ReallocRef(&format->elements, sizeof(VertexElement) * static_cast<size_t>(format->elementCount + 1),
                              __FILE__, __LINE__);
    format->elements[format->elementCount++] = VertexElement{offset, type, usage, bit};
    format->elementMask |= bit;
    format->stride = static_cast<uint32_t>(offset + GR_VertexFormat_TypeSize(type));
    format->usageMask |= 1u << (static_cast<uint32_t>(usage) & 31);
    return format->stride;
}

void GR_VertexFormat_CreateDeclaration(VertexFormat* format) {
    if (!MakeDeclaration(format)) dbg_csol->Output("Could not create native vertex format\n");
}

void GR_VertexFormat_ReleaseDeclaration(VertexFormat* format) {
    // The device owns its layouts; the format only lets go of it.
    format->declaration = nullptr;
    format->declarationDevice = nullptr;
}

// After this, HookLayout remakes each layout on first use, because each recorded device is now
// null.
void GR_VertexFormat_ReleaseDeclarations() {
    if (!g_formats.table) return;
    CHashIterator<VertexFormat> it(g_formats.table);
    for (VertexFormat* f = it.First(); f; f = it.Next()) GR_VertexFormat_ReleaseDeclaration(f);
}

// The table pointer is cleared before the walk, so lookups made during it find nothing. The
// formats are already destroyed when Clear runs, hence kDisposeLeave.
void GR_VertexFormat_FreeAll() {
    if (!g_formats.table && !g_formats.building) return;
    // The pending batch may hold vertices of these formats.
    GR_Draw_Flush();
    if (CHash<VertexFormat>* t = g_formats.table) {
        g_formats.table = nullptr;
        // The walk reads only the nodes, so each format can go as it is passed.
        CHashIterator<VertexFormat> it(t);
        for (VertexFormat* f = it.First(); f; f = it.Next()) {
            ForgetBuildingRecord(f);
            DestroyFormat(f);
        }
        t->Clear(kDisposeLeave);
        delete t;
    }
    g_formats.cache = nullptr;
    if (g_formats.building) DestroyFormat(g_formats.building);
    g_formats.building = nullptr;
    g_formats.nextBit = 0;
}

// Resetting the finished count makes ids start again at kVertexFormatIdBase.
void GR_VertexFormat_Init() {
    GR_VertexFormat_FreeAll();
    g_formats.finished = 0;
}

// Reverses the bytes of every four-byte component of every element in n vertices. Without wrap, a
// negative regionSize means no bound, and otherwise the count is cut to whole vertices that end
// inside the region: stride 12, start 4, region 40 and count 5 give n = 36/12 = 3. With wrap, n is
// at most regionSize/stride whole vertices, and positions are taken modulo the region once the run
// passes its end: start 30, stride 12 and region 40 give n = 3, and byte 42 becomes byte 2. A
// region of 0 gives n = 0 before any modulo is taken.
void GR_VertexFormat_ByteSwap(const VertexFormat* format, uint8_t* data, int count, int start, int regionSize,
                              bool wrap) {
    if (!format || !data || count <= 0 || start < 0 || (wrap && regionSize < 0)) return;
    const int64_t stride = format->stride;
    if (stride == 0) return;
    int64_t n = count;
    bool wrapping = false;
    if (!wrap) {
        if (regionSize >= 0 && start + n * stride > regionSize) n = (regionSize - static_cast<int64_t>(start)) / stride;
    } else {
        n = std::min<int64_t>(n, regionSize / stride);
        wrapping = start + n * stride > regionSize;
    }
    if (n <= 0) return;
    auto at = [&](int64_t p) -> uint8_t& { return data[wrapping ? p % regionSize : p]; };
    for (int64_t v = 0; v < n; ++v) {
        for (int i = 0; i < format->elementCount; ++i) {
            const VertexElement& e = format->elements[i];
            // Types 1..4 have that many components, 5 and 6 have one, and any other type is left
            // as it is.
            const int components = e.type >= 1 && e.type <= 4 ? e.type : e.type <= 6 && e.type >= 5 ? 1 : 0;
            for (int c = 0; c < components; ++c) {
                const int64_t p = start + v * stride + e.offset + 4 * c;
                std::swap(at(p), at(p + 3));
                std::swap(at(p + 1), at(p + 2));
            }
        }
    }
}

// Only one format can be under construction at a time; a second Begin before End fails.
bool GR_VertexFormat_Begin() {
    if (g_formats.building) return false;
    g_formats.building = NewFormat();
    g_formats.nextBit = 1;
    return true;
}

// Each element gets the next power of two, so after 32 elements nextBit shifts to 0 and further
// adds report Full.
VertexFormatAdd GR_VertexFormat_Add(int type, int usage) {
    if (!g_formats.building) return VertexFormatAdd::NoFormat;
    if (g_formats.nextBit == 0) return VertexFormatAdd::Full;
    GR_VertexFormat_AddElement(g_formats.building, type, usage, g_formats.nextBit);
    g_formats.nextBit <<= 1;
    return VertexFormatAdd::Added;
}

// The format is stored and its id returned even when the layout could not be made; the failure is
// only logged.
int32_t GR_VertexFormat_End() {
    VertexFormat* f = g_formats.building;
    if (!f) return -1;
    f->id = g_formats.finished++ | kVertexFormatIdBase;
    Table()->Insert(f->id, f);
    GR_VertexFormat_CreateDeclaration(f);
    g_formats.building = nullptr;
    g_formats.nextBit = 0;
    return f->id;
}

// The flush comes first because the pending batch may still refer to this id.
void GR_VertexFormat_Delete(uint32_t id) {
    GR_Draw_Flush();
    if (!g_formats.table) return;
    const auto key = static_cast<int32_t>(id);
    VertexFormat* f = g_formats.table->Find(key);
    if (!f) return;
    GR_VertexFormat_ReleaseDeclaration(f);
    if (g_formats.cache == f) g_formats.cache = nullptr;
    ForgetBuildingRecord(f);
    g_formats.table->Delete(key);
    DestroyFormat(f);
}

// ---------------------------------------------------------------------------------------------
// Vertex buffers

namespace {

void ReleaseNode(VertexBuffer* b) {
    if (!b->deviceBuffer) return;
    GR_VBNode_Release(b->deviceBuffer);
    MM_Free(b->deviceBuffer);
    b->deviceBuffer = nullptr;
}

// Room for `bytes` more at the used mark: the block grows by half its capacity plus `bytes`.
bool Reserve(VertexBuffer* b, uint32_t bytes) {
    if (static_cast<uint64_t>(b->capacity) >= static_cast<uint64_t>(b->used) + bytes) return true;
    const uint64_t grown = static_cast<uint64_t>(b->capacity) + b->capacity / 2 + bytes;
    if (grown > UINT32_MAX) return false;
    void* p = MM_Realloc(b->data, static_cast<size_t>(grown));
    if (!p) return false;
    b->data = static_cast<uint8_t*>(p);
    b->capacity = static_cast<uint32_t>(grown);
    return true;
}

// Vertices of one batch allocation come in whole primitives.
int PrimitiveMultiple(int primType) {
    switch (primType) {
    case GR_PRIM_LINELIST: return 2;
    case GR_PRIM_TRIANGLELIST: return 3;
    case GR_PRIM_LINESTRIP:
    case GR_PRIM_TRIANGLESTRIP:
    case GR_PRIM_TRIANGLEFAN: return 0;   // cannot be split
    default: return 1;
    }
}

// A failed create gives number -1, which Find turns into null.
VertexBuffer* NewContentBuffer(int64_t capacity, const VertexFormat* f, int* number) {
    *number = GR_VertexBuffer_Create(capacity);
    VertexBuffer* b = GR_VertexBuffer_Find(*number);
    if (!b) return nullptr;
    b->elementCount = f->elementCount;
    b->contentFormat = f->id;
    return b;
}

}  // namespace

// Null both outside the table and for freed slots.
VertexBuffer* GR_VertexBuffer_Find(int number) {
    return number >= 0 && number < g_buffers.count ? g_buffers.slots[number] : nullptr;
}

// Size 0 is allowed, and data may then be null. The lowest free slot is reused; when none is free
// the array grows to 32 and then doubles, and the new buffer takes the first slot past the old
// end. A format of -1 means none.
int GR_VertexBuffer_Create(int64_t size) {
    if (size < 0 || size > UINT32_MAX) return -1;
    void* data = MM_Alloc(static_cast<size_t>(size));
    if (size > 0 && !data) return -1;
    int n = 0;
    while (n < g_buffers.count && g_buffers.slots[n]) ++n;
    if (n == g_buffers.count) {
        const int grown = g_buffers.count ? g_buffers.count * 2 : 32;
        MemoryManager::ReallocRef(&g_buffers.slots, sizeof(VertexBuffer*) * static_cast<size_t>(grown), __FILE__,
                                  __LINE__);
        g_buffers.count = grown;
    }
    auto* b = static_cast<VertexBuffer*>(MM_Alloc(sizeof(VertexBuffer)));
    b->data = static_cast<uint8_t*>(data);
    b->capacity = static_cast<uint32_t>(size);
    b->buildingFormat = b->contentFormat = -1;
    g_buffers.slots[n] = b;
    return n;
}

// The slot is nulled so a later Create can reuse the number.
void GR_VertexBuffer_Delete(int number) {
    VertexBuffer* b = GR_VertexBuffer_Find(number);
    if (!b) return;
    MM_Free(b->data);
    ReleaseNode(b);
    MM_Free(b);
    g_buffers.slots[number] = nullptr;
}

void GR_VertexBuffer_ReleaseDeviceBuffers() {
    for (int i = 0; i < g_buffers.count; ++i)
        if (VertexBuffer* b = g_buffers.slots[i]) ReleaseNode(b);
}

// The count goes back to 0, so the next Create starts a fresh 32-slot array.
void GR_VertexBuffer_FreeAll() {
    for (int i = 0; i < g_buffers.count; ++i) GR_VertexBuffer_Delete(i);
    MM_Free(g_buffers.slots);
    g_buffers = Buffers{};
}

// Earlier vertices are dropped by resetting the used mark, but the block stays allocated;
// contentFormat keeps the old format until End.
VertexBeginResult GR_VertexBuffer_Begin(VertexBuffer* b, int32_t format) {
    if (!b || b->frozen) return VertexBeginResult::BadBuffer;
    VertexFormat* f = GR_VertexFormat_Find(format);
    if (!f) return VertexBeginResult::BadFormat;
    b->used = 0;
    b->vertexCount = 0;
    b->writtenMask = 0;
    b->elementsInVertex = 0;
    b->buildingFormat = format;
    b->elementCount = f->elementCount;
    b->buildingRecord = f;
    return VertexBeginResult::Ok;
}

// A vertex left half written blocks End; the building format then becomes the content format.
VertexEndResult GR_VertexBuffer_End(VertexBuffer* b) {
    if (!b || b->frozen) return VertexEndResult::BadBuffer;
    if (b->writtenMask) return VertexEndResult::HalfWritten;
    b->contentFormat = b->buildingFormat;
    b->buildingFormat = -1;
    b->writtenMask = 0;
    b->buildingRecord = nullptr;
    return VertexEndResult::Ok;
}

// The value goes into the first element of the given type, and of the given usage unless it is 0,
// that is not yet written in this vertex. With a format of a type 3 and a type 4 element, a second
// type 3 write gives AlreadyWritten and a type 2 write gives NoSuchType. The used mark moves by
// one stride only when every element bit is set.
VertexWriteResult GR_VertexBuffer_WriteChecked(VertexBuffer* b, int usage, int type, const void* bytes) {
    if (!b || b->frozen) return VertexWriteResult::BadBuffer;
    if (b->buildingFormat == -1) return VertexWriteResult::NotBegun;
    const VertexFormat* f = GR_VertexFormat_Find(b->buildingFormat);
    if (!f) return VertexWriteResult::FormatInvalid;
    // Normally true after the vertex's first element; a release write in between moves the mark.
    if (!Reserve(b, f->stride)) return VertexWriteResult::NoMemory;
    const VertexElement* taken = nullptr;
    bool matched = false;
    for (int i = 0; i < f->elementCount && !taken; ++i) {
        const VertexElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        matched = true;
        if (!(b->writtenMask & e.bit)) taken = &e;
    }
    if (!taken) return matched ? VertexWriteResult::AlreadyWritten : VertexWriteResult::NoSuchType;
    std::memcpy(b->data + b->used + taken->offset, bytes, static_cast<size_t>(GR_VertexFormat_TypeSize(type)));
    b->writtenMask |= taken->bit;
    if (b->writtenMask == f->elementMask) {
        b->writtenMask = 0;
        ++b->vertexCount;
        b->used += f->stride;
    }
    return VertexWriteResult::Ok;
}

// Appends the bytes at the used mark without checking type or usage, and counts a vertex every
// elementCount writes. It needs a begun buffer whose format is still alive.
void GR_VertexBuffer_WriteRelease(int number, const void* bytes, uint32_t size) {
    VertexBuffer* b = GR_VertexBuffer_Find(number);
    if (!b || b->frozen || !b->buildingRecord) return;
    // A value longer than a vertex (a script writing past the format) still gets its room.
    if (!Reserve(b, std::max(b->buildingRecord->stride, size))) return;
    std::memcpy(b->data + b->used, bytes, size);
    b->used += size;
    if (++b->elementsInVertex == b->elementCount) {
        ++b->vertexCount;
        b->elementsInVertex = 0;
    }
}

// -1 means no texture, and an existing texture id gives that texture. Any other value above 16384
// is used as an entry handle only if it is registered.
DeviceTexture* GR_VertexBuffer_Texture(int64_t value) {
    if (value == -1) return nullptr;
    if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(static_cast<int>(value)))
        return GR_Texture_GetObject(static_cast<int>(value));
    // Entry handles are checked against the live entries before anything is read through them.
    const auto* e = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(value));
    if (value > 16384 && GR_TPE_IsRegistered(e)) return GR_Texture_GetObject(static_cast<uint16_t>(e->texture_page));
    return nullptr;
}

// A frozen buffer draws its device node with the stored vertex count. Otherwise the vertices are
// copied into the batch: in one allocation when they fit under both batch limits, or in chunks of
// whole primitives. If the limits allowed 1000 vertices, a triangle list would go in chunks of
// 999. Strips and fans that are too large draw nothing. False comes back only for a missing
// content format.
bool GR_VertexBuffer_Submit(VertexBuffer* b, int primType, DeviceTexture* texture) {
    if (b->frozen) {
        GR_VBNode_Draw(primType, b->vertexCount, texture, b->deviceBuffer);
        return true;
    }
    const VertexFormat* f = GR_VertexFormat_Find(b->contentFormat);
    if (!f) return false;
    const int64_t stride = f->stride;
    if (stride == 0 || b->vertexCount <= 0 || !b->data) return true;
    // Never more vertices than the block holds (release writes may have counted short elements).
    int64_t left = std::min<int64_t>(b->vertexCount, b->capacity / stride);
    const auto layout = static_cast<uint32_t>(f->id);
    const uint8_t* from = b->data;
    if (left * stride < GR_Draw_MaxBatchBytes && left < GR_Draw_MaxBatchVerts) {
        void* to = GR_Draw_AllocVerts(primType, texture, layout, static_cast<int>(left));
        std::memcpy(to, from, static_cast<size_t>(left * stride));
        return true;
    }
    const int multiple = PrimitiveMultiple(primType);
    if (multiple == 0) return true;
    int64_t per = std::min<int64_t>(GR_Draw_MaxBatchBytes / stride, GR_Draw_MaxBatchVerts);
    per -= per % multiple;
    while (left > 0 && per > 0) {
        const int64_t n = std::min(per, left);
        void* to = GR_Draw_AllocVerts(primType, texture, layout, static_cast<int>(n));
        std::memcpy(to, from, static_cast<size_t>(n * stride));
        from += n * stride;
        left -= n;
    }
    return true;
}

// The node is sized for vertexCount and filled with the used bytes. The memory copy is then freed,
// so Begin and the writes refuse the buffer and Submit draws the node.
bool GR_VertexBuffer_Freeze(VertexBuffer* b) {
    const VertexFormat* f = GR_VertexFormat_Find(b->contentFormat);
    // Nothing to hold, or no device to hold it: the buffer stays as it is.
    if (!f || f->stride == 0 || b->vertexCount <= 0 || !b->data || !g_D3D.device) return false;
    auto* node = static_cast<VertexBufferNode*>(MM_Alloc(sizeof(VertexBufferNode)));
    if (!GR_VBNode_Create(node, static_cast<uint32_t>(f->id), b->vertexCount, 0)) {
        // A node that failed to create is still released before its memory is freed.
        GR_VBNode_Release(node);
        MM_Free(node);
        return false;
    }
    GR_VBNode_Fill(node, b->data, b->used);
    b->deviceBuffer = node;
    b->frozen = 1;
    MM_Free(b->data);
    b->data = nullptr;
    return true;
}

// Capacity is at least 256 bytes. Vertices are whole strides of the copied bytes: 100 bytes at
// stride 12 give 8 vertices, and the trailing 4 bytes stay counted in used. The byte swap passes
// region -1, which means no bound.
int GR_VertexBuffer_CreateFromBuffer(const IBuffer* source, const VertexFormat* format) {
    const int64_t used = source->usedSize > 0 ? source->usedSize : 0;
    int number;
    VertexBuffer* b = NewContentBuffer(std::max<int64_t>(used, 256), format, &number);
    if (!b) return -1;
    if (used > 0 && source->data) std::memcpy(b->data, source->data, static_cast<size_t>(used));
    b->used = static_cast<uint32_t>(used);
    // A format without elements holds no vertices.
    b->vertexCount = format->stride ? static_cast<int32_t>(b->used / format->stride) : 0;
    if (Vertex_NeedsByteSwap()) GR_VertexFormat_ByteSwap(format, b->data, b->vertexCount, 0, -1, false);
    return number;
}

// Takes count vertices starting at offset, copying with wrap when the source is a wrap buffer. A
// size above UINT32_MAX makes Create fail, and -1 is returned. The used mark and vertex count
// cover the whole requested range.
int GR_VertexBuffer_CreateFromBufferExt(const IBuffer* source, const VertexFormat* format, int offset, int count) {
    if (count < 0) return -1;
    const int64_t size = static_cast<int64_t>(format->stride) * count;
    int number;
    VertexBuffer* b = NewContentBuffer(size, format, &number);
    if (!b) return -1;
    if (size > 0 && source->data && source->size > 0)
        Buffer_CopyToMemory(b->data, size, source->data, source->size, offset, size, 0, false,
                            source->type == BUFFER_WRAP);
    b->used = static_cast<uint32_t>(size);
    b->vertexCount = count;
    if (Vertex_NeedsByteSwap()) GR_VertexFormat_ByteSwap(format, b->data, count, 0, -1, false);
    return number;
}

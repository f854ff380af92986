/*
 * Maps integer indices to IBuffer objects and registers the buffer built-ins that script code
 * calls. The table is a fixed array of chunk pointers, each chunk holding 32 atomic slots, and it
 * grows under a mutex while lookups read without the lock. Reserving an index first stores a
 * marker, so other allocators skip the slot while Find still reports it empty, and Buffer_Add then
 * stores the real buffer. The built-ins check their index, either as a fatal ZKError or as a quiet
 * null, and forward to IBuffer methods. The vertex built-ins copy vertex bytes into buffers,
 * byte-swapping them where the platform needs it.
 */
#include "Buffer/Buffer_Manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_Result.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Platform/Thread.h"

namespace {

// Index i lives in chunk i / 32, slot i % 32. For example, index 70 is chunk 2, slot 6.
constexpr int kChunkSlots = 32;
// 2^16 chunks of 32 slots: two million buffers.
constexpr int kMaxChunks = 1 << 16;

struct Chunk {
    std::atomic<IBuffer*> slots[kChunkSlots];
};

// Marks a slot whose buffer is being made.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(alignof(IBuffer));

// Filled in while reserving; read without a lock (a chunk is published before the capacity that
// covers it).
std::atomic<Chunk*> g_Chunks[kMaxChunks];
// Always a whole number of chunks. It grows only inside Grow, which is called under the allocation
// lock, and Buffer_FreeAll sets it back to 0.
std::atomic<int> g_Capacity{0};
Mutex* g_AllocLock = nullptr;

Mutex& AllocLock() {
    // Made by Function_Buffer_Init; tests that use the table without the built-ins get it here.
    if (!g_AllocLock) g_AllocLock = new Mutex("Buffer_Alloc");
    return *g_AllocLock;
}

std::atomic<IBuffer*>* SlotOf(int index) {
    // Negative indices, indices at or past the capacity, and chunks not yet stored all answer
    // null. The acquire load pairs with Grow's release store, so a capacity that covers the index
    // means its chunk pointer is visible.
    if (index < 0 || index >= g_Capacity.load(std::memory_order_acquire)) return nullptr;
    Chunk* chunk = g_Chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk ? &chunk->slots[index % kChunkSlots] : nullptr;
}

// Adds chunks until the capacity is at least `slots`; false when the table is full.
bool Grow(int slots) {
    // Grow counts from the chunks already present, so a target at or below the capacity adds
    // nothing. For example, capacity 64 with slots 128 gives chunks 2 and want 4, adding chunks 2
    // and 3.
    int chunks = g_Capacity.load(std::memory_order_relaxed) / kChunkSlots;
    int want = (slots + kChunkSlots - 1) / kChunkSlots;
    // The table cannot pass 65536 chunks, and a larger target fails without adding any.
    if (want > kMaxChunks) return false;
    for (int c = chunks; c < want; ++c) {
        void* block = MM_Alloc(sizeof(Chunk));
        // A failed allocation stops part way: the chunks already added stay, and the capacity
        // covers exactly them.
        if (!block) return false;
        auto* chunk = new (block) Chunk;
        for (auto& s : chunk->slots) s.store(nullptr, std::memory_order_relaxed);
        // The chunk pointer is stored before the capacity that covers it, so a lock-free reader
        // that sees the new capacity also sees the chunk.
        g_Chunks[c].store(chunk, std::memory_order_release);
        g_Capacity.store((c + 1) * kChunkSlots, std::memory_order_release);
    }
    return true;
}

}  // namespace

int Buffer_AllocIndex() {
    MutexLock hold(AllocLock());
    int capacity = g_Capacity.load(std::memory_order_relaxed);
    // The lowest free slot is reused first.
    for (int i = 0; i < capacity; ++i) {
        // This cannot be null: i is below the capacity, and every chunk below the capacity is
        // stored.
        std::atomic<IBuffer*>& slot = *SlotOf(i);
        if (!slot.load(std::memory_order_relaxed)) {
            // The slot is reserved with the marker rather than the buffer, so Buffer_Find reports
            // it empty until Buffer_Add stores the buffer.
            slot.store(kReserved, std::memory_order_release);
            return i;
        }
    }
    // When no slot is free, the table doubles (from 0 it takes one chunk), and if that fails it
    // grows by a single chunk. The first new slot sits at the old capacity: a full table of 64
    // grows to 128 and answers 64.
    if (!Grow(capacity == 0 ? kChunkSlots : capacity * 2) && !Grow(capacity + kChunkSlots)) return -1;
    SlotOf(capacity)->store(kReserved, std::memory_order_release);
    return capacity;
}

IBuffer* Buffer_Find(int index) {
    std::atomic<IBuffer*>* slot = SlotOf(index);
    IBuffer* b = slot ? slot->load(std::memory_order_acquire) : nullptr;
    // A slot holding only the reservation marker reads as no buffer.
    return b == kReserved ? nullptr : b;
}

int Buffer_Add(IBuffer* buffer) {
    int index = Buffer_AllocIndex();
    if (index < 0) {
        // Buffer_Add takes ownership, so a buffer that gets no index is deleted here.
        delete buffer;
        return -1;
    }
    SlotOf(index)->store(buffer, std::memory_order_release);
    return index;
}

int Buffer_Create(int size, int type, int alignment) {
    // The type must lie between BUFFER_FIXED and BUFFER_VBUFFER. BUFFER_FAST gets a Buffer_Fast,
    // and every other type gets a Buffer_Standard.
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) {
        ZKError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
        return -1;
    }
    IBuffer* b = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                     : new Buffer_Standard(size, type, alignment);
    return Buffer_Add(b);
}

int Buffer_CreateOverData(void* memory, int size, bool owns) {
    // Wraps memory that already exists as a fixed buffer with alignment 1. Compress and decompress
    // pass true for owns with blocks they got back.
    return Buffer_Add(new Buffer_Standard(memory, size, BUFFER_FIXED, 1, owns));
}

void Buffer_Free(int index) {
    std::atomic<IBuffer*>* slot = SlotOf(index);
    if (!slot) return;
    // The exchange empties the slot and returns its old content in one step, so two frees of one
    // index delete once. A reserved slot is only emptied, without a delete.
    IBuffer* b = slot->exchange(nullptr, std::memory_order_acq_rel);
    if (b != kReserved) delete b;
}

int Buffer_Write(int index, int dataType, const RValue* value) {
    IBuffer* b = Buffer_Find(index);
    if (!b) {
        ZKError("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->Write(dataType, value);
}

void Buffer_FreeAll() {
    int capacity = g_Capacity.load(std::memory_order_acquire);
    for (int i = 0; i < capacity; ++i) Buffer_Free(i);
    // The capacity drops to 0 before the chunks are freed, so SlotOf refuses every index from then
    // on. The chunks go back through MM_Free because Grow took them from MM_Alloc.
    g_Capacity.store(0, std::memory_order_release);
    for (int c = 0; c < capacity / kChunkSlots; ++c) MM_Free(g_Chunks[c].exchange(nullptr));
    // The lock is deleted here, and AllocLock makes a new one on the next use.
    delete g_AllocLock;
    g_AllocLock = nullptr;
    BufferAsync_Release();
}

// The built-ins.

namespace {

// The index's buffer, or null after the fatal error.
IBuffer* FindOrFail(const RValue* args, int arg) {
    int index = ZKGetInt32(args, arg);
    IBuffer* b = Buffer_Find(index);
    if (!b) ZKError("Illegal Buffer Index %d", index);
    return b;
}

// Index arguments of kinds that cannot name a buffer are never valid, and never reported.
IBuffer* FindQuietly(const RValue* args) {
    switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return Buffer_Find(ZKGetInt32(args, 0));
    default: return nullptr;
    }
}

// A new buffer at an index, or the fatal load error (the buffer is destroyed first).
void AddLoaded(RValue& result, IBuffer* b, bool ok, const char* what) {
    if (!ok) {
        delete b;
        ZKError("Cannot load buffer file %s", what ? what : "");
        Function_SetReal(result, -1);
        return;
    }
    Function_SetReal(result, Buffer_Add(b));
}

ZK_BUILTIN(F_BufferCreate) {
    // The result is preset to -1 so that every refusal answers -1. The size must be positive and
    // the alignment must be 1 to 1024.
    Function_SetReal(result, -1);
    int size = ZKGetInt32(args, 0);
    int type = ZKGetInt32(args, 1);
    int alignment = ZKGetInt32(args, 2);
    if (size <= 0) {
        ZKError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment <= 0 || alignment > 1024) {
        ZKError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    Function_SetReal(result, Buffer_Create(size, type, alignment));
}
ZK_BUILTIN(F_BufferDelete) {
    int index = ZKGetInt32(args, 0);
    IBuffer* b = Buffer_Find(index);
    // A missing buffer is ignored silently. A buffer that still has users is reported and kept.
    if (!b) return;
    if (b->userCount > 0) {
        ZKError("Cannot delete buffer, it's in use by %d others", b->userCount);
        return;
    }
    Buffer_Free(index);
}
ZK_BUILTIN(F_BufferExists) {
    RValue_Free(&result);
    result = RValue_MakeBool(FindQuietly(args) != nullptr);
}
ZK_BUILTIN(F_BufferGetType) {
    IBuffer* b = FindQuietly(args);
    Function_SetReal(result, b ? b->type : -1);
}
ZK_BUILTIN(F_BufferGetAlignment) {
    IBuffer* b = FindQuietly(args);
    Function_SetReal(result, b ? b->alignment : -1);
}
ZK_BUILTIN(F_BufferGetSize) {
    Function_SetReal(result, -1);
    if (IBuffer* b = FindOrFail(args, 0)) Function_SetReal(result, b->size);
}
ZK_BUILTIN(F_BufferTell) {
    Function_SetReal(result, -1);
    if (IBuffer* b = FindOrFail(args, 0)) Function_SetReal(result, b->position);
}
ZK_BUILTIN(F_BufferSizeof) {
    Function_SetReal(result, Buffer_SizeOfType(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_BufferGetAddress) {
    if (IBuffer* b = FindOrFail(args, 0)) {
        RValue_Free(&result);
        result = RValue_MakePtr(b->data);
    }
}
ZK_BUILTIN(F_BufferResize) {
    if (IBuffer* b = FindOrFail(args, 0)) b->Resize(ZKGetInt32(args, 1));
}

ZK_BUILTIN(F_BufferWrite) {
    Function_SetReal(result, -1);
    if (IBuffer* b = FindOrFail(args, 0)) Function_SetReal(result, b->Write(ZKGetInt32(args, 1), &args[2]));
}
ZK_BUILTIN(F_BufferRead) {
    Function_SetReal(result, 0);
    IBuffer* b = FindOrFail(args, 0);
    if (!b) return;
    // When Read fails and leaves the real -3 in the result, the error is reported and the result
    // is replaced by 0.
    if (b->Read(ZKGetInt32(args, 1), &result) != 0 && RValue_Kind(&result) == VALUE_REAL && result.val == -3) {
        ZKError("Attempting to read from outside the buffer, returning 0");
        Function_SetReal(result, 0);
    }
}
ZK_BUILTIN(F_BufferPeek) {
    IBuffer* b = FindOrFail(args, 0);
    // The result is cleared before Peek, so an invalid index leaves a cleared value.
    RValue_Clear(&result);
    if (b) b->Peek(ZKGetInt32(args, 1), ZKGetInt32(args, 2), &result);
}
ZK_BUILTIN(F_BufferPoke) {
    if (IBuffer* b = FindOrFail(args, 0)) b->Poke(ZKGetInt32(args, 1), ZKGetInt32(args, 2), &args[3]);
}
ZK_BUILTIN(F_BufferSeek) {
    Function_SetReal(result, -1);
    if (IBuffer* b = FindOrFail(args, 0)) Function_SetReal(result, b->Seek(ZKGetInt32(args, 1), ZKGetInt32(args, 2)));
}
ZK_BUILTIN(F_BufferFill) {
    if (IBuffer* b = FindOrFail(args, 0))
        b->Fill(ZKGetInt32(args, 1), ZKGetInt32(args, 4), ZKGetInt32(args, 2), &args[3], -1, true);
}
ZK_BUILTIN(F_BufferCopy) {
    Function_SetReal(result, 0);
    int from = ZKGetInt32(args, 0);
    // Script argument 3 is the destination. Arguments 1 and 2 are the source offset and size, and
    // 4 is the destination offset.
    int to = ZKGetInt32(args, 3);
    IBuffer* source = Buffer_Find(from);
    if (!source) {
        ZKError("Illegal Source Buffer Index %d", from);
        return;
    }
    IBuffer* destination = Buffer_Find(to);
    if (!destination) {
        ZKError("Illegal Destination Buffer Index %d", to);
        return;
    }
    if (source == destination) {
        ZKError("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(ZKGetInt32(args, 1), ZKGetInt32(args, 2), destination, ZKGetInt32(args, 4));
}

ZK_BUILTIN(F_BufferSave) {
    Function_SetReal(result, 0);
    if (IBuffer* b = FindOrFail(args, 0)) {
        ZKStringArg name = ZKGetString(args, 1);
        // Offset 0 and size -1 save the whole buffer.
        b->Save(name.c_str(), 0, -1);
    }
}
ZK_BUILTIN(F_BufferSaveExt) {
    if (IBuffer* b = FindOrFail(args, 0)) {
        ZKStringArg name = ZKGetString(args, 1);
        b->Save(name.c_str(), ZKGetInt32(args, 2), ZKGetInt32(args, 3));
    }
}
ZK_BUILTIN(F_BufferLoad) {
    ZKStringArg name = ZKGetString(args, 0);
    auto* b = new IBuffer();
    // A new buffer is filled from the file. On failure, AddLoaded deletes it, reports the error
    // and answers -1.
    AddLoaded(result, b, b->Load(name.c_str(), 0, -1, 0), name.c_str());
}
ZK_BUILTIN(F_BufferLoadExt) {
    if (IBuffer* b = FindOrFail(args, 0)) {
        ZKStringArg name = ZKGetString(args, 1);
        // Loads into an existing buffer at the offset given by argument 2.
        b->Load(name.c_str(), 0, -1, ZKGetInt32(args, 2));
    }
}
ZK_BUILTIN(F_BufferLoadPartial) {
    if (IBuffer* b = FindOrFail(args, 0)) {
        ZKStringArg name = ZKGetString(args, 1);
        b->Load(name.c_str(), ZKGetInt32(args, 2), ZKGetInt32(args, 3), ZKGetInt32(args, 4));
    }
}

ZK_BUILTIN(F_BufferMd5) {
    if (IBuffer* b = FindOrFail(args, 0)) b->MD5(&result, ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}
ZK_BUILTIN(F_BufferSha1) {
    if (IBuffer* b = FindOrFail(args, 0)) b->SHA1(&result, ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}
ZK_BUILTIN(F_BufferBase64Encode) {
    if (IBuffer* b = FindOrFail(args, 0)) b->Base64Encode(&result, ZKGetInt32(args, 1), ZKGetInt32(args, 2));
}
ZK_BUILTIN(F_BufferBase64Decode) {
    ZKStringArg text = ZKGetString(args, 0);
    auto* b = new IBuffer();
    AddLoaded(result, b, b->Base64Decode(text.c_str(), 0, -1), text.c_str());
}
ZK_BUILTIN(F_BufferBase64DecodeExt) {
    if (IBuffer* b = FindOrFail(args, 0)) {
        ZKStringArg text = ZKGetString(args, 1);
        b->Base64Decode(text.c_str(), ZKGetInt32(args, 2), -1);
    }
}
ZK_BUILTIN(F_BufferCompress) {
    Function_SetReal(result, -1);
    IBuffer* b = Buffer_Find(ZKGetInt32(args, 0));
    if (!b) {
        Error_Report("Error in buffer_compress(): Illegal Buffer Index", false);
        return;
    }
    int length = 0;
    unsigned char* block = b->Compress(ZKGetInt32(args, 1), ZKGetInt32(args, 2), &length);
    // A non-empty block becomes a new fixed buffer that owns it. An empty or null block is freed,
    // and the result stays -1.
    if (block && length > 0) {
        Function_SetReal(result, Buffer_CreateOverData(block, length, true));
    } else {
        MM_Free(block);
    }
}
ZK_BUILTIN(F_BufferDecompress) {
    Function_SetReal(result, -1);
    IBuffer* b = Buffer_Find(ZKGetInt32(args, 0));
    if (!b) {
        Error_Report("Error in buffer_compress(): Illegal Buffer Index", false);
        return;
    }
    int length = 0;
    unsigned char* block = b->Decompress(&length);
    if (block && length > 0) {
        Function_SetReal(result, Buffer_CreateOverData(block, length, true));
    } else {
        MM_Free(block);
    }
}

// Surfaces are not made by this runner yet: every surface number names none.
ZK_BUILTIN(F_BufferSurface) {
    if (FindOrFail(args, 0)) ZKError("surface does not exist %d", ZKGetInt32(args, 1));
}
// Vertex buffers: every message is reported, not fatal, and names its built-in.
void VertexReport(const char* builtin, const char* text) {
    char line[192];
    std::snprintf(line, sizeof line, "%s: %s", builtin, text);
    Error_Report(line, false);
}

// Vertices of the buffer whose bytes it holds in its content format: a buffer rebuilt in another
// format counts vertices of the new stride while the content format is still the old one.
int64_t VerticesHeld(const VertexBuffer* vb, const VertexFormat* format) {
    // Without a known format, the raw vertex count is used.
    if (!format) return vb->vertexCount;
    if (format->stride == 0) return 0;
    // The stride-0 check keeps the division safe. For example, vertexCount 10, used 240 bytes and
    // stride 32 give min(10, 7) = 7.
    return std::min<int64_t>(vb->vertexCount, vb->used / format->stride);
}

// The vertex buffer of a built-in after the first three checks (missing, frozen, empty); `verb` is
// what the built-in makes of it ("create buffer" or "copy").
VertexBuffer* VertexSource(const RValue* args, const char* builtin, const char* missing, const char* verb) {
    VertexBuffer* vb = GR_VertexBuffer_Find(ZKGetInt32(args, 0));
    char text[96];
    if (!vb) {
        VertexReport(builtin, missing);
        return nullptr;
    }
    if (vb->frozen) {
        std::snprintf(text, sizeof text, "Can't %s from frozen vertex buffer.", verb);
        VertexReport(builtin, text);
        return nullptr;
    }
    // A content format of -1 means nothing has been written, and it is reported like an empty
    // buffer.
    if (vb->contentFormat == -1 || VerticesHeld(vb, GR_VertexFormat_Find(vb->contentFormat)) <= 0) {
        std::snprintf(text, sizeof text, "Can't %s from empty vertex buffer.", verb);
        VertexReport(builtin, text);
        return nullptr;
    }
    return vb;
}

// The range checks of the _ext and copy forms: the count is cut to the vertices left.
bool VertexRange(const char* builtin, const VertexBuffer* vb, int first, int64_t* count) {
    if (*count <= 0) {
        VertexReport(builtin, "Specified number of verts invalid.");
        return false;
    }
    const int64_t held = VerticesHeld(vb, GR_VertexFormat_Find(vb->contentFormat));
    // First must lie in 0..held-1. For example, held 7, first 5 and count 10 cut count to 2.
    if (first < 0 || first >= held) {
        VertexReport(builtin, "Specified start vertex out of range.");
        return false;
    }
    *count = std::min(*count, held - first);
    return true;
}

bool CheckedAlignment(const char* builtin, int alignment) {
    if (alignment >= 1 && alignment <= 1024) return true;
    VertexReport(builtin, "Illegal alignment size");
    return false;
}

// The format the vertex buffer's content was written in; reported when it has been deleted since.
const VertexFormat* ContentFormat(const char* builtin, const VertexBuffer* vb) {
    const VertexFormat* format = GR_VertexFormat_Find(vb->contentFormat);
    if (!format) VertexReport(builtin, "vertex format is invalid.");
    return format;
}

// A new buffer of the type and alignment holding `count` vertices from `first`: its index, or -1.
int BufferOfVertices(const VertexBuffer* vb, const VertexFormat* format, int first, int64_t count, int type,
                     int alignment) {
    // The size is computed in 64 bits and compared with Buffer_MaxSize before the int cast, so a
    // huge count is refused instead of wrapping.
    const int64_t bytes = count * format->stride;
    IBuffer* b = nullptr;
    int index = -1;
    if (bytes <= Buffer_MaxSize(alignment)) {
        index = Buffer_Create(static_cast<int>(bytes), type, alignment);
        b = Buffer_Find(index);
    }
    // A refused size and a failed create both land here with the same message.
    if (!b) {
        VertexReport("buffer_create_from_vertex_buffer", "Error occurred created buffer");
        return -1;
    }
    // The copy starts at byte first × stride of the vertex data. For example, first 2 with stride
    // 32 starts at byte 64.
    Buffer_CopyFromMemory(b, vb->data, vb->used, first * static_cast<int64_t>(format->stride), bytes, 0, false, false,
                          false);
    // All count vertices of the new buffer are swapped in place from offset 0.
    if (Vertex_NeedsByteSwap()) GR_VertexFormat_ByteSwap(format, b->data, static_cast<int>(count), 0, -1, false);
    return index;
}

ZK_BUILTIN(F_BufferCreateFromVertexBuffer) {
    Function_SetReal(result, -1);
    const char* name = "buffer_create_from_vertex_buffer";
    VertexBuffer* vb = VertexSource(args, name, "Specified vertex buffer doesn't exist.", "create buffer");
    if (!vb) return;
    const int alignment = ZKGetInt32(args, 2);
    if (!CheckedAlignment(name, alignment)) return;
    const VertexFormat* format = ContentFormat(name, vb);
    if (!format) return;
    // The whole content is copied, starting at vertex 0.
    Function_SetReal(result,
                     BufferOfVertices(vb, format, 0, VerticesHeld(vb, format), ZKGetInt32(args, 1), alignment));
}
ZK_BUILTIN(F_BufferCreateFromVertexBufferExt) {
    Function_SetReal(result, -1);
    const char* name = "buffer_create_from_vertex_buffer_ext";
    VertexBuffer* vb = VertexSource(args, name, "Specified vertex buffer doesn't exist.", "create buffer");
    if (!vb) return;
    const int alignment = ZKGetInt32(args, 2);
    if (!CheckedAlignment(name, alignment)) return;
    const int first = ZKGetInt32(args, 3);
    int64_t count = ZKGetInt32(args, 4);
    // The range is checked before the content format is looked up, so a bad range is reported
    // first.
    if (!VertexRange(name, vb, first, &count)) return;
    const VertexFormat* format = ContentFormat(name, vb);
    if (!format) return;
    Function_SetReal(result, BufferOfVertices(vb, format, first, count, ZKGetInt32(args, 1), alignment));
}
ZK_BUILTIN(F_BufferCopyFromVertexBuffer) {
    const char* name = "buffer_copy_from_vertex_buffer";
    VertexBuffer* vb = VertexSource(args, name, "Illegal Vertex Buffer Index", "copy");
    if (!vb) return;
    const int first = ZKGetInt32(args, 1);
    int64_t count = ZKGetInt32(args, 2);
    if (!VertexRange(name, vb, first, &count)) return;
    const VertexFormat* format = ContentFormat(name, vb);
    if (!format) return;
    IBuffer* destination = Buffer_Find(ZKGetInt32(args, 3));
    if (!destination) {
        VertexReport(name, "Illegal Destination Buffer Index");
        return;
    }
    const int64_t offset = ZKGetInt32(args, 4);
    const bool wraps = destination->type == BUFFER_WRAP;
    // The destination grows when it is a grow buffer or has size 0, and wrap buffers wrap. The
    // swap runs only when the copy succeeded.
    if (Buffer_CopyFromMemory(destination, vb->data, vb->used, first * static_cast<int64_t>(format->stride),
                              count * format->stride, offset, destination->type == BUFFER_GROW || destination->size == 0,
                              wraps, false) >= 0 &&
        Vertex_NeedsByteSwap()) {
        // The swap starts where the copy landed. For a wrap buffer, the offset is brought into
        // 0..size-1 (offset -10 with size 100 gives 90). For other buffers, a negative offset
        // counts as 0.
        const int64_t start = wraps ? (offset % destination->size + destination->size) % destination->size
                                    : std::max<int64_t>(offset, 0);
        GR_VertexFormat_ByteSwap(format, destination->data, static_cast<int>(count), static_cast<int>(start),
                                 destination->size, wraps);
    }
}

}  // namespace

void Function_Buffer_Init() {
    // The allocation lock is made before any built-in can run.
    AllocLock();
    Function_Add("buffer_create", F_BufferCreate, 3, 0);
    Function_Add("buffer_delete", F_BufferDelete, 1, 0);
    Function_Add("buffer_exists", F_BufferExists, 1, 0);
    Function_Add("buffer_get_type", F_BufferGetType, 1, 0);
    Function_Add("buffer_get_alignment", F_BufferGetAlignment, 1, 0);
    Function_Add("buffer_get_size", F_BufferGetSize, 1, 0);
    Function_Add("buffer_tell", F_BufferTell, 1, 0);
    Function_Add("buffer_sizeof", F_BufferSizeof, 1, 0);
    Function_Add("buffer_get_address", F_BufferGetAddress, 1, 0);
    Function_Add("buffer_resize", F_BufferResize, 2, 0);
    Function_Add("buffer_write", F_BufferWrite, 3, 0);
    Function_Add("buffer_read", F_BufferRead, 2, 0);
    Function_Add("buffer_peek", F_BufferPeek, 3, 0);
    Function_Add("buffer_poke", F_BufferPoke, 4, 0);
    Function_Add("buffer_seek", F_BufferSeek, 3, 0);
    Function_Add("buffer_fill", F_BufferFill, 5, 0);
    Function_Add("buffer_copy", F_BufferCopy, 5, 0);
    Function_Add("buffer_save", F_BufferSave, 2, 0);
    Function_Add("buffer_save_ext", F_BufferSaveExt, 4, 0);
    Function_Add("buffer_load", F_BufferLoad, 1, 0);
    Function_Add("buffer_load_ext", F_BufferLoadExt, 3, 0);
    Function_Add("buffer_load_partial", F_BufferLoadPartial, 5, 0);
    Function_Add("buffer_md5", F_BufferMd5, 3, 0);
    Function_Add("buffer_sha1", F_BufferSha1, 3, 0);
    Function_Add("buffer_base64_encode", F_BufferBase64Encode, 3, 0);
    Function_Add("buffer_base64_decode", F_BufferBase64Decode, 1, 0);
    Function_Add("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, 0);
    Function_Add("buffer_compress", F_BufferCompress, 3, 0);
    Function_Add("buffer_decompress", F_BufferDecompress, 1, 0);
    // The get and set surface built-ins share one handler.
    Function_Add("buffer_get_surface", F_BufferSurface, 5, 0);
    Function_Add("buffer_set_surface", F_BufferSurface, 5, 0);
    Function_Add("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, 0);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, 0);
    Function_Add("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, 0);
    // The five async built-ins are registered after the other buffer names.
    Function_BufferAsync_Init();
}

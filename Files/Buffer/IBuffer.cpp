/*
 * Implements script byte buffers, each an aligned block with a cursor (position), a used mark that
 * only grows and never passes the size, and a wrap phase that keeps alignment continuous across
 * laps of a wrap buffer; the buffer type decides whether going past the end fails, grows the block
 * or continues at the start. Typed Write and Read align the cursor, turn values into little-endian
 * bytes through Encode and Decode, and move the cursor, while Peek, Poke and Fill work at given
 * offsets and leave it alone. Copy, Load, WriteBlock and Base64Decode all end in
 * Buffer_CopyFromMemory, which places both ranges and copies lap by lap; Save, Base64Encode and
 * Compress read a range clamped by Range, and the hashes walk one with ForEachPiece. Resize does
 * nothing while userCount is positive, so every growing path checks the size again afterwards.
 * Buffer_Fast's typed access handles only unsigned bytes, with no alignment, wrapping or used
 * mark.
 */
#include "Buffer/IBuffer.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Md5.h"
#include "Support/Support_Sha1.h"
#include "Support/Support_Stream.h"

namespace {

// The smallest power of two not below the low nine bits of the request.
int AlignmentOf(int requested) {
    // Only the low nine bits count, so the result is at most 512: 5 gives 8, 511 gives 512, and
    // 512 or 0 gives 1.
    int low = requested & 0x1FF;
    int a = 1;
    while (a < low) a <<= 1;
    return a;
}

// The mask trick needs a power-of-two alignment, which AlignmentOf guarantees; for example 0x1003
// with alignment 8 becomes 0x1008.
unsigned char* AlignUp(unsigned char* p, int alignment) {
    auto a = static_cast<uintptr_t>(alignment);
    return reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// Least significant byte first, so the stored order does not depend on the host: 0x1234 over two
// bytes stores 34 then 12.
void PutLE(unsigned char* at, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Inverse of PutLE; with bytes 0 (a type of no fixed size) it answers 0 and reads nothing.
uint64_t GetLE(const unsigned char* at, int bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    return bits;
}

void SetOut(RValue* out, const RValue& v) {
    // The old value is released before the overwrite, so a string the output held is not leaked.
    RValue_Free(out);
    *out = v;
}

// Always lands in [0, m) for positive m, unlike %: Mod(-3, 8) is 5.
int64_t Mod(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Saturates instead of wrapping, so a cursor pushed past the int range sticks at the limit.
int ClampInt(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v); }

// One value encoded as the bytes of its data type.
struct Item {
    // Fixed-size encodings land here, at most eight bytes.
    unsigned char bytes[8];
    // Points at bytes or into text, that is into this same object, so it is good only inside the
    // Item that Encode filled.
    const unsigned char* data = bytes;
    int64_t length = 0;
    // Holds the string so its characters stay alive while data points at them.
    ZKStringArg text;
};

// Integer types are truncated to their width by PutLE, so 300 written as U8 stores 0x2C; F16 and
// unknown types answer false, as does a value that yields no string.
bool Encode(int dataType, const RValue* value, Item& item) {
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8: PutLE(item.bytes, static_cast<uint32_t>(ZKGetInt32(value, 0)), 1); item.length = 1; break;
    case BUFFER_U16: PutLE(item.bytes, ZKGetUint32(value, 0), 2); item.length = 2; break;
    case BUFFER_S16: PutLE(item.bytes, static_cast<uint32_t>(ZKGetInt32(value, 0)), 2); item.length = 2; break;
    case BUFFER_U32: PutLE(item.bytes, ZKGetUint32(value, 0), 4); item.length = 4; break;
    case BUFFER_S32: PutLE(item.bytes, static_cast<uint32_t>(ZKGetInt32(value, 0)), 4); item.length = 4; break;
    case BUFFER_F32: {
        float f = ZKGetFloat(value, 0);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLE(item.bytes, bits, 4);
        item.length = 4;
        break;
    }
    case BUFFER_F64: {
        double d = ZKGetReal(value, 0);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutLE(item.bytes, bits, 8);
        item.length = 8;
        break;
    }
    case BUFFER_BOOL: item.bytes[0] = ZKGetBool(value, 0) ? 1 : 0; item.length = 1; break;
    case BUFFER_U64: PutLE(item.bytes, static_cast<uint64_t>(ZKGetInt64(value, 0)), 8); item.length = 8; break;
    case BUFFER_STRING:
    case BUFFER_TEXT:
        item.text = ZKGetString(value, 0);
        if (!item.text) return false;
        item.data = reinterpret_cast<const unsigned char*>(item.text.c_str());
        // A string counts its terminating zero and a text does not: "ab" takes 3 bytes as a
        // string, 2 as a text.
        item.length = static_cast<int64_t>(std::strlen(item.text.c_str())) + (dataType == BUFFER_STRING ? 1 : 0);
        break;
    default:
        return false;
    }
    return true;
}

// The value of the item's bytes; false for data types that do not decode (f16, texts, unknown).
bool Decode(int dataType, const unsigned char* bytes, RValue* out) {
    // Types of size 0 read no bytes here and then fall to the default case.
    uint64_t bits = GetLE(bytes, Buffer_SizeOfType(dataType));
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_BOOL: *out = RValue_MakeInt32(bytes[0]); return true;
    case BUFFER_S8: *out = RValue_MakeInt32(static_cast<int8_t>(bytes[0])); return true;
    case BUFFER_U16: *out = RValue_MakeInt32(static_cast<uint16_t>(bits)); return true;
    case BUFFER_S16: *out = RValue_MakeInt32(static_cast<int16_t>(bits)); return true;
    // Unsigned 32-bit goes out as a 64-bit integer, so 0xFFFFFFFF reads as 4294967295 rather than
    // -1.
    case BUFFER_U32: *out = RValue_MakeInt64(static_cast<int64_t>(static_cast<uint32_t>(bits))); return true;
    case BUFFER_S32: *out = RValue_MakeInt32(static_cast<int32_t>(static_cast<uint32_t>(bits))); return true;
    case BUFFER_F32: {
        auto b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        *out = RValue_MakeReal(f);
        return true;
    }
    case BUFFER_F64: {
        double d;
        std::memcpy(&d, &bits, 8);
        *out = RValue_MakeReal(d);
        return true;
    }
    case BUFFER_U64: *out = RValue_MakeInt64(static_cast<int64_t>(bits)); return true;
    default: return false;
    }
}

void SetHexString(RValue* out, const char* hex) {
    if (out) RValue_SetString(out, hex);
}

}  // namespace

// Strings, texts and unknown types are 0; Read and Peek use that 0 to refuse a fixed-size decode.
int Buffer_SizeOfType(int dataType) {
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL: return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16: return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32: return 4;
    case BUFFER_F64:
    case BUFFER_U64: return 8;
    default: return 0;
    }
}

IBuffer::IBuffer() = default;

// Alignment is settled first because the size limit depends on it; the block gets alignment extra
// bytes so AlignUp can move the start forward up to alignment - 1 and still leave size bytes.
IBuffer::IBuffer(int size_, int type_, int alignment_) {
    alignment = AlignmentOf(alignment_);
    if (size_ < 0) size_ = 0;
    if (size_ > Buffer_MaxSize(alignment)) size_ = static_cast<int>(Buffer_MaxSize(alignment));
    type = type_;
    rawSize = size_ + alignment;
    rawBlock = static_cast<unsigned char*>(MM_Alloc(static_cast<size_t>(rawSize)));
    // A failed allocation leaves a zero-size buffer with null data, which the range-based methods
    // check for.
    if (!rawBlock) size_ = 0;
    data = rawBlock ? AlignUp(rawBlock, alignment) : nullptr;
    // A new buffer counts as fully used from the start.
    size = usedSize = size_;
    ownsMemory = true;
}

// Wraps caller memory as it is: the start is not aligned, alignment only steers the cursor, and
// the block is freed by the destructor only when owns is true; null memory or a nonpositive size
// gives size 0.
IBuffer::IBuffer(void* memory, int size_, int type_, int alignment_, bool owns) {
    alignment = AlignmentOf(alignment_);
    type = type_;
    rawBlock = data = static_cast<unsigned char*>(memory);
    rawSize = size = usedSize = memory && size_ > 0 ? size_ : 0;
    ownsMemory = owns;
}

IBuffer::~IBuffer() {
    RValue_Free(&scratch);
    // Borrowed memory is left to its owner; after a Resize the buffer owns its new block.
    if (ownsMemory) MM_Free(rawBlock);
}

void IBuffer::AlignPosition() {
    // Alignment applies to the stream offset, wrap phase plus position, not the offset inside the
    // block: with size 10, alignment 4, phase 2 and position 1, p is 3, rounds to 4 and ends at
    // position 2.
    int64_t p = static_cast<int64_t>(wrapPhase) + position;
    p = (p + alignment - 1) & ~static_cast<int64_t>(alignment - 1);
    p -= wrapPhase;
    // Rounding can push a wrap cursor past the end; each lap adds size mod alignment to the phase.
    // Example: size 10, alignment 4, phase 0, position 9 rounds to 12, giving one lap, phase 2 and
    // position 2.
    if (IsWrap() && p >= size) {
        int64_t laps = p / size;
        wrapPhase = static_cast<int>((wrapPhase + laps * size) % alignment);
        p -= laps * size;
    }
    position = ClampInt(p);
}

void IBuffer::RaiseUsed(int64_t end) {
    // The used mark only rises and is capped at the size.
    int64_t used = std::max<int64_t>(usedSize, end);
    usedSize = static_cast<int>(std::min<int64_t>(used, size));
}

void IBuffer::PutAtPosition(const unsigned char* bytes, int64_t n) {
    // Fixed and grow buffers must have room already; only the wrap branch handles the end.
    if (type != BUFFER_WRAP) {
        std::memcpy(data + position, bytes, static_cast<size_t>(n));
        position = ClampInt(position + n);
        return;
    }
    // Splits at the end of a wrap buffer: size 10, position 8 and 4 bytes write 8..9 then 0..1 and
    // leave position 2, with the phase moved on as in AlignPosition.
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, size - position);
        std::memcpy(data + position, bytes, static_cast<size_t>(piece));
        bytes += piece;
        n -= piece;
        position += static_cast<int>(piece);
        if (position >= size) {
            wrapPhase = static_cast<int>((wrapPhase + static_cast<int64_t>(size)) % alignment);
            position = 0;
        }
    }
}

void IBuffer::GetAtPosition(unsigned char* bytes, int64_t n) {
    if (type != BUFFER_WRAP) {
        std::memcpy(bytes, data + position, static_cast<size_t>(n));
        position = ClampInt(position + n);
        return;
    }
    // Same lap walk as PutAtPosition, so reads and writes keep the same phase.
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, size - position);
        std::memcpy(bytes, data + position, static_cast<size_t>(piece));
        bytes += piece;
        n -= piece;
        position += static_cast<int>(piece);
        if (position >= size) {
            wrapPhase = static_cast<int>((wrapPhase + static_cast<int64_t>(size)) % alignment);
            position = 0;
        }
    }
}

// Offset must already lie in [0, size); null bytes writes zeros; neither the cursor nor the phase
// moves, but the used mark rises piece by piece.
void IBuffer::PutWrapped(int64_t offset, const unsigned char* bytes, int64_t n) {
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, size - offset);
        if (bytes) {
            std::memcpy(data + offset, bytes, static_cast<size_t>(piece));
            bytes += piece;
        } else {
            std::memset(data + offset, 0, static_cast<size_t>(piece));
        }
        RaiseUsed(offset + piece);
        n -= piece;
        offset += piece;
        if (offset >= size) offset = 0;
    }
}

void IBuffer::Resize(int newSize) {
    // A sound may be playing this memory in place: moving it would leave the mixer reading freed
    // memory, so a buffer in use keeps its block (a growing write then fails as on a full buffer).
    if (userCount > 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Cannot resize buffer, it's in use by %d others", userCount);
        Error_Report(text, false);
        return;
    }
    if (newSize < 0) newSize = 0;
    if (newSize > Buffer_MaxSize(alignment)) newSize = static_cast<int>(Buffer_MaxSize(alignment));
    // A fresh block replaces the old one even when shrinking, and min(old, new) bytes are carried
    // over.
    auto* raw = static_cast<unsigned char*>(MM_Alloc(static_cast<size_t>(newSize) + static_cast<size_t>(alignment)));
    if (!raw) return;   // the buffer stays as it was
    unsigned char* aligned = AlignUp(raw, alignment);
    if (data) std::memcpy(aligned, data, static_cast<size_t>(size < newSize ? size : newSize));
    if (ownsMemory) MM_Free(rawBlock);
    rawBlock = raw;
    rawSize = newSize + alignment;
    data = aligned;
    ownsMemory = true;
    size = newSize;
    // The cursor is kept unless it would lie past the new end; then it and the phase restart at 0.
    if (position >= newSize) {
        position = 0;
        wrapPhase = 0;
    }
    // The used mark becomes the larger of the old mark and the cursor, capped at the new size:
    // used 50, cursor 80 and new size 64 give 64.
    int used = usedSize > position ? usedSize : position;
    usedSize = used < newSize ? used : newSize;
}

// Answers 0 on success, -1 when the value does not encode for the type and -2 when there is no
// room; the cursor is aligned before the room check, so padding counts against the space.
int IBuffer::Write(int dataType, const RValue* value) {
    AlignPosition();
    if (position >= size && type != BUFFER_GROW) return -2;
    Item item;
    if (!Encode(dataType, value, item)) return -1;

    int64_t end = static_cast<int64_t>(position) + item.length;
    if (end > size) {
        if (type == BUFFER_GROW) {
            int64_t limit = Buffer_MaxSize(alignment);
            if (end > limit) return -2;
            // Grows by doubling from the current size, or from the exact need when empty: size 16,
            // cursor 14 and an F64 (end 22) grow to 32; the cap keeps it within Buffer_MaxSize.
            int64_t grown = size > 0 ? size : end;
            while (grown < end) grown *= 2;
            Resize(static_cast<int>(std::min(grown, limit)));
            // Resize may have refused (buffer in use or no memory), so the size is checked again.
            if (size < end) return -2;
        } else if (type != BUFFER_WRAP) {
            return -2;
        }
    }
    PutAtPosition(item.data, item.length);
    // A wrap write that crossed the end has covered the whole block, so the mark goes to the size;
    // others take the new cursor.
    RaiseUsed(type == BUFFER_WRAP ? (end > size ? size : end) : position);
    return 0;
}

int IBuffer::Read(int dataType, RValue* out) {
    // The output is reset to a real 0 first; every failure then turns it into -3 and answers -1.
    SetOut(out, RValue_MakeReal(0));
    AlignPosition();
    if (position >= size) {
        out->val = -3;
        return -1;
    }
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        // Strings are read straight from the block up to the first zero inside the used mark, so
        // they never wrap; a cursor at or past the mark gives an empty string, and one with no
        // zero takes the rest of the used bytes.
        size_t n = position < usedSize ? ZKStrNLen(reinterpret_cast<const char*>(data + position),
                                                   static_cast<size_t>(usedSize - position))
                                       : 0;
        auto* rec = static_cast<RefString*>(MM_Alloc(sizeof(RefString)));
        RefString_Reserve(rec, static_cast<int32_t>(n));
        std::memcpy(rec->m_Thing, data + position, n);
        rec->m_Thing[n] = '\0';
        out->kind = VALUE_STRING;
        out->pRefString = rec;
        // The cursor steps past the terminating zero, or one byte past the end of an unterminated
        // string.
        position = ClampInt(static_cast<int64_t>(position) + static_cast<int64_t>(n) + 1);
        return 0;
    }
    int n = Buffer_SizeOfType(dataType);
    // Fixed and grow buffers need all n bytes before the end; a wrap buffer reads across it
    // through GetAtPosition.
    if (n == 0 || (type != BUFFER_WRAP && static_cast<int64_t>(position) + n > size)) {
        out->val = -3;
        return -1;
    }
    unsigned char bytes[8];
    GetAtPosition(bytes, n);
    if (!Decode(dataType, bytes, out)) {
        out->val = -3;
        return -1;
    }
    return 0;
}

// Answers the new cursor; the start and end cases reset the phase because they name an absolute
// offset.
int IBuffer::Seek(int base, int offset) {
    switch (base) {
    case BUFFER_SEEK_START:
        // Negative offsets become 0, but large ones are kept, so the cursor may lie past the end
        // until the next Write or Read catches it.
        position = offset > 0 ? offset : 0;
        wrapPhase = 0;
        break;
    case BUFFER_SEEK_RELATIVE: {
        int64_t p = static_cast<int64_t>(position) + offset;
        if (IsWrap()) {
            // Each lap back takes size mod alignment off the phase, each lap on adds it.
            int64_t laps = p < 0 ? -((-p + size - 1) / size) : p / size;
            p -= laps * size;
            wrapPhase = static_cast<int>(Mod(wrapPhase + Mod(laps, alignment) * (size % alignment), alignment));
        }
        position = ClampInt(std::max<int64_t>(p, 0));
        break;
    }
    case BUFFER_SEEK_END: {
        // Offset counts back from the end, clamped to [0, size].
        int back = offset < 0 ? 0 : offset > size ? size : offset;
        position = size - back;
        wrapPhase = 0;
        break;
    }
    default:
        break;
    }
    return position;
}

void IBuffer::Peek(int offset, int dataType, RValue* out) {
    // The cursor does not move and the used mark is not consulted; out stays untouched for a
    // negative offset or, outside a wrap buffer, a value that would pass the end.
    if (offset < 0 || !out) return;
    int n = Buffer_SizeOfType(dataType);
    int64_t at = offset;
    if (IsWrap()) {
        at %= size;
    } else if (at > static_cast<int64_t>(size) - n) {
        return;
    }
    SetOut(out, RValue_MakeReal(0));
    if (n == 0 || dataType == BUFFER_F16) return;
    unsigned char bytes[8];
    // Byte by byte modulo the size, so on a wrap buffer a value may straddle the end.
    for (int i = 0; i < n; ++i) bytes[i] = data[(at + i) % size];
    Decode(dataType, bytes, out);
}

void IBuffer::Poke(int offset, int dataType, const RValue* value) {
    // Never moves the cursor or grows the buffer, even a grow buffer.
    if (offset < 0 || dataType == BUFFER_F16) return;
    Item item;
    if (!Encode(dataType, value, item)) return;
    if (IsWrap()) {
        PutWrapped(offset % size, item.data, item.length);
        return;
    }
    // A value that would pass the end is dropped entirely rather than cut short.
    if (static_cast<int64_t>(offset) > static_cast<int64_t>(size) - item.length) return;
    std::memcpy(data + offset, item.data, static_cast<size_t>(item.length));
    RaiseUsed(offset + item.length);
}

bool IBuffer::Range(int offset, int size_, int64_t* from, int64_t* length) const {
    // The offset is clamped into the block and a negative size means to the end: size 100, offset
    // 120 and size_ 10 give from 99 and length 1.
    if (size <= 0 || !data) return false;
    *from = std::clamp<int64_t>(offset, 0, size - 1);
    int64_t left = size - *from;
    *length = size_ < 0 ? left : std::min<int64_t>(size_, left);
    return *length > 0;
}

// The caller frees the block; an empty range or failed allocation answers null with length 0.
unsigned char* IBuffer::ExtractRange(int offset, int size_, int* length) {
    *length = 0;
    int64_t from = 0, n = 0;
    if (!Range(offset, size_, &from, &n)) return nullptr;
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(static_cast<size_t>(n), __FILE__, __LINE__, false));
    if (!block) return nullptr;
    std::memcpy(block, data + from, static_cast<size_t>(n));
    *length = static_cast<int>(n);
    return block;
}

bool IBuffer::WriteBlock(const unsigned char* block, int length, int sourceOffset, int count, int destinationOffset) {
    if (!block) return false;
    // The buffer grows when it is a grow buffer or is empty; only the destination side wraps, the
    // source block never does.
    return Buffer_CopyFromMemory(this, block, length, sourceOffset, count, destinationOffset,
                                 type == BUFFER_GROW || size == 0, type == BUFFER_WRAP, false) >= 0;
}

bool IBuffer::Save(const char* name, int offset, int size_) {
    if (!name) return false;
    int length = 0;
    unsigned char* block = ExtractRange(offset, size_, &length);
    // An empty range still writes a zero-length file.
    bool ok = LoadSave_WriteSaveFile(name, block ? block : reinterpret_cast<const unsigned char*>(""),
                                     static_cast<size_t>(length));
    MM_Free(block);
    return ok;
}

bool IBuffer::Load(const char* name, int sourceOffset, int count, int destinationOffset) {
    // Web addresses are refused; the save area is tried before the bundled files.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    size_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(name, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return false;
    // Files over INT32_MAX bytes are refused; the read bytes are freed on every path.
    bool ok = length <= static_cast<size_t>(INT32_MAX) &&
              WriteBlock(bytes, static_cast<int>(length), sourceOffset, count, destinationOffset);
    MM_Free(bytes);
    return ok;
}

void IBuffer::Base64Encode(RValue* out, int offset, int size_) {
    if (!out) return;
    int length = 0;
    unsigned char* block = ExtractRange(offset, size_, &length);
    // An empty range encodes zero bytes, so out becomes the encoding of nothing.
    auto* text = static_cast<char*>(MM_Alloc(Base64_EncodedSize(static_cast<size_t>(length))));
    Base64_Encode(block ? block : reinterpret_cast<const unsigned char*>(""), static_cast<size_t>(length), text);
    RValue_SetString(out, text);
    MM_Free(text);
    MM_Free(block);
}

bool IBuffer::Base64Decode(const char* text, int destinationOffset, int count) {
    if (!text) return false;
    // Room for every decoded byte and a few zeros after them; count -1 writes the zeros too.
    int64_t m = 3 * static_cast<int64_t>(std::strlen(text)) / 4 + 4;
    if (m > INT32_MAX) return false;
    auto* block = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(m)));
    if (!block) return false;
    Base64_Decode(text, static_cast<size_t>(m), block, false);
    bool ok = WriteBlock(block, static_cast<int>(m), 0, count, destinationOffset);
    MM_Free(block);
    return ok;
}

namespace {

// The range's bytes in order (wrapping laps for a wrap buffer) handed to feed.
template <typename Feed>
void ForEachPiece(const IBuffer& b, int offset, int size, Feed feed) {
    if (b.size <= 0 || !b.data) return;
    int64_t n = size < 0 ? b.size : size;
    int64_t at;
    if (b.type == BUFFER_WRAP) {
        at = Mod(offset, b.size);
    } else {
        at = std::clamp<int64_t>(offset, 0, b.size - 1);
        n = std::min<int64_t>(n, b.size - at);
    }
    while (n > 0) {
        int64_t piece = std::min<int64_t>(n, b.size - at);
        feed(b.data + at, static_cast<size_t>(piece));
        n -= piece;
        at = 0;
    }
}

}  // namespace

void IBuffer::MD5(RValue* out, int offset, int size_) {
    if (!out) return;
    MD5Context ctx;
    MD5_Init(&ctx);
    // An empty buffer feeds nothing, so the digest is that of empty input; out becomes a
    // 32-character hex string.
    ForEachPiece(*this, offset, size_, [&](const unsigned char* p, size_t n) { MD5_Update(&ctx, p, n); });
    MD5_Final(&ctx);
    char hex[33];
    MD5_ToHex(ctx.digest, hex);
    SetHexString(out, hex);
}

void IBuffer::SHA1(RValue* out, int offset, int size_) {
    if (!out) return;
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    ForEachPiece(*this, offset, size_, [&](const unsigned char* p, size_t n) { SHA1_Input(&ctx, p, n); });
    // When the digest cannot be finished out is left as it was.
    if (!SHA1_Result(&ctx)) return;
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    SetHexString(out, hex);
}

void IBuffer::Copy(int sourceOffset, int size_, IBuffer* destination, int destinationOffset) {
    if (!destination || !data || size <= 0) return;
    const unsigned char* source = data;
    unsigned char* own = nullptr;
    // Copying within one buffer works from a snapshot, since growth or overlapping laps would
    // otherwise read bytes already overwritten.
    if (destination == this) {
        // Growth would move the bytes being read.
        own = static_cast<unsigned char*>(MM_Alloc(static_cast<size_t>(size)));
        if (!own) return;
        std::memcpy(own, data, static_cast<size_t>(size));
        source = own;
    }
    // The source's wrap flag carries through, so a range running past the end of a wrap source
    // continues at its start.
    Buffer_CopyFromMemory(destination, source, size, sourceOffset, size_, destinationOffset,
                          destination->type == BUFFER_GROW || destination->size == 0,
                          destination->type == BUFFER_WRAP, type == BUFFER_WRAP);
    MM_Free(own);
}

// Writes the value at each slot start of the range: slots follow the alignment measured on buffer
// offsets, or valueLength measured from the range start when that is positive, and a longer value
// is cut to valueLength. With zeroPadding the gaps and a too-short tail are zeroed, otherwise left
// alone.
void IBuffer::Fill(int offset, int size_, int dataType, const RValue* value, int valueLength, bool zeroPadding) {
    if (size <= 0 || !data || dataType == BUFFER_F16) return;
    Item item;
    if (!Encode(dataType, value, item)) return;
    int64_t range = size_ < 0 ? size : size_;
    int64_t start;
    if (type == BUFFER_WRAP) {
        start = Mod(offset, size);
    } else {
        if (offset < 0 || offset >= size) return;
        start = offset;
        range = std::min<int64_t>(range, size - start);
    }
    int64_t length = item.length;
    int64_t slot = alignment;
    if (valueLength > 0) {
        length = std::min<int64_t>(length, valueLength);
        slot = valueLength;
    }
    auto isSlotStart = [&](int64_t i) {
        // Without valueLength slots sit on absolute offsets, so offset 2 with alignment 4 puts the
        // first value at 4.
        return valueLength > 0 ? i % slot == 0 : Mod(start + i, size) % slot == 0;
    };
    auto nextSlot = [&](int64_t i) {
        if (valueLength > 0) return (i / slot + 1) * slot;
        int64_t at = Mod(start + i, size);
        return i + (slot - at % slot);
    };
    // Example: alignment 4, a U16 value, offset 0 and size 10 write values at 0, 4 and 8 and, with
    // padding, zeros at 2..3 and 6..7.
    int64_t i = 0;
    while (i < range) {
        if (length == 0) {
            // An empty value fills nothing: the range is zeroed instead of walked forever.
            if (zeroPadding) PutWrapped(Mod(start, size), nullptr, range);
            return;
        }
        if (isSlotStart(i)) {
            // A final slot with less room than the value gets no partial value.
            if (range - i < length) {
                if (zeroPadding) PutWrapped(Mod(start + i, size), nullptr, range - i);
                return;
            }
            PutWrapped(Mod(start + i, size), item.data, length);
            i += length;
            continue;
        }
        int64_t next = std::min(nextSlot(i), range);
        if (zeroPadding) PutWrapped(Mod(start + i, size), nullptr, next - i);
        i = next;
    }
}

namespace {
// A large block for zlib's output, from the memory manager. Where the system offers huge pages the
// block asks for them: zlib writes it once from start to end, and faulting in tens of megabytes of
// fresh memory a small page at a time costs more than the compression itself.
unsigned char* OutputBlock(size_t bytes) {
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
#ifdef MADV_HUGEPAGE
    // 2 MiB huge pages; blocks under 4 MiB are skipped, and only the whole huge pages inside the
    // block are advised.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    if (block && bytes >= 2 * kHuge) {
        uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
        uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);   // advice only
    }
#endif
    return block;
}
}  // namespace

// The caller frees the zlib stream; an empty range or a failure answers null with length 0.
unsigned char* IBuffer::Compress(int offset, int size_, int* compressedLength) {
    *compressedLength = 0;
    int64_t from = 0, length = 0;
    if (!Range(offset, size_, &from, &length)) return nullptr;
    // Straight from the buffer's bytes into a block of zlib's bound: no copy, no zero fill.
    uLongf bound = compressBound(static_cast<uLong>(length));
    unsigned char* out = OutputBlock(bound);
    int rc = out ? compress2(out, &bound, data + from, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) : Z_MEM_ERROR;
    if (rc != Z_OK || bound > static_cast<uLongf>(INT32_MAX)) {
        MM_Free(out);
        return nullptr;
    }
    *compressedLength = static_cast<int>(bound);
    return out;
}

unsigned char* IBuffer::Decompress(int* decompressedLength) {
    *decompressedLength = 0;
    // The input is the whole used region from offset 0, whatever the cursor.
    if (!data || usedSize <= 0) return nullptr;
    z_stream zs{};
    int rc = inflateInit(&zs);
    if (rc != Z_OK) {
        if (dbg_csol) dbg_csol->Output("inflateInit failed with error:{0}\n");
        return nullptr;
    }
    // The output never passes the inflation limit, nor what a buffer can hold. It starts at a
    // generous guess, of which only the pages written are ever touched, and doubles past it, so
    // growing rarely copies and never copies more than the final size.
    const int64_t limit = std::min<int64_t>(static_cast<int64_t>(CStream_GetInflateLimit()), Buffer_MaxSize(1));
    zs.next_in = data;
    zs.avail_in = static_cast<uInt>(usedSize);
    unsigned char* out = nullptr;
    int64_t capacity = 0;
    for (;;) {
        // The block grows only when inflate has filled it completely; reaching the limit fails
        // rather than cutting the output short.
        if (static_cast<int64_t>(zs.total_out) == capacity) {
            if (capacity >= limit) {
                rc = Z_MEM_ERROR;
                break;
            }
            // First size is the larger of 64 times the input and 1 MiB: 100,000 used bytes start
            // at 6,400,000.
            int64_t grown = capacity ? capacity * 2 : std::max<int64_t>(64 * static_cast<int64_t>(usedSize), 1 << 20);
            grown = std::min(grown, limit);
            unsigned char* bigger = OutputBlock(static_cast<size_t>(grown));
            if (!bigger) {
                rc = Z_MEM_ERROR;
                break;
            }
            if (out) std::memcpy(bigger, out, static_cast<size_t>(capacity));
            MM_Free(out);
            out = bigger;
            capacity = grown;
        }
        zs.next_out = out + zs.total_out;
        // avail_out is 32-bit, so one call gets at most UINT32_MAX bytes of room even in a larger
        // block.
        zs.avail_out = static_cast<uInt>(std::min<int64_t>(capacity - static_cast<int64_t>(zs.total_out), UINT32_MAX));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // A truncated stream makes inflate stop with an error once input runs out, so it fails
        // instead of looping.
        if (rc != Z_OK) break;
    }
    int64_t total = static_cast<int64_t>(zs.total_out);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        if (dbg_csol) dbg_csol->Output("inflate failed with error:{0}\n");
        MM_Free(out);
        return nullptr;
    }
    *decompressedLength = static_cast<int>(total);
    return out;
}

// Answers the bytes written, 0 on any failure; no alignment is applied, and a grow buffer is
// resized to the exact need rather than doubled.
int64_t IBuffer::WriteBytes(const void* source, int elementSize, int count) {
    int64_t length = static_cast<int64_t>(elementSize) * count;
    if (length <= 0 || !source) return 0;
    const auto* bytes = static_cast<const unsigned char*>(source);
    if (type == BUFFER_GROW && static_cast<int64_t>(position) + length > size) {
        int64_t need = static_cast<int64_t>(position) + length;
        if (need > Buffer_MaxSize(alignment)) return 0;
        Resize(static_cast<int>(need));
        if (size < need) return 0;
    }
    if (type == BUFFER_WRAP) {
        if (size <= 0) return 0;
        // A cursor left at or past the end by Seek is folded back into the block, moving the phase
        // on as well.
        if (position >= size) Seek(BUFFER_SEEK_RELATIVE, 0);
        // A wrap write always takes the whole length, laps included.
        RaiseUsed(std::min<int64_t>(static_cast<int64_t>(position) + length, size));
        PutAtPosition(bytes, length);
        return length;
    }
    if (position >= size) return 0;
    // A fixed buffer takes what fits and reports that shorter count.
    int64_t n = std::min<int64_t>(length, size - position);
    std::memcpy(data + position, bytes, static_cast<size_t>(n));
    position += static_cast<int>(n);
    RaiseUsed(position);
    return n;
}

// Reads up to the block end, not the used mark; a fixed buffer returns what fits, a wrap buffer
// always the whole length.
int64_t IBuffer::ReadBytes(void* destination, int elementSize, int count) {
    int64_t length = static_cast<int64_t>(elementSize) * count;
    if (length <= 0 || !destination || size <= 0) return 0;
    if (position < 0) position = 0;
    auto* bytes = static_cast<unsigned char*>(destination);
    if (type == BUFFER_WRAP) {
        if (position >= size) Seek(BUFFER_SEEK_RELATIVE, 0);
        GetAtPosition(bytes, length);
        return length;
    }
    if (position >= size) return 0;
    int64_t n = std::min<int64_t>(length, size - position);
    std::memcpy(bytes, data + position, static_cast<size_t>(n));
    position += static_cast<int>(n);
    return n;
}

int IBuffer::WriteString(const char* text) {
    // A null text still writes a one-character string rather than failing.
    RValue_SetString(&scratch, text ? text : "\x04");
    int result = Write(BUFFER_STRING, &scratch);
    RValue_Clear(&scratch);
    return result;
}

char* IBuffer::ReadString() {
    Read(BUFFER_STRING, &scratch);
    // The caller owns the copy; null when the read failed, since a failed Read leaves a real in
    // scratch.
    char* copy = RValue_Kind(&scratch) == VALUE_STRING ? ZKStrDup(RValue_GetCString(&scratch)) : nullptr;
    RValue_Clear(&scratch);
    return copy;
}

int IBuffer::WriteS32(int32_t n) {
    RValue_Clear(&scratch);
    // Passed as a real, which holds every 32-bit integer exactly.
    scratch = RValue_MakeReal(n);
    return Write(BUFFER_S32, &scratch);
}

int IBuffer::WriteU32(uint32_t n) {
    RValue_Clear(&scratch);
    scratch = RValue_MakeReal(n);
    return Write(BUFFER_U32, &scratch);
}

int IBuffer::WriteU64(uint32_t low, uint32_t high) {
    RValue_Clear(&scratch);
    // The two halves are joined high then low: high 1 and low 2 give 0x100000002.
    scratch = RValue_MakeInt64(static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low));
    return Write(BUFFER_U64, &scratch);
}

int32_t IBuffer::ReadS32() {
    Read(BUFFER_S32, &scratch);
    // A failed read left -3 in scratch, and that is what comes back, indistinguishable from a
    // stored -3.
    int32_t n = ZKGetInt32(&scratch, 0);
    RValue_Clear(&scratch);
    return n;
}

// Byte streams.

int Buffer_Fast::Write(int dataType, const RValue* value) {
    // Only U8 is accepted (-4 otherwise) and the end answers -2; there is no alignment, wrapping
    // or used mark.
    if (dataType != BUFFER_U8) return -4;
    if (position >= size) return -2;
    data[position++] = static_cast<unsigned char>(ZKGetInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(int dataType, RValue* out) {
    SetOut(out, RValue_MakeReal(0));
    if (dataType != BUFFER_U8) return -4;
    if (position >= size) return -2;
    out->val = data[position++];
    return 0;
}

void Buffer_Fast::Peek(int offset, int dataType, RValue* out) {
    if (!out) return;
    SetOut(out, RValue_MakeReal(0));
    // Outside the block or for another type the output stays a real 0.
    if (dataType == BUFFER_U8 && offset >= 0 && offset < size) out->val = data[offset];
}

void Buffer_Fast::Poke(int offset, int dataType, const RValue* value) {
    if (dataType == BUFFER_U8 && offset >= 0 && offset < size) data[offset] = static_cast<unsigned char>(ZKGetInt32(value, 0));
}

// Copies between blocks and buffers.

namespace {

// A wrapping copy longer than its destination overwrites its own earlier laps: only the last
// destination-sized stretch of the source stream stays, so the copy starts there.
void SkipToLastLap(int64_t& count, int64_t& sourceOffset, int64_t sourceLength, int64_t& destinationOffset,
                   int64_t destinationLength, bool destinationWraps) {
    // Example: destination size 10 at offset 3, count 25 from offset 0 of a 30-byte source skips
    // 15, so the copy starts at source 15 and destination 8 and takes 10 bytes, the same final
    // bytes as the full copy.
    if (!destinationWraps || count <= destinationLength) return;
    int64_t skip = count - destinationLength;
    sourceOffset = (sourceOffset + skip % sourceLength) % sourceLength;
    destinationOffset = (destinationOffset + skip % destinationLength) % destinationLength;
    count = destinationLength;
}

// Puts the source range inside the source: a wrapping source reduces its offset and answers whether the
// range runs past its end; a plain one clamps offset and count.
bool PlaceSource(int64_t& sourceOffset, int64_t& count, int64_t sourceLength, bool sourceWraps) {
    // A wrapping source keeps its whole count, which may go round it several times.
    if (sourceWraps) {
        sourceOffset = Mod(sourceOffset, sourceLength);
        return sourceOffset + count > sourceLength;
    }
    sourceOffset = std::clamp<int64_t>(sourceOffset, 0, sourceLength - 1);
    count = std::min(count, sourceLength - sourceOffset);
    return false;
}

// Copies count placed bytes, lap by lap when either side wraps. Gives the offset after the last byte
// and, in furthest, the furthest end written.
int64_t CopyLaps(unsigned char* destination, int64_t destinationLength, const unsigned char* source,
                 int64_t sourceLength, int64_t sourceOffset, int64_t count, int64_t destinationOffset,
                 bool destinationWraps, bool wrapping, int64_t* furthest) {
    if (!wrapping) {
        // memmove rather than memcpy because source and destination can be the same block.
        std::memmove(destination + destinationOffset, source + sourceOffset, static_cast<size_t>(count));
        *furthest = destinationOffset + count;
        return destinationOffset + count;
    }
    SkipToLastLap(count, sourceOffset, sourceLength, destinationOffset, destinationLength, destinationWraps);
    *furthest = 0;
    int64_t left = count;
    while (left > 0) {
        // Each piece stops at whichever comes first: the destination end, the bytes left or the
        // source end.
        int64_t piece = std::min({destinationLength - destinationOffset, left, sourceLength - sourceOffset});
        std::memmove(destination + destinationOffset, source + sourceOffset, static_cast<size_t>(piece));
        left -= piece;
        destinationOffset += piece;
        *furthest = std::max(*furthest, destinationOffset);
        if (destinationWraps && destinationOffset >= destinationLength) destinationOffset = 0;
        sourceOffset = (sourceOffset + piece) % sourceLength;
    }
    return destinationOffset;
}

// Places the destination range of a copy into a fixed block; false when it starts past the end.
bool PlaceDestination(int64_t& destinationOffset, int64_t& count, int64_t destinationLength, bool destinationWraps,
                      bool* wrapping) {
    if (destinationWraps) {
        destinationOffset = Mod(destinationOffset, destinationLength);
        *wrapping = *wrapping || destinationOffset + count > destinationLength;
        return true;
    }
    if (destinationOffset < 0) destinationOffset = 0;
    if (destinationOffset >= destinationLength) return false;
    count = std::min(count, destinationLength - destinationOffset);
    return true;
}

}  // namespace

// Answers the destination offset after the last byte, or -1; a negative count means the whole
// source, and in grow mode a negative destination offset becomes 0.
int64_t Buffer_CopyFromMemory(IBuffer* destination, const unsigned char* source, int64_t sourceLength,
                              int64_t sourceOffset, int64_t count, int64_t destinationOffset, bool grow,
                              bool destinationWraps, bool sourceWraps) {
    if (!destination || !source || sourceLength <= 0) return -1;
    if (count < 0) count = sourceLength;
    bool wrapping = PlaceSource(sourceOffset, count, sourceLength, sourceWraps);
    if (!grow) {
        if (destination->size <= 0 || !destination->data) return -1;
        if (!PlaceDestination(destinationOffset, count, destination->size, destinationWraps, &wrapping)) return -1;
    } else {
        if (destinationOffset < 0) destinationOffset = 0;
        // Computed after PlaceSource, so a wrapping source's count is not capped by its length and
        // can grow the destination beyond it.
        int64_t need = destinationOffset + count;
        if (need > Buffer_MaxSize(destination->alignment)) return -1;
        if (destination->size < need) {
            // Grows to exactly the need, not doubling; Resize may refuse, hence the check after
            // it.
            destination->Resize(static_cast<int>(need));
            if (destination->size < need) return -1;
        }
        if (destination->size <= 0) return -1;
    }
    const int64_t dsize = destination->size;
    int64_t furthest = 0;
    const int64_t end = CopyLaps(destination->data, dsize, source, sourceLength, sourceOffset, count, destinationOffset,
                                 destinationWraps, wrapping, &furthest);
    // The used mark rises to the furthest byte written and never above the size.
    const int64_t used = std::max<int64_t>(destination->usedSize, furthest);
    destination->usedSize = static_cast<int>(std::min(used, dsize));
    return end;
}

// The same placement as Buffer_CopyFromMemory into a raw block of fixed length; there is no used
// mark to update, and -1 means no copy.
int64_t Buffer_CopyToMemory(unsigned char* destination, int64_t destinationLength, const unsigned char* source,
                            int64_t sourceLength, int64_t sourceOffset, int64_t count, int64_t destinationOffset,
                            bool destinationWraps, bool sourceWraps) {
    if (!destination || destinationLength <= 0 || !source || sourceLength <= 0) return -1;
    if (count < 0) count = sourceLength;
    bool wrapping = PlaceSource(sourceOffset, count, sourceLength, sourceWraps);
    if (!PlaceDestination(destinationOffset, count, destinationLength, destinationWraps, &wrapping)) return -1;
    int64_t furthest = 0;
    return CopyLaps(destination, destinationLength, source, sourceLength, sourceOffset, count, destinationOffset,
                    destinationWraps, wrapping, &furthest);
}

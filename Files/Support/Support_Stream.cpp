/*
 * Implements CStream, a byte block with a position that grows on write, along with zlib inflation
 * into streams and the byte permutation used to scramble data. Reads are clamped to the block and
 * never grow it. Writes grow it through Grow, which first turns a view into an owned copy.
 * ZDecompressStream views the compressed bytes and inflates them through CStream_InflateStream
 * into a new stream, capped by the global limit.
 */
#include "Support/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"

namespace {
// Write refuses counts at or above this, and WriteString refuses texts this long, so a length
// always fits the int32 prefix.
constexpr int64_t kMaxWrite = int64_t{1} << 31;
constexpr size_t kChunk = 16384;
// This is 256 MiB, or 268,435,456 bytes; a limit of 0 fails any inflation that produces output.
uint64_t g_inflateLimit = uint64_t{256} << 20;
int32_t g_scrambleKey = 0;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// zlib's working memory comes from the memory manager and goes back to it.
voidpf InflateAlloc(voidpf, uInt items, uInt itemSize) {
    return MM_Alloc(static_cast<size_t>(items) * itemSize);
}
void InflateFree(voidpf, voidpf block) { MM_Free(block); }
}  // namespace

CStream::CStream(int64_t capacity) {
    if (capacity > 0) {
        memory = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(capacity)));
        if (memory) size = capacity;
    }
}

CStream::~CStream() { ReleaseMemory(); }

void CStream::ReleaseMemory() {
    // A view's memory belongs to another stream and is not freed here. The flag is cleared so that
    // the next block is owned.
    if (!notOwned) MM_Free(memory);
    memory = nullptr;
    size = 0;
    notOwned = false;
}

void CStream::Attach(void* block, int64_t blockSize) {
    ReleaseMemory();
    memory = static_cast<uint8_t*>(block);
    size = block ? blockSize : 0;
    position = 0;
}

int64_t CStream::Seek(int64_t offset, int16_t origin) {
    // The position is not clamped here; Read, Write and the value readers check it before use.
    switch (origin) {
        case 0: position = offset; break;
        case 1: position += offset; break;
        case 2: position = size + offset; break;
        default: break;
    }
    return position;
}

// Makes the block at least `needed` bytes: max(2 x size, needed), new bytes zero. A view is copied
// into a block of the stream's own first, so the memory it shows is never written or freed.
bool CStream::Grow(int64_t needed) {
    if (needed <= size) return true;
    // Doubling is skipped when 2 x size would overflow. Example: size 100 needing 130 grows to
    // 200, and needing 500 grows to 500.
    int64_t target = size > std::numeric_limits<int64_t>::max() / 2 ? needed : std::max(2 * size, needed);
    uint8_t* block;
    // A view or an empty stream gets a fresh block with the old bytes copied in, never a realloc
    // of memory it does not own.
    if (notOwned || !memory) {
        block = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(target)));
        if (!block) return false;
        if (memory && size > 0) std::memcpy(block, memory, static_cast<size_t>(size));
        notOwned = false;
    } else {
        block = static_cast<uint8_t*>(MM_Realloc(memory, static_cast<size_t>(target)));
        if (!block) return false;
        // A block that never shrinks may hold old bytes past the size.
        std::memset(block + size, 0, static_cast<size_t>(target - size));
    }
    memory = block;
    size = target;
    return true;
}

int64_t CStream::Read(void* destination, int64_t n) {
    if (!destination || position < 0 || position >= size) return 0;
    // Example: size 10, position 8 and n 5 copy 2 bytes and leave the position at 10.
    if (n > size - position) n = size - position;
    if (n <= 0) return 0;
    std::memcpy(destination, memory + position, static_cast<size_t>(n));
    position += n;
    return n;
}

int64_t CStream::Write(const void* source, int64_t n) {
    // Rejects counts outside 1 to 2^31 - 1, negative positions, and ends past the int64 range, all
    // before anything grows.
    if (n <= 0 || n >= kMaxWrite || !source || position < 0 || position > std::numeric_limits<int64_t>::max() - n)
        return 0;
    // Bytes of this very block (a stream appended to itself) are found again after it grows.
    const auto* from = static_cast<const uint8_t*>(source);
    // A source inside this block would dangle once Grow moves it, so its offset is kept and
    // rebased. memmove allows the ranges to overlap. Example: a 6-byte block at position 4,
    // writing 4 bytes from memory, grows to 12 bytes and copies from the new block's start.
    const bool own = memory && from >= memory && from < memory + size;
    const int64_t at = own ? from - memory : 0;
    if (position + n > size && !Grow(position + n)) return 0;
    if (own) from = memory + at;
    std::memmove(memory + position, from, static_cast<size_t>(n));
    position += n;
    return n;
}

template <typename T>
T CStream::ReadValue() {
    T v{};
    if (position < 0 || position >= size || size - position < static_cast<int64_t>(sizeof(T))) return v;
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, memory + position, sizeof(T));
    uint64_t bits = 0;
    // Bytes are assembled least significant first, whatever the host's byte order; 4-byte types
    // take the low 32 bits.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    if constexpr (sizeof(T) == 4) {
        const uint32_t low = static_cast<uint32_t>(bits);
        std::memcpy(&v, &low, sizeof v);
    } else {
        std::memcpy(&v, &bits, sizeof v);
    }
    position += sizeof(T);
    return v;
}

template <typename T>
void CStream::WriteValue(T v) {
    // The guard uses 8, the widest value, so position + sizeof(T) cannot overflow.
    if (position < 0 || position > std::numeric_limits<int64_t>::max() - 8) return;
    if (position + static_cast<int64_t>(sizeof(T)) > size && !Grow(position + sizeof(T))) return;
    uint64_t bits = 0;
    if constexpr (sizeof(T) == 4) {
        uint32_t low;
        std::memcpy(&low, &v, sizeof low);
        bits = low;
    } else {
        std::memcpy(&bits, &v, sizeof bits);
    }
    for (size_t i = 0; i < sizeof(T); ++i) memory[position + static_cast<int64_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    position += sizeof(T);
}

int32_t CStream::ReadInt32() { return ReadValue<int32_t>(); }
int64_t CStream::ReadInt64() { return ReadValue<int64_t>(); }
double CStream::ReadDouble() { return ReadValue<double>(); }
void CStream::WriteInt32(int32_t v) { WriteValue(v); }
void CStream::WriteInt64(int64_t v) { WriteValue(v); }
void CStream::WriteDouble(double v) { WriteValue(v); }

char* CStream::ReadString() {
    uint8_t word[4] = {};
    Read(word, 4);
    // A short read leaves the missing bytes zero, and the length bytes are consumed even when null
    // is returned.
    const int64_t length = static_cast<int32_t>(word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24);
    if (length <= 0) return nullptr;
    // A length beyond the bytes left is not a text this stream holds.
    if (position < 0 || position >= size || length > size - position) return nullptr;
    char* text = static_cast<char*>(MM_Alloc(static_cast<size_t>(length) + 1));
    if (!text) return nullptr;
    Read(text, length);
    return text;
}

void CStream::WriteString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= static_cast<size_t>(kMaxWrite)) return;
    WriteInt32(static_cast<int32_t>(length));
    if (length) Write(text, static_cast<int64_t>(length));
}

char* CStream::ToHexString() {
    if (position <= 0) return nullptr;
    const int64_t n = position < size ? position : size;   // never past the block
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(MM_Alloc(static_cast<size_t>(2 * n) + 1));
    if (!text) return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = kDigits[memory[i] >> 4];
        text[2 * i + 1] = kDigits[memory[i] & 15];
    }
    text[2 * n] = '\0';
    return text;
}

void CStream::FromHexString(const char* text) {
    if (!text || !*text) return;
    // Two passes walk the same aligned pairs: the first counts valid pairs to size the block, and
    // the second fills it. Example: "1G2A7" skips "1G", makes the byte 0x2A, and ignores the odd
    // last digit.
    int64_t pairs = 0;
    const char* p = text;
    for (; p[0] && p[1]; p += 2)
        if (HexValue(p[0]) >= 0 && HexValue(p[1]) >= 0) ++pairs;
    uint8_t* block = pairs ? static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(pairs))) : nullptr;
    if (pairs && !block) return;
    int64_t k = 0;
    for (p = text; p[0] && p[1]; p += 2) {
        const int hi = HexValue(p[0]), lo = HexValue(p[1]);
        if (hi >= 0 && lo >= 0) block[k++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // The old block is released only once the new one is ready; a text with no valid pair leaves
    // an empty stream.
    ReleaseMemory();
    memory = block;
    size = pairs;
    position = 0;
}

void CStream::CopyFrom(CStream* source, int64_t count, bool share) {
    if (!source || count < 0) return;
    // Count 0 writes the whole source at this stream's position, whatever the source's position
    // was.
    if (count == 0) {
        source->position = 0;
        Write(source->memory, source->size);
        source->position = source->size;
        return;
    }
    const int64_t left = source->position >= 0 && source->position < source->size ? source->size - source->position : 0;
    if (share) {
        // A view never reaches past the source's block.
        if (count > left) count = left;
        ReleaseMemory();
        // The view points into the source's block, so the source must keep that block unmoved and
        // unfreed while the view is used. The position equals count, as if the bytes had been
        // written.
        notOwned = true;
        memory = count ? source->memory + source->position : nullptr;
        size = count;
        position = count;
        source->position += count;
        return;
    }
    const int64_t n = count < left ? count : left;
    if (n > 0) Write(source->memory + source->position, n);
    source->position += n;
}

void CStream::LoadFile(const char* name, int64_t skip) {
    ReleaseMemory();
    size_t length = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &length);
    if (!bytes) return;
    if (skip < 0) skip = 0;
    // A skip at or past the file's length leaves the stream empty; the loaded bytes are freed
    // either way.
    if (static_cast<uint64_t>(skip) < length) {
        const size_t n = length - static_cast<size_t>(skip);
        memory = static_cast<uint8_t*>(MM_Alloc(n));
        if (memory) {
            std::memcpy(memory, bytes + skip, n);
            size = static_cast<int64_t>(n);
        }
    }
    MM_Free(bytes);
}

void Scramble_BuildPermutation(int32_t key, uint8_t perm[256]) {
    for (int i = 0; i < 256; ++i) perm[i] = static_cast<uint8_t>(i);
    const uint32_t k = static_cast<uint32_t>(key);
    unsigned at = k & 0xFF;
    // The step is odd and so coprime with 256, which makes the swap position cycle through all 256
    // entries. Example: key 0x0105 starts at entry 5 with step 3, swapping 5 and 6, then 8 and 9.
    const unsigned step = 2 * ((k >> 8) & 0x7F) + 1;
    for (int i = 0; i < 4096; ++i) {
        const uint8_t t = perm[at];
        perm[at] = perm[(at + 1) & 0xFF];
        perm[(at + 1) & 0xFF] = t;
        at = (at + step) & 0xFF;
    }
}

void Scramble_SetKey(int32_t key) { g_scrambleKey = key; }
int32_t Scramble_GetKey() { return g_scrambleKey; }

void CStream::Unscramble(int32_t key, int64_t start, int64_t count) {
    if (!memory || start < 0 || start >= size) return;
    // A start outside the block does nothing, and a count past the end is cut to the block's end.
    if (count <= 0 || count > size - start) count = size - start;
    uint8_t perm[256], inverse[256];
    Scramble_BuildPermutation(key, perm);
    for (int i = 0; i < 256; ++i) inverse[perm[i]] = static_cast<uint8_t>(i);
    for (int64_t i = start; i < start + count; ++i) memory[i] = inverse[memory[i]];
}

CStream* CStream::ZDecompressStream() {
    int64_t n = ReadInt32();
    const int64_t left = position >= 0 && position < size ? size - position : 0;
    // A stored length of 0 means the rest of the stream; a length beyond it is cut to it.
    if (n <= 0 || n > left) n = left;
    // The compressed bytes are viewed in place rather than copied; notOwned keeps the view's
    // destructor from freeing them.
    CStream view;
    view.notOwned = true;
    view.memory = n ? memory + position : nullptr;
    view.size = n;
    // The position moves past the compressed bytes whether or not inflation succeeds.
    position += n;
    if (dbg_csol) dbg_csol->Output("ZDecompressStream %d\n", static_cast<int>(n));
    auto* out = new CStream(0);
    if (CStream_InflateStream(&view, out) != 0) {
        delete out;
        return nullptr;
    }
    if (dbg_csol) dbg_csol->Output("Done ZDecompressStream\n");
    out->position = 0;
    return out;
}

int CStream_InflateStream(CStream* source, CStream* destination) {
    z_stream strm{};
    strm.zalloc = InflateAlloc;
    strm.zfree = InflateFree;
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret;
    uint8_t in[kChunk];
    uint8_t out[kChunk];
    uint64_t total = 0;
    do {
        const int64_t got = source->Read(in, kChunk);
        // Running out of source before the zlib stream ends leaves the loop, and the result is
        // then a data error.
        if (got <= 0) break;
        strm.avail_in = static_cast<uInt>(got);
        strm.next_in = in;
        // A completely filled output buffer may mean more output is pending for this input, so
        // inflate runs again until the buffer is not filled.
        do {
            strm.avail_out = kChunk;
            strm.next_out = out;
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            // Z_BUF_ERROR is not fatal; it only means no progress on this call.
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                inflateEnd(&strm);
                return ret;
            }
            const int64_t have = static_cast<int64_t>(kChunk - strm.avail_out);
            total += static_cast<uint64_t>(have);
            // The total is checked before the chunk is written, so the destination never receives
            // bytes beyond the limit.
            if (total > g_inflateLimit) {
                if (dbg_csol) dbg_csol->Output("Inflation stopped beyond %llu bytes\n", static_cast<unsigned long long>(g_inflateLimit));
                inflateEnd(&strm);
                return Z_MEM_ERROR;
            }
            if (have > 0 && destination->Write(out, have) != have) {
                inflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
    } while (ret != Z_STREAM_END);
    inflateEnd(&strm);
    return ret == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

void CStream_Delete(CStream* stream) { delete stream; }

void CStream_SetInflateLimit(uint64_t bytes) { g_inflateLimit = bytes; }
uint64_t CStream_GetInflateLimit() { return g_inflateLimit; }

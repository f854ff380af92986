#pragma once
// A growable block of memory with a read/write position, for binary data built or parsed in memory.
// Numbers are little-endian; texts are a 32-bit length and their bytes. `size` is the block's size,
// not the bytes written: code that needs the written length uses the position.
#include <cstddef>
#include <cstdint>

class CStream {
public:
    // A zero-filled block of `capacity` bytes (none for 0), position 0.
    explicit CStream(int64_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Takes a memory-manager block as its memory (the stream frees it), position 0.
    void Attach(void* block, int64_t blockSize);

    uint8_t* GetBuffer() const { return memory; }
    int64_t GetSize() const { return size; }
    int64_t GetPosition() const { return position; }
    void SetPosition(int64_t p) { position = p; }
    // Origin 0 sets, 1 adds to the position, 2 sets size + offset; other origins leave it.
    int64_t Seek(int64_t offset, int16_t origin);

    // Bytes copied out from the position (cut at the block's end); 0 for a null destination.
    int64_t Read(void* destination, int64_t n);
    int64_t ReadBlock(void* destination, int64_t n) { return Read(destination, n); }
    // Bytes written at the position, growing the block to max(2 x size, position + n); 0 for
    // n = 0, n >= 2^31, a null source or a block that cannot grow.
    int64_t Write(const void* source, int64_t n);

    // Fewer bytes left than the value's width give 0 and leave the position.
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    void WriteInt32(int32_t v);
    void WriteInt64(int64_t v);
    void WriteDouble(double v);

    // A new memory-manager text, or null for length 0 and for a length beyond the bytes left
    // (refused before anything is allocated). The caller frees it.
    char* ReadString();
    void WriteString(const char* text);

    // Upper-case hex of the bytes before the position; null at position 0. The caller frees it.
    char* ToHexString();
    // The block becomes the bytes of the text's pairs of hex digits, in order (other pairs are
    // skipped), position 0. An empty text does nothing.
    void FromHexString(const char* text);

    // Count 0: appends the whole source (its position ends at its size). With share: becomes a view
    // of `count` bytes of the source at its position. Else appends up to `count` bytes from the
    // source's position. The source's position moves past what was taken.
    void CopyFrom(CStream* source, int64_t count, bool share);
    // The file, from the save area when it is there, else from the game's folder, from byte `skip`
    // on; empty when neither has it. The position stays.
    void LoadFile(const char* name, int64_t skip);
    // Undoes the byte permutation of `key` over `count` bytes from `start` (count <= 0: to the end).
    void Unscramble(int32_t key, int64_t start, int64_t count);
    // Reads a 32-bit length and inflates that many bytes (length 0: the rest of the stream) into a
    // new stream at position 0; null when inflation fails.
    CStream* ZDecompressStream();

    bool notOwned = false;
    int64_t size = 0;
    int64_t position = 0;
    uint8_t* memory = nullptr;

private:
    bool Grow(int64_t needed);
    void ReleaseMemory();
    template <typename T> T ReadValue();
    template <typename T> void WriteValue(T v);
};

// Inflates the zlib stream read from source (16 KiB at a time) onto destination: 0 at the end of the
// zlib stream, a zlib error code (a dictionary request is a data error), -1 when destination cannot
// take a chunk, or the memory error when the output passes the inflation limit.
int CStream_InflateStream(CStream* source, CStream* destination);
void CStream_Delete(CStream* stream);

// The most bytes one inflation may produce (256 MiB unless set).
void CStream_SetInflateLimit(uint64_t bytes);
uint64_t CStream_GetInflateLimit();

// The scrambling permutation of a key: starting from the identity, 4,096 swaps of neighbouring
// entries, the first at entry key & 0xFF, each next one an odd step of 2 x ((key >> 8) & 0x7F) + 1
// further on (modulo 256). Scrambling replaces byte b by perm[b]; Unscramble applies the inverse.
void Scramble_BuildPermutation(int32_t key, uint8_t perm[256]);
// The key the runner unscrambles stored texts with (a setting; 0 unless set), shared with the data
// builder that scrambles them.
void Scramble_SetKey(int32_t key);
int32_t Scramble_GetKey();

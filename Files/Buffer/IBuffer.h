#pragma once
// Byte buffers: a block of bytes with a type, an alignment, a size, a read/write position and a
// high-water mark of valid bytes. Values cross the interface as script values through typed items.
//
// Sizes, positions and counts are computed in 64 bits; a buffer never grows past
// Buffer_MaxSize(alignment) bytes: beyond it the operation answers its failure result.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

// Buffer types.
enum : int { BUFFER_FIXED = 0, BUFFER_GROW = 1, BUFFER_WRAP = 2, BUFFER_FAST = 3, BUFFER_VBUFFER = 4, BUFFER_NETWORK = 5 };
// Data types of typed items.
enum : int {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};
// Seek bases.
enum : int { BUFFER_SEEK_START = 0, BUFFER_SEEK_RELATIVE = 1, BUFFER_SEEK_END = 2 };

// Bytes of an item of the data type (0 for strings, texts and types a buffer does not know).
int Buffer_SizeOfType(int dataType);
// The largest size a buffer of the alignment reaches.
inline int64_t Buffer_MaxSize(int alignment) { return INT32_MAX - static_cast<int64_t>(alignment); }

class IBuffer {
public:
    IBuffer();                                             // empty grow buffer, alignment 1
    IBuffer(int size, int type, int alignment);            // owns size zeroed bytes
    IBuffer(void* memory, int size, int type, int alignment, bool ownsMemory);   // over caller memory
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes the value as an item of the data type at the aligned position: 0, -1 for a data type or
    // text it cannot write, -2 when the item does not fit (a grow buffer doubles its size instead, a
    // wrap buffer continues at byte 0).
    virtual int Write(int dataType, const RValue* value);
    // Reads the next item into out: 0, or -1 with out the number -3 when it would pass the end.
    virtual int Read(int dataType, RValue* out);
    virtual int Seek(int base, int offset);
    // Reads or writes one item at the offset without alignment and without moving the position.
    virtual void Peek(int offset, int dataType, RValue* out);
    virtual void Poke(int offset, int dataType, const RValue* value);
    // The range (size -1: to the end) as the name's file in the save area.
    virtual bool Save(const char* name, int offset, int size);
    // count bytes of the file (-1: all) from sourceOffset into the buffer at destinationOffset; the
    // save area is read first, then the game's folder; never the network.
    virtual bool Load(const char* name, int sourceOffset, int count, int destinationOffset);
    virtual void Base64Encode(RValue* out, int offset, int size);
    virtual bool Base64Decode(const char* text, int destinationOffset, int count);
    // Lower-case hexadecimal digests of the range; a wrap buffer runs over the asked size, wrapping.
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    virtual void Resize(int newSize);
    virtual void Copy(int sourceOffset, int size, IBuffer* destination, int destinationOffset);
    // Repeats the value over the range; valueLength above 0 cuts the value and sets the slot width,
    // otherwise values start at multiples of the alignment. With zeroPadding the bytes between
    // values (and a tail too short for one) become zero.
    virtual void Fill(int offset, int size, int dataType, const RValue* value, int valueLength, bool zeroPadding);
    // zlib stream of the range in a new block of the caller (null for an empty range or a failure).
    virtual unsigned char* Compress(int offset, int size, int* compressedLength);
    // Inflates the first usedSize bytes into a new block of the caller; null on failure.
    virtual unsigned char* Decompress(int* decompressedLength);

    // Raw bytes at the position, without alignment; answer the bytes moved.
    int64_t WriteBytes(const void* source, int elementSize, int count);
    int64_t ReadBytes(void* destination, int elementSize, int count);
    // The range of offset and size (size < 0: to the end), clamped to the buffer; false when empty.
    bool Range(int offset, int size, int64_t* from, int64_t* length) const;
    // A copy of that range in a new block; null when empty.
    unsigned char* ExtractRange(int offset, int size, int* length);
    // Copies count bytes (-1: all) of the block from sourceOffset to destinationOffset.
    bool WriteBlock(const unsigned char* block, int length, int sourceOffset, int count, int destinationOffset);

    int WriteString(const char* text);   // a null text is written as the one-byte text "\x04"
    char* ReadString();                  // a new copy of the next string item, or null
    int WriteS32(int32_t n);
    int WriteU32(uint32_t n);
    int WriteU64(uint32_t low, uint32_t high);
    int WriteU64_VM(uint32_t low, uint32_t high) { return WriteU64(low, high); }
    int32_t ReadS32();

    unsigned char* rawBlock = nullptr;
    int rawSize = 0;
    unsigned char* data = nullptr;
    int size = 0;
    int alignment = 1;
    int type = BUFFER_GROW;
    int position = 0;
    int usedSize = 0;
    int wrapPhase = 0;
    int userCount = 0;
    RValue scratch = RValue_MakeUndefined();
    bool ownsMemory = true;

protected:
    void AlignPosition();
    // Writes or reads n bytes at the position, continuing at byte 0 of a wrap buffer.
    void PutAtPosition(const unsigned char* bytes, int64_t n);
    void GetAtPosition(unsigned char* bytes, int64_t n);
    // Writes n bytes (or zeros for null) at the in-range offset of a wrap buffer, continuing at 0.
    void PutWrapped(int64_t offset, const unsigned char* bytes, int64_t n);
    void RaiseUsed(int64_t end);
    bool IsWrap() const { return type == BUFFER_WRAP && size > 0; }
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Byte streams: u8 only, no alignment, no used-size bookkeeping.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    int Write(int dataType, const RValue* value) override;
    int Read(int dataType, RValue* out) override;
    void Peek(int offset, int dataType, RValue* out) override;
    void Poke(int offset, int dataType, const RValue* value) override;
};

// The one copy routine between a block and a buffer: the end offset in the destination, or -1.
// With grow, the destination is resized to exactly what the copy needs; either side may wrap.
int64_t Buffer_CopyFromMemory(IBuffer* destination, const unsigned char* source, int64_t sourceLength,
                              int64_t sourceOffset, int64_t count, int64_t destinationOffset, bool grow,
                              bool destinationWraps, bool sourceWraps);
// The mirror into a plain block, without growth.
int64_t Buffer_CopyToMemory(unsigned char* destination, int64_t destinationLength, const unsigned char* source,
                            int64_t sourceLength, int64_t sourceOffset, int64_t count, int64_t destinationOffset,
                            bool destinationWraps, bool sourceWraps);

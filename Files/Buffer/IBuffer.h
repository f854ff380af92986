#pragma once
// Byte buffers: a block of bytes with a type, an alignment, a size, a read/write position and a
// high-water mark of valid bytes. Values cross the interface as script values through typed items.
//
// This form carries what the engine core needs: fixed and grow buffers (wrap and vertex buffers behave
// as fixed here), the typed items u32, s32, f32, f64, string and u64, seeking, and the small helpers
// the stored form of values uses.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

// Buffer types.
enum : int { BUFFER_FIXED = 0, BUFFER_GROW = 1, BUFFER_WRAP = 2, BUFFER_FAST = 3, BUFFER_VBUFFER = 4 };
// Data types of typed items.
enum : int { BUFFER_U32 = 5, BUFFER_S32 = 6, BUFFER_F32 = 8, BUFFER_F64 = 9, BUFFER_STRING = 11, BUFFER_U64 = 12 };
// Seek bases.
enum : int { BUFFER_SEEK_START = 0, BUFFER_SEEK_RELATIVE = 1, BUFFER_SEEK_END = 2 };

// Bytes of an item of the data type (0 for strings and for types this buffer does not know).
int Buffer_SizeOfType(int dataType);

class IBuffer {
public:
    IBuffer();                                             // empty grow buffer, alignment 1
    IBuffer(int size, int type, int alignment);            // owns size zeroed bytes
    IBuffer(void* memory, int size, int type, int alignment, bool ownsMemory);   // over caller memory
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes the value as an item of the data type at the aligned position: 0, -1 for a data type or
    // text it cannot write, -2 when the item does not fit (a grow buffer doubles its size instead).
    virtual int Write(int dataType, const RValue* value);
    // Reads the next item into out: 0, or -1 with out the number -3 when it would pass the end.
    virtual int Read(int dataType, RValue* out);
    virtual int Seek(int base, int offset);
    virtual void Resize(int newSize);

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

private:
    void AlignPosition();
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

#include "Buffer/IBuffer.h"

#include <cstring>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

// The smallest power of two not below the low nine bits of the request.
int AlignmentOf(int requested) {
    int low = requested & 0x1FF;
    int a = 1;
    while (a < low) a <<= 1;
    return a;
}

unsigned char* AlignUp(unsigned char* p, int alignment) {
    auto a = static_cast<uintptr_t>(alignment);
    return reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

void PutLE(unsigned char* at, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

uint64_t GetLE(const unsigned char* at, int bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    return bits;
}

void SetOut(RValue* out, const RValue& v) {
    RValue_Free(out);
    *out = v;
}

}  // namespace

int Buffer_SizeOfType(int dataType) {
    switch (dataType) {
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32: return 4;
    case BUFFER_F64:
    case BUFFER_U64: return 8;
    default: return 0;
    }
}

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int size_, int type_, int alignment_) {
    if (size_ < 0) size_ = 0;
    alignment = AlignmentOf(alignment_);
    type = type_;
    rawSize = size_ + alignment;
    rawBlock = static_cast<unsigned char*>(MM_Alloc(static_cast<size_t>(rawSize)));
    data = AlignUp(rawBlock, alignment);
    size = usedSize = size_;
    ownsMemory = true;
}

IBuffer::IBuffer(void* memory, int size_, int type_, int alignment_, bool owns) {
    alignment = AlignmentOf(alignment_);
    type = type_;
    rawBlock = data = static_cast<unsigned char*>(memory);
    rawSize = size = usedSize = size_ < 0 ? 0 : size_;
    ownsMemory = owns;
}

IBuffer::~IBuffer() {
    RValue_Free(&scratch);
    if (ownsMemory) MM_Free(rawBlock);
}

void IBuffer::AlignPosition() {
    int64_t p = static_cast<int64_t>(wrapPhase) + position;
    p = (p + alignment - 1) & ~static_cast<int64_t>(alignment - 1);
    p -= wrapPhase;
    position = p > INT32_MAX ? INT32_MAX : static_cast<int>(p);
}

void IBuffer::Resize(int newSize) {
    if (newSize < 0) newSize = 0;
    auto* raw = static_cast<unsigned char*>(MM_Alloc(static_cast<size_t>(newSize) + static_cast<size_t>(alignment)));
    unsigned char* aligned = AlignUp(raw, alignment);
    if (data) std::memcpy(aligned, data, static_cast<size_t>(size < newSize ? size : newSize));
    if (ownsMemory) MM_Free(rawBlock);
    rawBlock = raw;
    rawSize = newSize + alignment;
    data = aligned;
    ownsMemory = true;
    size = newSize;
    if (position >= newSize) {
        position = 0;
        wrapPhase = 0;
    }
    int used = usedSize > position ? usedSize : position;
    usedSize = used < newSize ? used : newSize;
}

int IBuffer::Write(int dataType, const RValue* value) {
    AlignPosition();
    if (position >= size && type != BUFFER_GROW) return -2;

    unsigned char item[8];
    const unsigned char* bytes = item;
    int64_t length;
    ZKStringArg text;
    switch (dataType) {
    case BUFFER_U32: PutLE(item, ZKGetUint32(value, 0), 4); length = 4; break;
    case BUFFER_S32: PutLE(item, static_cast<uint32_t>(ZKGetInt32(value, 0)), 4); length = 4; break;
    case BUFFER_F32: {
        float f = ZKGetFloat(value, 0);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLE(item, bits, 4);
        length = 4;
        break;
    }
    case BUFFER_F64: {
        double d = ZKGetReal(value, 0);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutLE(item, bits, 8);
        length = 8;
        break;
    }
    case BUFFER_U64: PutLE(item, static_cast<uint64_t>(ZKGetInt64(value, 0)), 8); length = 8; break;
    case BUFFER_STRING:
        text = ZKGetString(value, 0);
        if (!text) return -1;
        bytes = reinterpret_cast<const unsigned char*>(text.c_str());
        length = static_cast<int64_t>(std::strlen(text.c_str())) + 1;
        break;
    default:
        return -1;
    }

    int64_t end = static_cast<int64_t>(position) + length;
    if (end > size) {
        if (type != BUFFER_GROW) return -2;
        int64_t grown = size > 0 ? size : end;
        while (grown < end) grown *= 2;
        if (grown > INT32_MAX) return -2;
        Resize(static_cast<int>(grown));
    }
    std::memcpy(data + position, bytes, static_cast<size_t>(length));
    position = static_cast<int>(end);
    int used = usedSize > position ? usedSize : position;
    usedSize = used < size ? used : size;
    return 0;
}

int IBuffer::Read(int dataType, RValue* out) {
    SetOut(out, RValue_MakeReal(0));
    AlignPosition();
    if (position >= size) {
        out->val = -3;
        return -1;
    }
    if (dataType == BUFFER_STRING) {
        size_t n = position < usedSize ? ZKStrNLen(reinterpret_cast<const char*>(data + position),
                                                   static_cast<size_t>(usedSize - position))
                                       : 0;
        auto* rec = static_cast<RefString*>(MM_Alloc(sizeof(RefString)));
        RefString_Reserve(rec, static_cast<int32_t>(n));
        std::memcpy(rec->m_Thing, data + position, n);
        rec->m_Thing[n] = '\0';
        out->kind = VALUE_STRING;
        out->pRefString = rec;
        int64_t next = static_cast<int64_t>(position) + static_cast<int64_t>(n) + 1;
        position = next > INT32_MAX ? INT32_MAX : static_cast<int>(next);
        return 0;
    }
    int n = Buffer_SizeOfType(dataType);
    if (n == 0 || static_cast<int64_t>(position) + n > size) {
        out->val = -3;
        return -1;
    }
    uint64_t bits = GetLE(data + position, n);
    position += n;
    switch (dataType) {
    case BUFFER_U32: *out = RValue_MakeInt64(static_cast<int64_t>(bits)); break;
    case BUFFER_S32: *out = RValue_MakeInt32(static_cast<int32_t>(static_cast<uint32_t>(bits))); break;
    case BUFFER_F32: {
        auto b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        *out = RValue_MakeReal(f);
        break;
    }
    case BUFFER_F64: {
        double d;
        std::memcpy(&d, &bits, 8);
        *out = RValue_MakeReal(d);
        break;
    }
    default: *out = RValue_MakeInt64(static_cast<int64_t>(bits)); break;
    }
    return 0;
}

int IBuffer::Seek(int base, int offset) {
    switch (base) {
    case BUFFER_SEEK_START:
        position = offset > 0 ? offset : 0;
        wrapPhase = 0;
        break;
    case BUFFER_SEEK_RELATIVE: {
        int64_t p = static_cast<int64_t>(position) + offset;
        position = p < 0 ? 0 : p > INT32_MAX ? INT32_MAX : static_cast<int>(p);
        break;
    }
    case BUFFER_SEEK_END: {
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

int IBuffer::WriteString(const char* text) {
    RValue_SetString(&scratch, text ? text : "\x04");
    int result = Write(BUFFER_STRING, &scratch);
    RValue_Clear(&scratch);
    return result;
}

char* IBuffer::ReadString() {
    Read(BUFFER_STRING, &scratch);
    char* copy = RValue_Kind(&scratch) == VALUE_STRING ? ZKStrDup(RValue_GetCString(&scratch)) : nullptr;
    RValue_Clear(&scratch);
    return copy;
}

int IBuffer::WriteS32(int32_t n) {
    RValue_Clear(&scratch);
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
    scratch = RValue_MakeInt64(static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low));
    return Write(BUFFER_U64, &scratch);
}

int32_t IBuffer::ReadS32() {
    Read(BUFFER_S32, &scratch);
    int32_t n = ZKGetInt32(&scratch, 0);
    RValue_Clear(&scratch);
    return n;
}

#pragma once
// Fixed-order records of typed items (saved games): the writes and a reader that stops at the first
// missing item, so a short record is seen as such rather than read as zeros.
#include "Buffer/IBuffer.h"
#include "Code/Code_ArgGetters.h"

inline void Buffer_PutItem(IBuffer* b, int type, double v) {
    RValue value = RValue_MakeReal(v);
    b->Write(type, &value);
}
inline void Buffer_PutInt(IBuffer* b, int32_t v) { Buffer_PutItem(b, BUFFER_S32, v); }
inline void Buffer_PutBool(IBuffer* b, bool v) { Buffer_PutItem(b, BUFFER_S32, v ? 1 : 0); }
inline void Buffer_PutFloat(IBuffer* b, float v) { Buffer_PutItem(b, BUFFER_F32, v); }

// Reads the items in order; once one is missing every later read gives 0 and ok stays false.
class BufferItemReader {
public:
    explicit BufferItemReader(IBuffer* buffer) : m_buffer(buffer) {}
    bool ok = true;

    int32_t Int() {
        double d = Next(BUFFER_S32);
        return !(d == d) ? 0 : d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(d);
    }
    uint32_t Unsigned() { return static_cast<uint32_t>(static_cast<int64_t>(Next(BUFFER_U32))); }
    float Float() { return static_cast<float>(Next(BUFFER_F32)); }
    bool Bool() { return Next(BUFFER_S32) > 0.5; }
    // The bytes not yet read.
    int64_t Left() const {
        int64_t left = static_cast<int64_t>(m_buffer->usedSize) - m_buffer->position;
        return left > 0 ? left : 0;
    }
    // A count read from the record: refused (ok false, 0) when negative or when even items of
    // minItemBytes each could not fill it from the bytes left.
    int32_t Count(int minItemBytes) {
        int32_t n = Int();
        if (!ok) return 0;
        if (n < 0 || (minItemBytes > 0 && static_cast<int64_t>(n) * minItemBytes > Left())) {
            ok = false;
            return 0;
        }
        return n;
    }

private:
    double Next(int type) {
        if (!ok) return 0;
        RValue v = RValue_MakeUndefined();
        if (m_buffer->Read(type, &v) != 0) ok = false;
        double d = ok ? ZKGetReal(&v, 0) : 0;
        RValue_Free(&v);
        return d;
    }
    IBuffer* m_buffer;
};

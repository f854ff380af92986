#pragma once
// The debugger link's byte stream: little-endian numbers and length-prefixed texts, written into a
// growable block and read from a received packet without ever passing its end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

constexpr uint32_t kDebugMagic = 0xBE11C0DEu;

// Writes into a block of the memory manager that it grows by doubling. The block may be lent (a
// connection's reply buffer): Bind takes it and Release hands back the possibly moved block.
class DebugWriter {
public:
    DebugWriter() = default;
    ~DebugWriter() {
        if (m_owned) MemoryManager::Free(m_data);
    }
    DebugWriter(const DebugWriter&) = delete;
    DebugWriter& operator=(const DebugWriter&) = delete;

    void Bind(uint8_t* data, int capacity) {
        if (m_owned) MemoryManager::Free(m_data);
        m_data = data;
        m_capacity = capacity;
        m_owned = false;
        m_pos = 0;
    }
    void Release(uint8_t** data, int* capacity) {
        *data = m_data;
        *capacity = m_capacity;
        m_data = nullptr;
        m_capacity = 0;
        m_pos = 0;
    }

    void Bytes(const void* bytes, size_t n) {
        if (n == 0) return;
        Reserve(n);
        std::memcpy(m_data + m_pos, bytes, n);
        m_pos += static_cast<int>(n);
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void S32(int32_t v) { Bytes(&v, 4); }
    void U64(uint64_t v) { Bytes(&v, 8); }
    void F32(float v) { Bytes(&v, 4); }
    void F64(double v) { Bytes(&v, 8); }
    // u32 byte count with the zero, the text and its zero; a missing text is "<null>".
    void Text(const char* text) {
        if (!text) text = "<null>";
        const size_t n = std::strlen(text);
        U32(static_cast<uint32_t>(n + 1));
        Bytes(text, n);
        U8(0);
    }
    void Zeros(size_t n) {
        Reserve(n);
        std::memset(m_data + m_pos, 0, n);
        m_pos += static_cast<int>(n);
    }
    // A u32 0 whose place is filled later with PatchU32.
    int Placeholder() {
        const int at = m_pos;
        U32(0);
        return at;
    }
    void PatchU32(int at, uint32_t v) { std::memcpy(m_data + at, &v, 4); }

    int Position() const { return m_pos; }
    const uint8_t* Data() const { return m_data; }
    int Capacity() const { return m_capacity; }
    void Rewind() { m_pos = 0; }

private:
    void Reserve(size_t n) {
        const size_t need = static_cast<size_t>(m_pos) + n;
        if (need <= static_cast<size_t>(m_capacity)) return;
        size_t cap = m_capacity > 0 ? static_cast<size_t>(m_capacity) : 256;
        while (cap < need) cap *= 2;
        m_data = static_cast<uint8_t*>(MemoryManager::Realloc(m_data, cap, __FILE__, __LINE__));
        m_capacity = static_cast<int>(cap);
    }
    uint8_t* m_data = nullptr;
    int m_capacity = 0;
    int m_pos = 0;
    bool m_owned = true;
};

// Reads a request. A read that would pass the end takes nothing and gives -3 in the item's type,
// as a read past the end of a fixed buffer does; Short() tells that it happened.
class DebugReader {
public:
    DebugReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint32_t U32() { return Take<uint32_t>(); }
    int32_t S32() { return Take<int32_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    double F64() { return Take<double>(); }
    // A request text: u32 L and L bytes, copied into a new zero-terminated block of the memory
    // manager. L is bounded by the bytes left; a text that runs past the end is cut there.
    char* Text() {
        uint32_t n = U32();
        if (m_short) n = 0;
        const size_t left = m_size - m_pos;
        if (n > left) {
            n = static_cast<uint32_t>(left);
            m_short = true;
        }
        auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, true));
        std::memcpy(text, m_data + m_pos, n);
        m_pos += n;
        return text;
    }
    // Bytes of a block of n announced bytes: null (and Short) when fewer are left.
    const uint8_t* Block(uint32_t n) {
        if (n > m_size - m_pos) {
            m_pos = m_size;
            m_short = true;
            return nullptr;
        }
        const uint8_t* at = m_data + m_pos;
        m_pos += n;
        return at;
    }
    size_t Left() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }
    bool Short() const { return m_short; }

private:
    template <typename T>
    T Take() {
        if (sizeof(T) > m_size - m_pos) {
            m_short = true;
            m_pos = m_size;
            return static_cast<T>(-3);
        }
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_short = false;
};

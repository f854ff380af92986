#pragma once
// Bounds-checked reads from the game data block. The block comes from outside the program, so every
// offset taken from it is checked before it is followed; a read that does not fit answers false or
// null instead of touching memory outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DataView {
    const uint8_t* base = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t bytes) const {
        return base != nullptr && offset <= size && bytes <= size - offset;
    }
    bool U16(size_t offset, uint16_t* out) const {
        if (!Has(offset, 2)) return false;
        *out = static_cast<uint16_t>(base[offset] | (base[offset + 1] << 8));
        return true;
    }
    bool U32(size_t offset, uint32_t* out) const {
        if (!Has(offset, 4)) return false;
        *out = static_cast<uint32_t>(base[offset]) | static_cast<uint32_t>(base[offset + 1]) << 8 |
               static_cast<uint32_t>(base[offset + 2]) << 16 | static_cast<uint32_t>(base[offset + 3]) << 24;
        return true;
    }
    bool S32(size_t offset, int32_t* out) const {
        uint32_t u;
        if (!U32(offset, &u)) return false;
        std::memcpy(out, &u, sizeof u);
        return true;
    }
    // The zero-terminated string a reference points at; null for reference 0 or a string that does
    // not end inside the block.
    const char* String(uint32_t ref) const {
        if (ref == 0 || !Has(ref, 1)) return nullptr;
        const void* end = std::memchr(base + ref, 0, size - ref);
        return end ? reinterpret_cast<const char*>(base + ref) : nullptr;
    }
    // Offset of a pointer inside the block (the pointer must lie inside it).
    size_t OffsetOf(const uint8_t* p) const { return static_cast<size_t>(p - base); }
    bool Contains(const void* p) const {
        auto* b = static_cast<const uint8_t*>(p);
        return base != nullptr && b >= base && b < base + size;
    }
};

#pragma once
// Builds small game data blocks for tests: little-endian words, strings with their length before the
// first character and a zero byte after, and offsets from the start of the block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"

class BlockBuilder {
public:
    BlockBuilder() { U32(0); U32(0); }  // a FORM-sized header, so no useful offset is 0

    uint32_t Here() const { return static_cast<uint32_t>(m_bytes.size()); }

    uint32_t U16(uint16_t v) {
        uint32_t at = Here();
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
        return at;
    }
    uint32_t U32(uint32_t v) {
        uint32_t at = Here();
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return at;
    }
    uint32_t S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    uint32_t Bytes(const std::vector<uint8_t>& b) {
        uint32_t at = Here();
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return at;
    }
    // Answers the offset of the first character.
    uint32_t String(const char* s) {
        U32(static_cast<uint32_t>(std::strlen(s)));
        uint32_t at = Here();
        m_bytes.insert(m_bytes.end(), s, s + std::strlen(s) + 1);
        return at;
    }
    void Patch(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }

    // The view stays valid until the builder changes again.
    DataView View() const { return DataView{m_bytes.data(), m_bytes.size()}; }
    const uint8_t* Base() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

/*
 * Computes the 32-bit MurmurHash3 (x86_32 variant) of a byte range. Each four-byte block is
 * scrambled and folded into the running hash, the 0–3 trailing bytes are scrambled once, then the
 * length is mixed in and FinalMix spreads every input bit across the result.
 */
#include "Platform/Hash.h"

namespace {
// r must lie in 1..31, since a shift by 32 is undefined; the calls here use 15 and 13.
inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t FinalMix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
}  // namespace

uint32_t MurmurHash3_x86_32(const void* data, size_t len, uint32_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;
    size_t blocks = len / 4;
    for (size_t i = 0; i < blocks; ++i) {
        const unsigned char* b = bytes + i * 4;
        // Blocks are read little-endian whatever the host order.
        uint32_t k = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5u + 0xe6546b64u;
    }
    const unsigned char* tail = bytes + blocks * 4;
    uint32_t k = 0;
    // For example, len 7 gives one block and a tail of 3, so case 3 falls through to case 1.
    switch (len & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        break;
    default: break;
    }
    // A trailing zero byte scrambles to k = 0 and leaves h unchanged, so only the length tells
    // "ab" apart from "ab\0".
    h ^= static_cast<uint32_t>(len);
    return FinalMix(h);
}

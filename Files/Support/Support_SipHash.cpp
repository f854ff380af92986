#include "Support/Support_SipHash.h"

#include <bit>
#include <cstring>

namespace {

// Eight bytes as a little-endian word.
inline uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

struct State {
    uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void Take(uint64_t m) {
        v3 ^= m;
        Round();
        Round();
        v0 ^= m;
    }
};

}  // namespace

uint64_t SipHash24(const void* data, size_t size, const SipKey& key) {
    const auto* p = static_cast<const unsigned char*>(data);
    State s{key.k0 ^ 0x736f6d6570736575u, key.k1 ^ 0x646f72616e646f6du, key.k0 ^ 0x6c7967656e657261u,
            key.k1 ^ 0x7465646279746573u};
    const size_t whole = size & ~size_t{7};
    for (size_t i = 0; i < whole; i += 8) s.Take(Load64(p + i));
    // The last block: the bytes left, and the length's low byte on top.
    unsigned char last[8] = {};
    std::memcpy(last, p + whole, size - whole);
    last[7] = static_cast<unsigned char>(size);
    s.Take(Load64(last));
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i) s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

/*
 * Hashes bytes with SipHash-2-4 through libsodium's crypto_shorthash. It turns the two 64-bit key
 * words into its 16 key bytes and its 8 output bytes back into a word, little-endian on any host.
 */
#include "Support/Support_SipHash.h"

#include <sodium.h>

#include <bit>
#include <cstring>

namespace {
// The words as the key's bytes, least significant first, and back.
void Store64(uint64_t v, unsigned char* p) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}
uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
}  // namespace

void SipHash_Init() { (void)sodium_init(); }

uint64_t SipHash24(const void* data, size_t size, const SipKey& key) {
    // The conversions rely on libsodium's 16-byte key and 8-byte output; otherwise the build stops
    // here.
    static_assert(crypto_shorthash_KEYBYTES == 16 && crypto_shorthash_BYTES == 8);
    unsigned char k[crypto_shorthash_KEYBYTES], out[crypto_shorthash_BYTES];
    Store64(key.k0, k);
    Store64(key.k1, k + 8);
    crypto_shorthash(out, static_cast<const unsigned char*>(data), size, k);
    return Load64(out);
}

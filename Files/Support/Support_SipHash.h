#pragma once
// SipHash-2-4, through libsodium's short hash: a keyed 64-bit hash of bytes that an input chosen
// without the key cannot make collide more often than chance. The store's own lookup tables key texts
// by it once texts that share a CRC (which anyone can make) crowd one hash.
#include <cstddef>
#include <cstdint>

struct SipKey {
    uint64_t k0;
    uint64_t k1;
};

// Readies the library behind the hash (once per process is enough; again does nothing).
void SipHash_Init();
uint64_t SipHash24(const void* data, size_t size, const SipKey& key);

#pragma once
// MD5 message digest (RFC 1321). The digest is left in the context after MD5_Final.
#include <cstddef>
#include <cstdint>

struct MD5Context {
    uint32_t count[2];     // bits taken, low word then high word
    uint32_t state[4];
    uint8_t buffer[64];    // the pending input block
    uint8_t digest[16];    // filled by MD5_Final
};

void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* data, size_t size);
void MD5_Final(MD5Context* ctx);
// Processes one 64-byte block into the state.
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

// The digest as 32 lower-case hex digits and a terminator (out holds 33 bytes).
void MD5_ToHex(const uint8_t digest[16], char out[33]);

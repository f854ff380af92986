#pragma once
// SHA-1 message digest (FIPS 180-1), in the reset / input / result form.
#include <cstddef>
#include <cstdint>

struct SHA1Context {
    uint32_t intermediateHash[5];
    uint32_t lengthLow;         // message length in bits
    uint32_t lengthHigh;
    int16_t messageBlockIndex;
    uint8_t messageBlock[64];
    int computed;
    int corrupted;              // the message outgrew 2^64 bits, or input came after the result
};

void SHA1_Reset(SHA1Context* ctx);
void SHA1_Input(SHA1Context* ctx, const void* data, size_t size);
// False for a corrupted context; else true with the digest in intermediateHash. The first call pads.
bool SHA1_Result(SHA1Context* ctx);
void SHA1_ProcessBlock(SHA1Context* ctx);
void SHA1_PadMessage(SHA1Context* ctx);

// The result as five "%08x" words (out holds 41 bytes).
void SHA1_ToHex(const SHA1Context* ctx, char out[41]);

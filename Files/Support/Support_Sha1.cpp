/*
 * Computes SHA-1 incrementally. SHA1_Input buffers bytes into a 64-byte block and hashes each full
 * block into the five-word state. SHA1_Result pads the tail with the bit length and finishes. The
 * context must be reset first, and any non-empty input after the result only marks it corrupted.
 */
#include "Support/Support_Sha1.h"

#include <cstdio>
#include <cstring>

namespace {
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}

void SHA1_Reset(SHA1Context* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->intermediateHash[0] = 0x67452301;
    ctx->intermediateHash[1] = 0xEFCDAB89;
    ctx->intermediateHash[2] = 0x98BADCFE;
    ctx->intermediateHash[3] = 0x10325476;
    ctx->intermediateHash[4] = 0xC3D2E1F0;
}

// Empty input returns before the state checks, so it never marks a finished context corrupted.
void SHA1_Input(SHA1Context* ctx, const void* data, size_t size) {
    if (size == 0) return;
    if (ctx->computed || ctx->corrupted) {
        ctx->corrupted = 1;
        return;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    while (size-- && !ctx->corrupted) {
        ctx->messageBlock[ctx->messageBlockIndex++] = *p++;
        // The length counts bits, 8 per byte, carrying into the high word.
        ctx->lengthLow += 8;
        if (ctx->lengthLow == 0) {
            ++ctx->lengthHigh;
            if (ctx->lengthHigh == 0) ctx->corrupted = 1;   // the 64-bit length wrapped
        }
        if (ctx->messageBlockIndex == 64) SHA1_ProcessBlock(ctx);
    }
}

void SHA1_ProcessBlock(SHA1Context* ctx) {
    static constexpr uint32_t K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    // The block's bytes become sixteen big-endian words, which are then expanded to eighty by a
    // one-bit rotation.
    for (int t = 0; t < 16; ++t)
        w[t] = static_cast<uint32_t>(ctx->messageBlock[t * 4]) << 24 | static_cast<uint32_t>(ctx->messageBlock[t * 4 + 1]) << 16 |
               static_cast<uint32_t>(ctx->messageBlock[t * 4 + 2]) << 8 | ctx->messageBlock[t * 4 + 3];
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->intermediateHash[0], b = ctx->intermediateHash[1], c = ctx->intermediateHash[2],
             d = ctx->intermediateHash[3], e = ctx->intermediateHash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) f = (b & c) | (~b & d);
        else if (t < 40) f = b ^ c ^ d;
        else if (t < 60) f = (b & c) | (b & d) | (c & d);
        else f = b ^ c ^ d;
        // The round function changes every 20 rounds, and K[t / 20] picks the matching constant.
        const uint32_t temp = Rotl(a, 5) + f + e + w[t] + K[t / 20];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    ctx->intermediateHash[0] += a;
    ctx->intermediateHash[1] += b;
    ctx->intermediateHash[2] += c;
    ctx->intermediateHash[3] += d;
    ctx->intermediateHash[4] += e;
    // Resetting the index lets Input and PadMessage go on filling the block after each processed
    // block.
    ctx->messageBlockIndex = 0;
}

void SHA1_PadMessage(SHA1Context* ctx) {
    // The 0x80 marker and the 8 length bytes need 9 free bytes. With more than 55 bytes pending
    // there is no room, so a block of marker and zeros is hashed first. Example: 60 pending bytes
    // put 0x80 at 60 and zeros to 63, then a block of 56 zeros plus the length follows.
    if (ctx->messageBlockIndex > 55) {
        ctx->messageBlock[ctx->messageBlockIndex++] = 0x80;
        while (ctx->messageBlockIndex < 64) ctx->messageBlock[ctx->messageBlockIndex++] = 0;
        SHA1_ProcessBlock(ctx);
        while (ctx->messageBlockIndex < 56) ctx->messageBlock[ctx->messageBlockIndex++] = 0;
    } else {
        ctx->messageBlock[ctx->messageBlockIndex++] = 0x80;
        while (ctx->messageBlockIndex < 56) ctx->messageBlock[ctx->messageBlockIndex++] = 0;
    }
    // The 64-bit bit length ends the block big-endian, high word first.
    for (int i = 0; i < 4; ++i) {
        ctx->messageBlock[56 + i] = static_cast<uint8_t>(ctx->lengthHigh >> (24 - 8 * i));
        ctx->messageBlock[60 + i] = static_cast<uint8_t>(ctx->lengthLow >> (24 - 8 * i));
    }
    SHA1_ProcessBlock(ctx);
}

bool SHA1_Result(SHA1Context* ctx) {
    if (ctx->corrupted) return false;
    if (!ctx->computed) {
        SHA1_PadMessage(ctx);
        // The pending block and the length are wiped once padded. The computed flag makes later
        // calls return the same digest.
        std::memset(ctx->messageBlock, 0, sizeof ctx->messageBlock);
        ctx->lengthLow = ctx->lengthHigh = 0;
        ctx->computed = 1;
    }
    return true;
}

void SHA1_ToHex(const SHA1Context* ctx, char out[41]) {
    for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", ctx->intermediateHash[i]);
}

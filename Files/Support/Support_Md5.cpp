/*
 * Computes MD5 digests through a context that must be set up by MD5_Init before any MD5_Update or
 * MD5_Final. MD5_Update takes input in pieces of any size, passes each full 64-byte block to
 * MD5_Transform and keeps the leftover bytes in the context's buffer. The bit count, held as two
 * 32-bit halves, is the only record of how many buffered bytes are valid. MD5_Final pads the
 * message, appends the length and writes the 16-byte digest, and MD5_ToHex spells that digest as
 * 32 lower-case hex digits.
 */
#include "Support/Support_Md5.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Shift amounts come only from kShift, which runs from 4 to 23, so the right shift by 32 - n is
// always defined.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}  // namespace

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    // Each 32-bit word is read from four bytes in little-endian order, as MD5 requires, whatever
    // the host's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each group of 16 steps uses its own mixing function and its own order for visiting the
        // message words, given by g.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        // The four registers rotate, so after 64 steps every register has been replaced 16 times.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The result is added to the previous state rather than replacing it, which chains this block
    // to the earlier ones.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Init(MD5Context* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xEFCDAB89;
    ctx->state[2] = 0x98BADCFE;
    ctx->state[3] = 0x10325476;
}

void MD5_Update(MD5Context* ctx, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The number of bytes already waiting in the buffer is the bit count divided by 8, modulo 64.
    size_t index = (ctx->count[0] >> 3) & 63;
    const uint64_t bits = (static_cast<uint64_t>(ctx->count[1]) << 32 | ctx->count[0]) + (static_cast<uint64_t>(size) << 3);
    ctx->count[0] = static_cast<uint32_t>(bits);
    ctx->count[1] = static_cast<uint32_t>(bits >> 32);
    // A partly filled buffer is topped up first; the call returns early if the buffer still holds
    // fewer than 64 bytes.
    if (index) {
        const size_t take = size < 64 - index ? size : 64 - index;
        std::memcpy(ctx->buffer + index, p, take);
        p += take;
        size -= take;
        index += take;
        if (index < 64) return;
        MD5_Transform(ctx->state, ctx->buffer);
    }
    for (; size >= 64; p += 64, size -= 64) MD5_Transform(ctx->state, p);
    if (size) std::memcpy(ctx->buffer, p, size);
}

void MD5_Final(MD5Context* ctx) {
    uint8_t length[8];
    // The length is saved before padding, because padding passes through MD5_Update and raises the
    // count.
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<uint8_t>(ctx->count[0] >> (8 * i));
        length[4 + i] = static_cast<uint8_t>(ctx->count[1] >> (8 * i));
    }
    const size_t index = (ctx->count[0] >> 3) & 63;
    static constexpr uint8_t kPad[64] = {0x80};
    // Padding always brings the buffer to 56 bytes, leaving room for the 8 length bytes: index 20
    // adds 36 bytes, while index 60 adds 60, which ends one block and fills 56 bytes of the next.
    MD5_Update(ctx, kPad, index < 56 ? 56 - index : 120 - index);
    MD5_Update(ctx, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) ctx->digest[i * 4 + k] = static_cast<uint8_t>(ctx->state[i] >> (8 * k));
}

void MD5_ToHex(const uint8_t digest[16], char out[33]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kDigits[digest[i] >> 4];
        out[i * 2 + 1] = kDigits[digest[i] & 15];
    }
    out[32] = '\0';
}

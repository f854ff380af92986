/*
 * Converts bytes to and from Base64 text, one group of 3 bytes and 4 characters at a time. Encode
 * pads a last partial group with '='. Decode stops at '=' or any character outside the alphabet
 * and turns a trailing group of 2 or 3 characters into 1 or 2 bytes.
 */
#include "Support/Support_Base64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. It gives -1 for '=', whitespace and every other character, which
// Decode takes as the end.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

void Base64_Encode(const void* data, size_t size, char* out) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (; size >= 3; size -= 3, p += 3) {
        *out++ = kAlphabet[p[0] >> 2];
        *out++ = kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)];
        *out++ = kAlphabet[((p[1] & 15) << 2) | (p[2] >> 6)];
        *out++ = kAlphabet[p[2] & 63];
    }
    // Leftover bytes: "Ma" encodes as "TWE=": 77>>2 = 19 gives 'T', (1<<4)|6 = 22 gives 'W', and
    // 1<<2 = 4 gives 'E'.
    if (size == 1) {
        *out++ = kAlphabet[p[0] >> 2];
        *out++ = kAlphabet[(p[0] & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    } else if (size == 2) {
        *out++ = kAlphabet[p[0] >> 2];
        *out++ = kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)];
        *out++ = kAlphabet[(p[1] & 15) << 2];
        *out++ = '=';
    }
    *out = '\0';
}

size_t Base64_Decode(const char* text, size_t outSize, uint8_t* out, bool terminate) {
    if (!text || outSize == 0) return 0;
    // One byte is always held back for the terminator. Bytes beyond the room are dropped silently
    // while decoding goes on.
    const size_t room = outSize - 1;
    size_t written = 0;
    auto put = [&](unsigned byte) {
        if (written < room) out[written++] = static_cast<uint8_t>(byte);
    };
    int group[4];
    int n = 0;
    for (const char* p = text; *p; ++p) {
        const int v = Value(*p);
        if (v < 0) break;   // '=' or any other character ends the text
        group[n++] = v;
        if (n == 4) {
            put(static_cast<unsigned>((group[0] << 2) | (group[1] >> 4)) & 0xFF);
            put(static_cast<unsigned>((group[1] << 4) | (group[2] >> 2)) & 0xFF);
            put(static_cast<unsigned>((group[2] << 6) | group[3]) & 0xFF);
            n = 0;
        }
    }
    // Tail: "TWE=" stops at '=' with n = 3 and gives 77 and 97, "Ma". With n = 1 there are too few
    // bits for a byte, so nothing is written.
    if (n >= 2) {
        if (n == 2) group[2] = 0;
        put(static_cast<unsigned>((group[0] << 2) | (group[1] >> 4)) & 0xFF);
        if (n == 3) put(static_cast<unsigned>((group[1] << 4) | (group[2] >> 2)) & 0xFF);
    }
    // The terminator is not counted in the returned length.
    if (terminate && written < room) out[written] = 0;
    return written;
}

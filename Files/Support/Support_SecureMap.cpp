/*
 * Builds a machine stamp from two SHA-1 digests and wraps map JSON behind it. One digest is of the
 * machine identifier with a three-digit code inserted, the other of the code alone, and their
 * words are interleaved as hex. DS_SecureEncode puts this machine's stamp before Base64 of the
 * text. DS_SecureDecode decodes only after the stamp matches.
 */
#include "Support/Support_SecureMap.h"

#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Support/Host/Support_System.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Sha1.h"

namespace {
constexpr size_t kStampLength = 80;

SecureStampSettings g_StampSettings;

// Resets, feeds and finishes one context; callers read the digest from intermediateHash.
void Digest(const char* text, size_t length, SHA1Context* ctx) {
    SHA1_Reset(ctx);
    SHA1_Input(ctx, text, length);
    SHA1_Result(ctx);
}

// Indexes wrap modulo the identifier's length, so any setting picks a character; an identifier of
// length 0 gives 0.
uint8_t CharAt(const char* text, size_t length, int index) {
    return length ? static_cast<uint8_t>(text[static_cast<size_t>(index) % length]) : 0;
}
}  // namespace

SecureStampSettings& DS_SecureStampSettings() { return g_StampSettings; }

char* DS_SecureStampOf(const char* machineId) {
    const char* id = machineId ? machineId : "";
    const size_t length = std::strlen(id);
    const SecureStampSettings& s = g_StampSettings;
    char code[4];
    for (int i = 0; i < 3; ++i)
        code[i] = static_cast<char>('0' + (CharAt(id, length, s.codeCharacters[i]) ^ s.codeMask) % 10);
    code[3] = '\0';
    // Example with the default settings and identifier "ab": indexes 3, 17, 29 and 11 all wrap to
    // 1, byte 0x62. 0x62 ^ 0x5a = 56 gives digit 6, so the code is "666". (0x62 ^ 0x3c) % 3 = 94 %
    // 3 = 1 inserts it after "a", and "a666b" with its zero is hashed.
    const size_t at = (CharAt(id, length, s.positionCharacter) ^ s.positionMask) % (length + 1);

    // The identifier with the code inserted, and the code, each with its terminating zero.
    auto* mixed = static_cast<char*>(MM_Alloc(length + 4));
    std::memcpy(mixed, id, at);
    std::memcpy(mixed + at, code, 3);
    std::memcpy(mixed + at + 3, id + at, length - at + 1);
    SHA1Context first, second;
    // Both digests include the terminating zero: length + 4 bytes of the mixed text and 4 bytes of
    // the code.
    Digest(mixed, length + 4, &first);
    Digest(code, 4, &second);
    MM_Free(mixed);

    auto* stamp = static_cast<char*>(MM_Alloc(kStampLength + 1));
    // Each 16-character group is one word of the first digest, then the same word of the second.
    // Each snprintf's zero is overwritten by the next group, and the last zero lands at index 80.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(stamp + 16 * i, 9, "%08x", first.intermediateHash[i]);
        std::snprintf(stamp + 16 * i + 8, 9, "%08x", second.intermediateHash[i]);
    }
    return stamp;
}

char* DS_SecureStamp() {
    char* id = nullptr;
    OS_GetMachineId(&id);
    char* stamp = DS_SecureStampOf(id);
    MM_Free(id);
    return stamp;
}

bool DS_SecureStampMatches(const char* text, size_t length) {
    if (!text || length < kStampLength) return false;
    char* stamp = DS_SecureStamp();
    bool same = true;
    // True only when all ten 8-character groups match; memcmp is skipped after the first mismatch.
    for (size_t group = 0; group < kStampLength; group += 8) same = same && std::memcmp(text + group, stamp + group, 8) == 0;
    MM_Free(stamp);
    return same;
}

char* DS_SecureEncode(const char* json, size_t* length) {
    const char* text = json ? json : "{ }";
    const size_t bytes = std::strlen(text) + 1;   // the terminating zero travels too
    const size_t encoded = Base64_EncodedSize(bytes);
    auto* out = static_cast<char*>(MM_Alloc(kStampLength + encoded));
    char* stamp = DS_SecureStamp();
    std::memcpy(out, stamp, kStampLength);
    MM_Free(stamp);
    Base64_Encode(text, bytes, out + kStampLength);
    *length = kStampLength + std::strlen(out + kStampLength);
    return out;
}

char* DS_SecureDecode(const uint8_t* bytes, size_t length) {
    if (!bytes || length < kStampLength) return nullptr;
    if (!DS_SecureStampMatches(reinterpret_cast<const char*>(bytes), length)) return nullptr;
    // Decoded from an explicit length and terminated before it reaches a parser.
    const size_t textLength = length - kStampLength;
    auto* text = static_cast<char*>(MM_Alloc(textLength + 1));
    std::memcpy(text, bytes + kStampLength, textLength);
    text[textLength] = '\0';
    const size_t outSize = textLength / 4 * 3 + 4;
    auto* out = static_cast<uint8_t*>(MM_Alloc(outSize));
    size_t n = Base64_Decode(text, outSize, out, true);
    MM_Free(text);
    out[n < outSize ? n : outSize - 1] = '\0';
    return reinterpret_cast<char*>(out);
}

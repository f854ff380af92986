#pragma once
// Map files that only the machine that wrote them reads back: an 80-character machine stamp, then the
// Base64 text of the map's JSON text with its terminating zero byte. The format is plain JSON in
// Base64 behind a stamp: it keeps a file to the machine that made it and nothing more.
#include <cstddef>
#include <cstdint>

// How the stamp's three-digit code and its insertion position come from characters of the machine
// identifier (single-byte masks over fixed character positions).
struct SecureStampSettings {
    int codeCharacters[3] = {3, 17, 29};
    uint8_t codeMask = 0x5a;
    int positionCharacter = 11;
    uint8_t positionMask = 0x3c;
};
SecureStampSettings& DS_SecureStampSettings();

// This machine's stamp: 80 lower-case hexadecimal characters in a new memory-manager text.
char* DS_SecureStamp();
// The stamp of the given machine identifier.
char* DS_SecureStampOf(const char* machineId);
// Whether the first 80 characters of the text (at least that long) are this machine's stamp.
bool DS_SecureStampMatches(const char* text, size_t length);

// The stamp followed by the Base64 of the JSON text and its zero byte, in a new memory-manager text
// (its length in *length).
char* DS_SecureEncode(const char* json, size_t* length);
// The JSON text of secure-map bytes, in a new zero-terminated memory-manager text; null for fewer than
// 80 bytes or a stamp of another machine.
char* DS_SecureDecode(const uint8_t* bytes, size_t length);

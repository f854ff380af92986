#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' padding.
#include <cstddef>
#include <cstdint>

// Bytes Base64_Encode writes for size input bytes, terminator included.
inline size_t Base64_EncodedSize(size_t size) { return (size + 2) / 3 * 4 + 1; }
// Writes the text and a terminator; out holds Base64_EncodedSize(size) bytes.
void Base64_Encode(const void* data, size_t size, char* out);
// Decodes up to the text's end, its first '=' or its first character outside the alphabet, writing
// at most outSize - 1 bytes (a last group of 2 or 3 characters gives 1 or 2 bytes, a lone one
// nothing); with terminate, a zero byte follows when it fits within outSize - 1. Answers the bytes
// decoded.
size_t Base64_Decode(const char* text, size_t outSize, uint8_t* out, bool terminate);

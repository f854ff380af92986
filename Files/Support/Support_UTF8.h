#pragma once
// UTF-8 encoding of one character code.
#include <cstddef>
#include <cstdint>

// Writes the code's 1 to 4 bytes and a terminating zero into out (at least 5 bytes) and answers the
// byte count; a code above 0x10FFFF writes nothing and answers 0.
size_t UTF8_EncodeChar(uint32_t code, char* out);

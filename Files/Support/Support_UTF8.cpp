/*
 * Encodes one character code as one to four UTF-8 bytes followed by a zero byte.
 */
#include "Support/Support_UTF8.h"

size_t UTF8_EncodeChar(uint32_t code, char* out) {
    size_t n = 0;
    if (code < 0x80) {
        out[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        out[n++] = static_cast<char>(0xC0 | (code >> 6));
        out[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out[n++] = static_cast<char>(0xE0 | (code >> 12));
        out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        // The largest code, 0x10FFFF, gives lead F4 here.
        out[n++] = static_cast<char>(0xF0 | (code >> 18));
        out[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    // A code above 0x10FFFF writes only this zero byte.
    out[n] = '\0';
    return n;
}

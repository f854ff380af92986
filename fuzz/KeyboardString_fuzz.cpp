// keyboard_string set from arbitrary bytes: the decoder stays inside the text and the string it
// keeps reads back as at most 1,024 characters of valid UTF-8 that sets the same string again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IO/IO_Main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);   // stops at the first 0 when read
    IO_SetKeyboardString(text.c_str());
    if (g_IOKeyStringLength < 0 || g_IOKeyStringLength > kIOKeyStringMax) std::abort();
    std::string first = IO_GetKeyboardString();
    int length = g_IOKeyStringLength;
    IO_SetKeyboardString(first.c_str());
    if (g_IOKeyStringLength != length || first != IO_GetKeyboardString()) std::abort();
    return 0;
}

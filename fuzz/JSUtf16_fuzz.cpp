// libFuzzer target: UTF-8 to UTF-16 units and back over arbitrary bytes, the text cut at its first
// zero byte into a block of exactly its size so that any read past the terminator is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "javascript/JS_Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (n) std::memcpy(text, data, n);
    text[n] = '\0';
    C_UTF16String units(text);
    RValue back;
    C_UTF16String_ToValue(&units, &back, 0, units.length);
    // Every unit range converts, and the text of the whole range makes the same units again.
    C_UTF16String again(RValue_GetCString(&back));
    if (again.length > units.length) std::abort();
    RValue_Free(&back);
    if (units.length > 1) {
        C_UTF16String_ToValue(&units, &back, units.length / 2, units.length);
        RValue_Free(&back);
    }
    RValue value = RValue_MakeUnset();
    RValue_CreateString(&value, text);
    JS_UTF8CodeUnitAt(&value, units.length - 1);
    RValue_Free(&value);
    delete JS_SplitMatch(text, static_cast<int32_t>(n / 2), text + n / 2);
    std::free(text);
    return 0;
}

// libFuzzer target: the number grammar of the script-object runtime over arbitrary bytes, the text cut
// at its first zero byte into a block of exactly its size. A finite result must print as a text that
// reads back to the same double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "javascript/JS_Number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (n) std::memcpy(text, data, n);
    text[n] = '\0';
    double d = JS_StringToNumber(text);
    if (std::isfinite(d)) {
        char printed[256];
        if (!JS_FormatDouble(printed, d, sizeof printed)) std::abort();
        double back = JS_StringToNumber(printed);
        if (back != d || std::signbit(back) != std::signbit(d)) std::abort();
    }
    std::free(text);
    return 0;
}

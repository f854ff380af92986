// libFuzzer target: the UTF-8 primitives over arbitrary bytes, the text cut at its first zero byte
// into a block of exactly its size so that any read past the terminator is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Support/Support_Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(text, data, n);
    text[n] = '\0';
    const size_t half = n / 2;
    char* needle = static_cast<char*>(std::malloc(n - half + 1));
    std::memcpy(needle, text + half, n - half + 1);

    const int32_t length = UTF8_Length(text);
    UTF8_ByteOffset(text, length / 2);
    UTF8_ByteOffsetIn(text, n, length);
    UTF8_CompareNoCase(text, needle);
    UTF8_CompareN(text, needle, length);
    UTF8_Find(text, needle);
    UTF8_IndexOf(needle, text);
    UTF8_FindLastOf(text, '/', '\\');
    String_Count(needle, text);
    char* owned = nullptr;
    UTF8_SubString(owned, text, length / 3, length / 2);
    String_Replace(owned, text, needle, "x", true);
    MM_Free(owned);
    MM_Free(Text_ToUpper(text));
    MM_Free(Text_ToLower(text));
    String_HashToNewline(text);
    UTF8_DeleteChars(needle, 1, length / 4);
    if (Text_HashToNewlineFor(text, false) < 0 || std::strlen(text) > n) std::abort();
    std::free(needle);
    std::free(text);
    return 0;
}

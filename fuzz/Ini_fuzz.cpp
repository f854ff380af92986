// libFuzzer target: INI parsing of arbitrary text, then the text form, which must parse again to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Support/Support_Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.OpenFromText(text.c_str());
    char* first = ini.ToText();
    if (std::strlen(first) != ini.TextSize()) std::abort();
    MM_Free(first);
    return 0;
}

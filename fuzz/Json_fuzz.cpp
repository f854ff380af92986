// libFuzzer target: json_decode of arbitrary text, then json_encode of the map, then decode and
// encode again: the second text equals the first (the same tree).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (RunWide_Init(), true);
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int map = Json_Decode(text.c_str());
    if (map < 0) return 0;
    const std::string first = Json_EncodeMapText(map);
    DS_DestroyMap(map);
    int again = Json_Decode(first.c_str());
    if (again < 0) std::abort();
    const std::string second = Json_EncodeMapText(again);
    DS_DestroyMap(again);
    if (second != first) std::abort();
    return 0;
}

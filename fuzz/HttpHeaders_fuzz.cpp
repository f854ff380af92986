// libFuzzer target: response header text of any shape into a map, and header lines for requests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IO/IO_Http.h"
#include "Support/Support_Data_Structures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int map = DS_CreateMap();
    Http_ParseResponseHeaders(map, reinterpret_cast<const char*>(data), size);
    DS_DestroyMap(map);
    // A checked header line never carries a line break.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('=');
    std::string line;
    if (cut != std::string::npos && Http_MakeHeaderLine(text.substr(0, cut).c_str(), text.c_str() + cut + 1, &line) &&
        line.find_first_of("\r\n") != std::string::npos)
        std::abort();
    return 0;
}

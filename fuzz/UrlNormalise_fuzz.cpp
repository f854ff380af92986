// libFuzzer target: the URL texts a script may hand to the opener and to a request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Function/Zeko_Functions.h"
#include "Host/Http/HostHttp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string normal = OpenURL_Normalise(text.c_str());
    // Normalising twice changes nothing more, and never lengthens the text.
    if (OpenURL_Normalise(normal.c_str()) != normal || normal.size() > text.size()) std::abort();
    char out[256];
    HostHttp_NormaliseUrl(text.c_str(), out, sizeof out);
    return 0;
}

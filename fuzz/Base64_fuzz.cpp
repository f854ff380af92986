// libFuzzer target: Base64 decoding of arbitrary text into outputs of every small size, and the
// encode-decode round trip of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Support/Support_Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t outSize = 0; outSize < 8; ++outSize) {
        std::vector<uint8_t> out(outSize);
        Base64_Decode(text.c_str(), outSize, out.data(), outSize & 1);
    }
    std::vector<char> encoded(Base64_EncodedSize(size));
    Base64_Encode(data, size, encoded.data());
    std::vector<uint8_t> back(size + 1);
    const size_t n = Base64_Decode(encoded.data(), back.size(), back.data(), false);
    if (n != size || (size && std::memcmp(back.data(), data, size) != 0)) std::abort();
    return 0;
}

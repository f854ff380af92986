// Arbitrary bytes as an MP3 file: opened and decoded to its end, then once more after a rewind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sound/Host/Sound_Mp3Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mp3Stream stream;
    if (!stream.Open(std::vector<uint8_t>(data, data + size))) return 0;
    uint8_t block[4096];
    for (int pass = 0; pass < 2; ++pass) {
        size_t total = 0;
        while (size_t got = stream.Read(block, sizeof block)) {
            total += got;
            if (total > (size_t{1} << 26)) break;  // a bound on what a small input may expand to
        }
        stream.Rewind();
    }
    return 0;
}

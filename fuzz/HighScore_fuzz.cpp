// libFuzzer target: the "hiscore.dat" reader over arbitrary bytes; whatever it accepts is written
// out again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Run/Run_HighScore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (HighScore_InitTexts(), true);
    (void)ready;
    if (HighScore_LoadBytes(data, size)) {
        const std::vector<uint8_t> bytes = HighScore_Bytes();
        if (!HighScore_LoadBytes(bytes.data(), bytes.size()) || HighScore_Bytes() != bytes) std::abort();
    }
    return 0;
}

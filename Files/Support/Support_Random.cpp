#include "Support/Support_Random.h"

RandomState g_Random{};

void Random_SetSeed(int32_t seed) {
    g_Random.seed = seed;
    uint32_t x = static_cast<uint32_t>(seed);
    for (uint32_t& entry : g_Random.table) {
        // Unsigned arithmetic wraps; the sum is then read as signed and shifted arithmetically.
        int32_t s = static_cast<int32_t>(x * 214013u + 2531011u);
        x = static_cast<uint32_t>(s >> 16) & 0x7fffffffu;
        entry = x;
    }
    g_Random.position = 0;
}

#include "Support/Support_Random.h"

#include "Support/Support_Timer.h"

RandomState g_Random{0, {}, 0, 0xDA442D24u};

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

void Random_SetOldVersion(bool old) { g_Random.mask = old ? 0xDA442D20u : 0xDA442D24u; }

uint32_t Random_Next() {
    uint32_t* s = g_Random.table;
    int i = g_Random.position;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & g_Random.mask);
    i = (i + 15) & 15;
    g_Random.position = i;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return s[i];
}

double Random_NextReal(double x) {
    double u = static_cast<double>(Random_Next()) / 4294967296.0;
    return x == 1.0 ? u : u * x;
}

uint32_t Random_NextInt(int32_t n) {
    uint32_t word = Random_Next();
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return magnitude == 0 ? 0 : word % magnitude;
}

int64_t Random_NextInt64(int64_t m) {
    uint64_t w1 = Random_Next();
    uint64_t w2 = Random_Next();
    uint64_t v = ((w2 & 0x7FFFFFFFu) << 32) | w1;
    // The magnitude in unsigned 64-bit, so the most negative m has one too.
    uint64_t magnitude = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    if (magnitude == 0) return 0;
    uint64_t r = v % magnitude;
    return m < 0 ? static_cast<int64_t>(0 - r) : static_cast<int64_t>(r);
}

int64_t Random_IRandom(int64_t n) {
    // n + 1 and n - 1 wrap at the ends of the range instead of overflowing.
    uint64_t u = static_cast<uint64_t>(n);
    return Random_NextInt64(static_cast<int64_t>(n >= 0 ? u + 1 : u - 1));
}

int64_t Random_IRandomRange(int64_t a, int64_t b) {
    int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    // The span in unsigned 64-bit: a full-range span does not overflow, and wraps to 0 only for the
    // whole 2^64 range, where any 63-bit draw lies inside.
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    uint64_t w1 = Random_Next();
    uint64_t w2 = Random_Next();
    uint64_t v = ((w2 & 0x7FFFFFFFu) << 32) | w1;
    uint64_t r = span == 0 ? v : v % span;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + r);
}

uint32_t Random_SeedFromClock() {
    uint64_t t = Timer_GetMicros() + Timer_StartReading();
    uint32_t hi = static_cast<uint32_t>(t >> 32), lo = static_cast<uint32_t>(t);
    return (hi + lo) ^ (lo >> 16) ^ (lo << 16);
}

/*
 * Benchmarks the support routines: the string_char_at built-in, CRC32 beside zlib's own, MD5,
 * SHA-1, Base64 and the timer's sleep. The hashing and Base64 runs share one 64 MiB buffer built
 * on first use. All but the zlib run check their answer outside the timed loop and call
 * SkipWithError when it differs. Throughput is the bytes or items of one iteration times the
 * iteration count.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Services/Options.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Md5.h"
#include "Support/Support_Sha1.h"
#include "Support/Support_Timer.h"

namespace {
TRoutine BuiltIn(const char* name) {
    // The function table is filled only when empty, then searched linearly by name; an unknown
    // name yields nullptr.
    if (Function_Count() == 0) Function_Math_Init();
    for (int i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_Entry(i)->name, name) == 0) return Function_Entry(i)->function;
    return nullptr;
}

const std::vector<uint8_t>& Bytes64MiB() {
    // Built once on first call and shared by every hashing and Base64 benchmark. A fixed seed
    // gives the same contents on every run, and each byte is the top 8 bits of the 32-bit state
    // after one step.
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(64u << 20);
        uint32_t x = 12345;
        for (uint8_t& v : b) v = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        return b;
    }();
    return bytes;
}

// string_char_at for every position of a text: a whole loop per iteration. The text is ASCII
// (range(1) == 0) or has a two-byte character every 16 characters.
void BM_StringCharAtLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string text;
    // With range(1) set, every 16th character (i = 15, 31, ...) is the two-byte é, so character
    // positions and byte offsets drift apart by one byte per 16 characters.
    for (int i = 0; i < n; ++i) text += (state.range(1) && i % 16 == 15) ? "é" : std::string(1, static_cast<char>('a' + i % 26));
    TRoutine charAt = BuiltIn("string_char_at");
    RValue args[2];
    args[0].v64 = 0;
    args[0].flags = 0;
    RValue_CreateString(&args[0], text.c_str());
    RValue result = RValue_MakeUndefined();
    // Checked once, outside the timed loop: the last character.
    args[1] = RValue_MakeReal(n);
    charAt(result, nullptr, nullptr, 2, args);
    // Position n is 1-based and names character n - 1, which is é when n % 16 == 0. For n = 10000
    // with range(1) set it is é; for n = 1000 it is 'a' + 999 % 26 = 'l'.
    if (std::string(RValue_GetCString(&result)) != (state.range(1) && n % 16 == 0 ? "é" : std::string(1, static_cast<char>('a' + (n - 1) % 26))))
        state.SkipWithError("wrong character");
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i) {
            args[1] = RValue_MakeReal(i);
            charAt(result, nullptr, nullptr, 2, args);
        }
        benchmark::DoNotOptimize(result.pRefString);
    }
    RValue_Free(&result);
    RValue_Free(&args[0]);
    state.SetItemsProcessed(state.iterations() * n);
}
// Six runs: lengths 100, 1000 and 10000, each as plain ASCII and with two-byte characters.
BENCHMARK(BM_StringCharAtLoop)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_Crc32(benchmark::State& state) {
    const auto& b = Bytes64MiB();
    // CRC32_HashData is expected to return the bitwise complement of zlib's crc32 over the same
    // bytes.
    if (CRC32_HashData(b.data(), b.size()) != (static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))) ^ 0xFFFFFFFFu))
        state.SkipWithError("differs from zlib");
    for (auto _ : state) benchmark::DoNotOptimize(CRC32_HashData(b.data(), b.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

// zlib's own CRC over the same bytes: the target is within 2x of it.
void BM_ZlibCrc32(benchmark::State& state) {
    const auto& b = Bytes64MiB();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), static_cast<uInt>(b.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

void BM_Md5(benchmark::State& state) {
    const auto& b = Bytes64MiB();
    MD5Context ctx;
    for (auto _ : state) {
        MD5_Init(&ctx);
        MD5_Update(&ctx, b.data(), b.size());
        MD5_Final(&ctx);
        benchmark::DoNotOptimize(ctx.digest);
    }
    // The known-answer check on "abc" runs after the timed loop and reuses ctx, so a wrong digest
    // marks the result without affecting the timing.
    MD5_Init(&ctx);
    MD5_Update(&ctx, "abc", 3);
    MD5_Final(&ctx);
    char hex[33];
    MD5_ToHex(ctx.digest, hex);
    if (std::strcmp(hex, "900150983cd24fb0d6963f7d28e17f72") != 0) state.SkipWithError("wrong digest");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

void BM_Sha1(benchmark::State& state) {
    const auto& b = Bytes64MiB();
    SHA1Context ctx;
    for (auto _ : state) {
        SHA1_Reset(&ctx);
        SHA1_Input(&ctx, b.data(), b.size());
        SHA1_Result(&ctx);
        benchmark::DoNotOptimize(ctx.intermediateHash);
    }
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, "abc", 3);
    SHA1_Result(&ctx);
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    if (std::strcmp(hex, "a9993e364706816aba3e25717850c26c9cd0d89d") != 0) state.SkipWithError("wrong digest");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

void BM_Base64(benchmark::State& state) {
    const auto& b = Bytes64MiB();
    std::vector<char> text(Base64_EncodedSize(b.size()));
    std::vector<uint8_t> back(b.size() + 1);
    for (auto _ : state) {
        Base64_Encode(b.data(), b.size(), text.data());
        benchmark::DoNotOptimize(Base64_Decode(text.data(), back.size(), back.data(), false));
    }
    // Compares the last round trip's output with the input over the first b.size() bytes only.
    if (std::memcmp(back.data(), b.data(), b.size()) != 0) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size()));
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond);

// CPU time of a frame-long sleep against its wall time (target: below 10%).
void BM_SleepCpu(benchmark::State& state) {
    Timer_Init();
    g_OptSleepMargin = 10;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        const uint64_t w0 = Timer_GetMicros();
        Timer_SleepMicros(16666);
        wall += static_cast<double>(Timer_GetMicros() - w0) / 1e6;
        cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    // Requires at least 16.6 ms per sleep on average, just under the 16666 µs asked for.
    if (wall < 0.0166 * static_cast<double>(state.iterations())) state.SkipWithError("woke early");
    // std::clock counts process CPU time, so 1 ms of CPU over 16.7 ms of wall time gives 0.06,
    // inside the 10% target.
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}
// A fixed 30 sleeps take about half a second of wall time.
BENCHMARK(BM_SleepCpu)->Iterations(30)->Unit(benchmark::kMillisecond);
}  // namespace

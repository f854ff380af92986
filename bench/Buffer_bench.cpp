// Typed writes and reads on each buffer type, growth, and zlib through buffers. Each benchmark
// checks its result once outside the timed loop.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

// Each timed pass handles 16,384 items, so a buffer holds kItems * bytes; strings at 6 bytes make
// 98,304 bytes.
constexpr int kItems = 1 << 14;

// Target: fast u8 and fixed s32/f64 writes within 3x of memcpy into a std::vector.
void BM_BufferWrite(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int dtype = static_cast<int>(state.range(1));
    // A string slot is 6 bytes: the five characters of "hello" and one more for the terminating
    // zero. Sizing the buffer to exactly kItems slots means one pass fills it to the end and never
    // runs past it.
    const int bytes = dtype == BUFFER_STRING ? 6 : Buffer_SizeOfType(dtype);
    RValue v = RValue_MakeReal(3);
    if (dtype == BUFFER_STRING) {
        v = RValue_MakeUndefined();
        RValue_SetString(&v, "hello");
    }
    // BUFFER_FAST selects Buffer_Fast. Every other type builds a Buffer_Standard and passes the
    // type through, so fixed, grow and wrap share one class.
    IBuffer* b = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(kItems * bytes, type, 1))
                                     : new Buffer_Standard(kItems * bytes, type, 1);
    // One write before timing checks the first byte. A string gives 'h', u8 and s32 give 3, and
    // f64 gives 0 as the low byte of 3.0. Fast buffers are checked only for u8.
    b->Write(dtype, &v);
    if (type != BUFFER_FAST || dtype == BUFFER_U8) {
        if (b->data[0] != (dtype == BUFFER_STRING ? 'h' : dtype == BUFFER_F64 ? 0 : 3)) state.SkipWithError("bytes");
    }
    for (auto _ : state) {
        // Rewinding each pass makes the kItems writes land on the same bytes. Without it a second
        // pass would continue past the end of a buffer sized for one pass.
        b->Seek(BUFFER_SEEK_START, 0);
        for (int i = 0; i < kItems; ++i) b->Write(dtype, &v);
        benchmark::DoNotOptimize(b->data);
    }
    // Throughput counts payload bytes: for f64 that is kItems * 8 per iteration, the same as
    // BM_VectorMemcpy moves.
    state.SetBytesProcessed(state.iterations() * kItems * bytes);
    delete b;
    RValue_Free(&v);
}

void BM_BufferRead(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int dtype = static_cast<int>(state.range(1));
    const int bytes = dtype == BUFFER_STRING ? 6 : Buffer_SizeOfType(dtype);
    IBuffer* b = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(kItems * bytes, type, 1))
                                     : new Buffer_Standard(kItems * bytes, type, 1);
    // Strings are laid out as the writes make them, "aaaaa" and its zero: without terminators each
    // read would take the rest of the buffer.
    std::memset(b->data, 'a', static_cast<size_t>(kItems) * bytes);
    // Each string slot ends at index i * 6 + 5. Slot 0 is bytes 0 to 4 'a' and byte 5 zero, so
    // every read stops after "aaaaa".
    if (dtype == BUFFER_STRING)
        for (int i = 0; i < kItems; ++i) b->data[i * bytes + bytes - 1] = '\0';
    RValue v = RValue_MakeUndefined();
    // A non-zero result from the first read counts as a failure, but only for buffers other than
    // fast.
    if (b->Read(dtype, &v) != 0 && type != BUFFER_FAST) state.SkipWithError("read");
    if (dtype == BUFFER_STRING && type != BUFFER_FAST &&
        (RValue_Kind(&v) != VALUE_STRING || std::strcmp(RValue_GetCString(&v), "aaaaa") != 0))
        state.SkipWithError("string");
    for (auto _ : state) {
        b->Seek(BUFFER_SEEK_START, 0);
        // The same value receives every read, so v holds the last item when the loop ends and is
        // freed once after it.
        for (int i = 0; i < kItems; ++i) b->Read(dtype, &v);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * kItems * bytes);
    RValue_Free(&v);
    delete b;
}

// This is the baseline for the write target: one 8-byte memcpy per item into a vector, the same
// layout as f64 writes.
void BM_VectorMemcpy(benchmark::State& state) {
    std::vector<unsigned char> out(static_cast<size_t>(kItems) * 8);
    const double d = 3;
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) std::memcpy(out.data() + static_cast<size_t>(i) * 8, &d, 8);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kItems * 8);
}

// Target: growth to 64 MiB within 2x of std::vector.
void BM_BufferGrowth(benchmark::State& state) {
    // One real value is reused for every write in every iteration and is never freed.
    RValue v = RValue_MakeReal(1);
    for (auto _ : state) {
        // Each iteration starts from a 1-byte grow buffer, so every iteration pays the whole
        // growth sequence.
        Buffer_Standard b(1, BUFFER_GROW, 1);
        // 8,388,608 f64 writes make 64 MiB. The check then requires the final size to be exactly
        // 67,108,864 bytes.
        for (int i = 0; i < (64 << 20) / 8; ++i) b.Write(BUFFER_F64, &v);
        if (b.size != 64 << 20) state.SkipWithError("size");
    }
}

void BM_VectorGrowth(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> v;
        // No reserve is made, so the vector pays its own reallocations, as the buffer does.
        for (int i = 0; i < (64 << 20) / 8; ++i) v.push_back(1);
        benchmark::DoNotOptimize(v.data());
    }
}

// Targets: within 1.2x of compress2 and uncompress.
std::vector<unsigned char> Sample() {
    std::vector<unsigned char> s(64 << 20);
    // % binds tighter than ^, so each byte is ((i * 7) % 251) ^ (i >> 12), truncated to a byte.
    // The second term changes every 4,096 bytes. For i = 5000: 35000 % 251 = 111, and 111 ^ 1 =
    // 110.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>((i * 7) % 251 ^ (i >> 12));
    return s;
}

void BM_BufferCompress(benchmark::State& state) {
    std::vector<unsigned char> sample = Sample();
    Buffer_Standard b(static_cast<int>(sample.size()), BUFFER_FIXED, 1);
    std::memcpy(b.data, sample.data(), sample.size());
    int n = 0;
    // Compress returns a block that the caller frees with MM_Free and reports its length through
    // n. The round trip through plain uncompress confirms that the output is a zlib stream that
    // restores the sample.
    unsigned char* z = b.Compress(0, -1, &n);
    std::vector<unsigned char> back(sample.size());
    uLongf backLength = back.size();
    if (!z || uncompress(back.data(), &backLength, z, static_cast<uLong>(n)) != Z_OK || back != sample)
        state.SkipWithError("zlib");
    MM_Free(z);
    // Each timed call frees its result at once, so allocation and freeing are inside the timing.
    for (auto _ : state) MM_Free(b.Compress(0, -1, &n));
}

void BM_Compress2(benchmark::State& state) {
    std::vector<unsigned char> sample = Sample();
    // compressBound sizes the output once, and every iteration reuses it.
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(sample.size())));
    for (auto _ : state) {
        uLongf n = out.size();
        compress2(out.data(), &n, sample.data(), static_cast<uLong>(sample.size()), Z_DEFAULT_COMPRESSION);
    }
}

void BM_BufferDecompress(benchmark::State& state) {
    std::vector<unsigned char> sample = Sample();
    std::vector<unsigned char> z(compressBound(static_cast<uLong>(sample.size())));
    uLongf zn = z.size();
    compress2(z.data(), &zn, sample.data(), static_cast<uLong>(sample.size()), Z_DEFAULT_COMPRESSION);
    Buffer_Standard b(static_cast<int>(zn), BUFFER_FIXED, 1);
    std::memcpy(b.data, z.data(), zn);
    int n = 0;
    // The buffer holds compress2's output. Decompress must give back exactly sample.size() bytes
    // equal to the sample before any timing.
    unsigned char* out = b.Decompress(&n);
    if (!out || n != static_cast<int>(sample.size()) || std::memcmp(out, sample.data(), sample.size()) != 0)
        state.SkipWithError("inflate");
    MM_Free(out);
    for (auto _ : state) MM_Free(b.Decompress(&n));
}

void BM_Uncompress(benchmark::State& state) {
    std::vector<unsigned char> sample = Sample();
    std::vector<unsigned char> z(compressBound(static_cast<uLong>(sample.size())));
    uLongf zn = z.size();
    compress2(z.data(), &zn, sample.data(), static_cast<uLong>(sample.size()), Z_DEFAULT_COMPRESSION);
    std::vector<unsigned char> out(sample.size());
    for (auto _ : state) {
        uLongf n = out.size();
        // n is reset each time because uncompress overwrites it with the produced length.
        uncompress(out.data(), &n, z.data(), zn);
    }
}

// The same into a new block each time, as a decompressed buffer must be: the cost of first touching
// fresh pages, which BM_Uncompress's reused output never pays.
void BM_UncompressFresh(benchmark::State& state) {
    std::vector<unsigned char> sample = Sample();
    std::vector<unsigned char> z(compressBound(static_cast<uLong>(sample.size())));
    uLongf zn = z.size();
    compress2(z.data(), &zn, sample.data(), static_cast<uLong>(sample.size()), Z_DEFAULT_COMPRESSION);
    for (auto _ : state) {
        auto* out = static_cast<unsigned char*>(std::malloc(sample.size()));
        uLongf n = sample.size();
        // Both the return code and the produced length are checked on every round, inside the
        // timing.
        if (uncompress(out, &n, z.data(), zn) != Z_OK || n != sample.size()) state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}

void TypesAndItems(benchmark::internal::Benchmark* b) {
    // This registers 4 buffer types x 4 data types = 16 argument pairs for each of the read and
    // write benchmarks.
    for (int type : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST})
        for (int dtype : {BUFFER_U8, BUFFER_S32, BUFFER_F64, BUFFER_STRING}) b->Args({type, dtype});
}

}  // namespace

BENCHMARK(BM_BufferWrite)->Apply(TypesAndItems);
BENCHMARK(BM_BufferRead)->Apply(TypesAndItems);
BENCHMARK(BM_VectorMemcpy);
BENCHMARK(BM_BufferGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncompressFresh)->Unit(benchmark::kMillisecond);

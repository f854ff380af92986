// Mixing one 1600-frame block: half the sources mono 44,100 Hz (resampled), half stereo 48,000 Hz,
// gains changing every block. Target: 128 sources in under 1.67 ms (5 % of one core at 48 kHz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Sound/ZKOpenAL/ALu.h"

namespace {
using namespace zkal;

constexpr int kBlock = 1600;
constexpr int kFrames = 48000;

// Builds one stepped device and current context with every source looping and already playing; the
// destructor tears these down in the reverse order.
struct Scene {
    explicit Scene(int sources) {
        device = new ALCdevice_stepped;
        ALu_BuildPanningTable(device);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        mono.resize(kFrames);
        stereo.resize(2 * kFrames);
        // Both patterns stay within -200 .. 199, so even 128 sources at 1/√2 sum to at most about
        // 18,100 per channel, well inside int16, and the double reference needs no clamping.
        for (int i = 0; i < kFrames; ++i) mono[i] = static_cast<int16_t>((i * 131) % 400 - 200);
        for (int i = 0; i < 2 * kFrames; ++i) stereo[i] = static_cast<int16_t>((i * 71) % 400 - 200);
        ALuint buffers[2];
        alGenBuffers(2, buffers);
        alBufferData(buffers[0], AL_FORMAT_MONO16, mono.data(), kFrames * 2, 44100);
        alBufferData(buffers[1], AL_FORMAT_STEREO16, stereo.data(), kFrames * 4, 48000);
        names.resize(sources);
        alGenSources(sources, names.data());
        for (int i = 0; i < sources; ++i) {
            alSourcei(names[i], AL_SOURCE_RELATIVE, 1);
            // Even sources get the mono buffer and odd ones the stereo buffer, the split that
            // CheckFirstBlock's s & 1 test assumes.
            alSourcei(names[i], AL_BUFFER, static_cast<ALint>(buffers[i & 1]));
            alSourcei(names[i], AL_LOOPING, 1);
            alSourcePlay(names[i]);
        }
        out.resize(2 * kBlock);
    }
    ~Scene() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        ALu_Release();
    }

    // The first block against a double-precision mix of the same sources (all straight ahead, no ramp).
    bool CheckFirstBlock() {
        ALu_MixSources(device, out.data(), kBlock);
        const double ambient = 1.0 / std::sqrt(2.0);
        // The step is 14-bit fixed point: pos >> 14 picks the source sample and the low 14 bits
        // give the fraction t; with a step of 15,053, frame 2 gives pos 30,106, cur 1 and t ≈
        // 0.84.
        const int64_t monoStep = ALu_Step(44100, 1.0f, 48000);
        for (int f = 0; f < kBlock; ++f) {
            double left = 0, right = 0;
            for (size_t s = 0; s < names.size(); ++s) {
                if (s & 1) {
                    left += stereo[2 * f] / 32768.0 * ambient;
                    right += stereo[2 * f + 1] / 32768.0 * ambient;
                } else {
                    int64_t pos = monoStep * f;
                    int64_t cur = pos >> 14;
                    double t = (pos & 0x3FFF) / 16384.0;
                    double v = ((1 - t) * mono[cur] + t * mono[cur + 1]) / 32768.0 * ambient;
                    left += v;
                    right += v;
                }
            }
            // Two units of slack allow for rounding in the mixer's fixed-point interpolation; the
            // first frame outside it is printed and fails the check.
            if (std::abs(out[2 * f] - left * 32768.0) > 2.0 || std::abs(out[2 * f + 1] - right * 32768.0) > 2.0) {
                std::fprintf(stderr, "frame %d: %d %d against %f %f\n", f, out[2 * f], out[2 * f + 1],
                             left * 32768.0, right * 32768.0);
                return false;
            }
        }
        // Moves every source past the checked block so the timed loop mixes new frames rather than
        // repeating the first 1,600.
        ALu_AdvanceSources(device, kBlock);
        return true;
    }

    ALCdevice_stepped* device;
    ALCcontext_rec* context;
    std::vector<int16_t> mono, stereo, out;
    std::vector<ALuint> names;
};

void BM_MixBlock(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    Scene scene(sources);
    if (!scene.CheckFirstBlock()) {
        state.SkipWithError("mix differs from the double-precision reference");
        return;
    }
    int block = 0;
    for (auto _ : state) {
        ++block;
        // Gains alternate between 0.5 and 1.0, neighbouring sources in opposite phase, so every
        // source changes gain on every block.
        for (int i = 0; i < sources; ++i)
            alSourcef(scene.names[i], AL_GAIN, 0.5f + 0.5f * static_cast<float>((block + i) % 2));
        ALu_MixSources(scene.device, scene.out.data(), kBlock);
        ALu_AdvanceSources(scene.device, kBlock);
        benchmark::DoNotOptimize(scene.out.data());
    }
    // Items are sources, so the rate reads per source.
    state.SetItemsProcessed(state.iterations() * sources);
}
// Runs at 32 sources and at 128, the count the 1.67 ms target is set for.
BENCHMARK(BM_MixBlock)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
}  // namespace

/*
 * Tests drive the OpenAL mixer through AudioRig. Each test makes sources and buffers with the AL
 * calls, advances the device with Pump by a frame count, and reads mixed frames back by frame and
 * channel with Out (16-bit) or OutF (float). Captured frames accumulate across pumps, so a frame
 * index runs on from earlier blocks unless ClearCapture resets it to zero first. Tests stop and
 * restart sources by the names 1, 2 and 3, in the order the sources were made. Some tests write
 * context or source records directly to reach values that no setter accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Sound/AudioRig.h"

namespace zkal_test {
namespace ZK_UNITY_ID {
namespace {

// Half of 16-bit full scale. A centred source at the listener plays it at 0.70710677 on each side:
// 16384 × 0.70710677 gives 11585.
constexpr int16_t kHalf = 0x4000;

// A relative source at the listener: the plain play of the audio system.
ALuint PlayAtListener(AudioRig& rig, ALuint buffer, bool looping = false) {
    // A relative source at its default position sits on the listener, so its mono output pans
    // equally to both sides.
    ALuint s = rig.Source();
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, looping ? 1 : 0);
    alSourcePlay(s);
    return s;
}

// A direct source reaches the output unpanned. The resample test expects the raw interpolated
// sample on both channels, and the clipping test sums full-scale samples with no 0.707 factor.
ALuint PlayDirect(AudioRig& rig, ALuint buffer) {
    ALuint s = rig.Source();
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(s);
    return s;
}

TEST(ALuPanningTest, StraightAheadIsAmbientOnBothSides) {
    AudioRig rig;
    PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(4800, kHalf)));
    PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_STEREO16, [] {
        std::vector<int16_t> v;
        for (int i = 0; i < 4800; ++i) v.insert(v.end(), {16384, -16384});
        return v;
    }()));
    rig.device->Pump(1600);
    // The two sources cancel on the right and double on the left; play each alone by muting the other.
    EXPECT_EQ(rig.Out(0, 0), 23170);
    // Source 2 is the stereo one, so only the mono source is left, and it lands evenly on both
    // channels.
    alSourceStop(2);
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    for (size_t f : {0u, 800u, 1599u}) {
        EXPECT_EQ(rig.Out(f, 0), 11585);
        EXPECT_EQ(rig.Out(f, 1), 11585);
    }
    alSourceStop(1);
    alSourcePlay(2);
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    EXPECT_EQ(rig.Out(10, 0), 11585);
    // On its own, the stereo source maps its +16384 and -16384 to their own sides, each scaled by
    // 0.70710677.
    EXPECT_EQ(rig.Out(10, 1), -11585);
}

TEST(ALuPanningTest, DistanceAttenuationAndSide) {
    AudioRig rig;
    ALuint b = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(48000, kHalf));
    ALuint s = rig.Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSource3f(s, AL_POSITION, 10, 0, 0);
    alSourcePlay(s);
    rig.device->Pump(1600);
    // 1638 is 16384 / 10, the gain at ten units, with the source placed fully on the right.
    EXPECT_EQ(rig.Out(100, 1), 1638);  // right
    EXPECT_EQ(rig.Out(100, 0), 0);
    // Far beyond the max distance: attenuated as at the max distance (1/100). The change ramps over
    // one block; the block after holds the new value.
    alSourcef(s, AL_MAX_DISTANCE, 100.0f);
    alSource3f(s, AL_POSITION, 1000, 0, 0);
    // Without a ClearCapture, these frames follow the first 1600. Frames 1600 to 3199 hold the
    // ramp and 3200 onward hold the settled value, so frame 3300 reads 16384 / 100 truncated to
    // 163.
    rig.device->Pump(3200);
    EXPECT_EQ(rig.Out(3200 + 100, 1), 163);
}

TEST(ALuGainsTest, ConeDistanceModelsAndLimits) {
    AudioRig rig;
    ALuint s = rig.Source();
    // The record is read directly so ALu_SourceGains can be called without mixing; channel 0 of g
    // carries the result.
    ALsource_rec* r = rig.context->sourceFirst;
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    float g[kMaxChannels];
    auto gainFor = [&] {
        ALu_SourceGains(r, rig.context, rig.device, r->gain, g);
        return g[0];
    };
    // Listener straight to the side of the source's direction: 90 degrees off axis.
    alSource3f(s, AL_POSITION, 1, 0, 0);
    alSource3f(s, AL_DIRECTION, 0, 0, 1);
    alSourcef(s, AL_CONE_OUTER_GAIN, 0.5f);
    struct Cone {
        float inner, outer, expected;
    };
    // The 90-degree angle is compared with the values as given: up to the inner value the gain is
    // 1, from the outer value on it is the outer gain, and between them it is interpolated. For
    // {0, 180}, 90 is halfway, so 1 + 0.5 × (0.5 − 1) = 0.75.
    for (const Cone& c : {Cone{90, 90, 1.0f}, Cone{45, 45, 0.5f}, Cone{0, 180, 0.75f}, Cone{180, 360, 1.0f}}) {
        alSourcef(s, AL_CONE_INNER_ANGLE, c.inner);
        alSourcef(s, AL_CONE_OUTER_ANGLE, c.outer);
        EXPECT_FLOAT_EQ(gainFor(), c.expected) << c.inner << " " << c.outer;
    }
    alSourcef(s, AL_CONE_INNER_ANGLE, 360);
    alSourcef(s, AL_CONE_OUTER_ANGLE, 360);

    // At distance 4 the expectations fit a reference distance of 1 and a rolloff of 1. Inverse
    // gives 1/(1 + 3) = 0.25; clamped at 2 it gives 1/(1 + 1) = 0.5. Linear with max 5 gives 1 −
    // 3/4 = 0.25, and exponent gives 4^-1 = 0.25. An unknown model value behaves like AL_NONE.
    alSource3f(s, AL_POSITION, 4, 0, 0);
    struct Model {
        ALint model;
        float maxDistance;
        float expected;
    };
    const Model models[] = {
        {AL_INVERSE_DISTANCE, 2.0f, 0.25f},
        {AL_INVERSE_DISTANCE_CLAMPED, 2.0f, 0.5f},
        {AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1.0f},  // max below reference: no attenuation
        {AL_LINEAR_DISTANCE, 5.0f, 0.25f},
        {AL_LINEAR_DISTANCE, 3.0f, 0.0f},            // lowered to max even unclamped
        {AL_EXPONENT_DISTANCE, 100.0f, 0.25f},
        {AL_NONE, 2.0f, 1.0f},
        {0xD007, 2.0f, 1.0f},
    };
    for (const Model& m : models) {
        r->distanceModel = m.model;
        r->maxDistance = m.maxDistance;
        EXPECT_FLOAT_EQ(gainFor(), m.expected) << std::hex << m.model;
    }
    r->distanceModel = AL_NONE;
    alSourcef(s, AL_MAX_GAIN, 0.5f);
    alSourcef(s, AL_MIN_GAIN, 0.8f);
    EXPECT_FLOAT_EQ(gainFor(), 0.8f);  // the minimum wins
    // Values no setter lets in still mix as silence rather than reaching an integer conversion.
    rig.context->listenerGain = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(gainFor(), 0.0f);
}

TEST(ALuResampleTest, StepsFollowRateAndPitch) {
    // Steps are fixed point with 14 fraction bits, so 16384 is one frame. 44100/48000 × 16384 =
    // 15052.8, which truncates; 24000 × 2/48000 gives exactly 16384. A huge pitch is capped at
    // 65536 whole frames per step.
    EXPECT_EQ(ALu_Step(44100, 1.0f, 48000), 15052);
    EXPECT_EQ(ALu_Step(22050, 1.0f, 48000), 7526);
    EXPECT_EQ(ALu_Step(24000, 2.0f, 48000), 16384);
    EXPECT_EQ(ALu_Step(48000, 1e30f, 48000), int64_t{65536} * 16384);
}

TEST(ALuResampleTest, InterpolatesLikeADoublePrecisionLoop) {
    AudioRig rig;
    std::vector<int16_t> ramp(3000);
    // The values wrap every 30000, so most neighbouring samples differ by 37 and any interpolation
    // error shows.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>((i * 37) % 30000 - 15000);
    PlayDirect(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, ramp, 44100));
    rig.device->Pump(1600);
    // With no ClearCapture between the two pumps, output frames 0 to 2599 are continuous. The
    // reference loop below therefore checks that the fractional position carries across the block
    // boundary.
    rig.device->Pump(1000);
    const int64_t step = 15052;
    int64_t pos = 0;
    for (size_t i = 0; i < 2600; ++i) {
        // The bits above 14 select the frame and the low 14 bits give the blend weight; a
        // tolerance of 1 covers float versus double rounding.
        int64_t cur = pos >> 14;
        double t = static_cast<double>(pos & 0x3FFF) / 16384.0;
        double v = (1.0 - t) * ramp[cur] / 32768.0 + t * ramp[cur + 1] / 32768.0;
        int expected = static_cast<int>(v * 32768.0);
        ASSERT_NEAR(rig.Out(i, 0), expected, 1) << i;
        ASSERT_EQ(rig.Out(i, 0), rig.Out(i, 1));
        pos += step;
    }
}

TEST(ALuRampTest, GainChangeFallsLinearlyOverOneBlock) {
    AudioRig rig;
    ALuint s = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(48000, kHalf)));
    rig.device->Pump(1600);
    // The gain change takes effect at the next block, which falls linearly from the old gain to
    // zero. At i = 800, for example, about half of 11585 is expected.
    alSourcef(s, AL_GAIN, 0.0f);
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    for (int i = 0; i < 1600; i += 50) {
        int expected = static_cast<int>(0.5 * 0.70710677 * (1.0 - i / 1600.0) * 32768.0);
        EXPECT_NEAR(rig.Out(i, 0), expected, 1) << i;
    }
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    // Once the ramp block is done, the gain holds at zero.
    for (int i = 0; i < 1600; i += 100) EXPECT_EQ(rig.Out(i, 0), 0);
}

TEST(ALuEndTest, NonLoopingBufferEndsWithinTheBlock) {
    AudioRig rig;
    ALuint s = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, kHalf)));
    rig.device->Pump(1600);
    EXPECT_EQ(rig.Out(98, 0), 11585);
    EXPECT_EQ(rig.Out(99, 0), 11585) << "every frame plays, the last one too";
    // Frames 0 to 99 carry the buffer and frame 100 onward is silent. A stopped source has its
    // play position reset to 0.
    EXPECT_EQ(rig.Out(100, 0), 0);
    EXPECT_EQ(rig.Out(1599, 1), 0);
    EXPECT_EQ(rig.State(s), AL_STOPPED);
    EXPECT_EQ(rig.context->sourceFirst->playPosition, 0u);
}

TEST(ALuEndTest, LoopingKeepsTheExcessAndQueuesHandOver) {
    AudioRig rig;
    ALuint loop = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(150, kHalf)), true);
    rig.device->Pump(1600);
    for (size_t f = 0; f < 1600; f += 7) ASSERT_EQ(rig.Out(f, 0), 11585) << f;
    EXPECT_EQ(rig.State(loop), AL_PLAYING);
    // 1600 frames over a 150-frame loop wrap ten times, leaving 1600 − 1500 = 100 frames into the
    // loop.
    EXPECT_EQ(rig.Int(loop, AL_SAMPLE_OFFSET), 1600 % 150);
    alSourceStop(loop);

    ALuint q = rig.Source();
    alSourcei(q, AL_SOURCE_DIRECT, 1);
    ALuint names[2] = {rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(1000, 1000)),
                       rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(1000, 2000))};
    alSourceQueueBuffers(q, 2, names);
    alSourcePlay(q);
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    // A direct source outputs the raw sample values, so 1000 and 2000 show which buffer plays. The
    // switch happens exactly at frame 1000, and at the block end the source is 600 frames into the
    // second buffer.
    EXPECT_EQ(rig.Out(998, 0), 1000);
    EXPECT_EQ(rig.Out(1000, 0), 2000);
    EXPECT_EQ(rig.Out(1599, 0), 2000);
    EXPECT_EQ(rig.Int(q, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(rig.Int(q, AL_SAMPLE_OFFSET), 600);
    EXPECT_EQ(rig.context->sourceLast->currentBuffer->name, names[1]);
}

TEST(ALuOutputTest, ClipsToSixteenBits) {
    AudioRig rig;
    ALuint full = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(1600, 32767));
    PlayDirect(rig, full);
    PlayDirect(rig, full);
    PlayDirect(rig, rig.Buffer<float>(AL_FORMAT_MONO_FLOAT32, std::vector<float>(1600, -1.5f)));
    rig.device->Pump(1);
    // 1.0 + 1.0 - 1.5 = 0.5 keeps the sum in range; alone, each end clips.
    EXPECT_NEAR(rig.Out(0, 0), 16382, 1);
    alSourceStop(3);
    rig.device->Pump(1);
    // No capture is cleared, so each single-frame pump adds the next index. Two full-scale sources
    // alone clip to 32767, and −1.5 alone clips to −32768.
    EXPECT_EQ(rig.Out(1, 0), 32767);
    alSourceStop(1);
    alSourceStop(2);
    alSourcePlay(3);
    rig.device->Pump(1);
    EXPECT_EQ(rig.Out(2, 0), -32768);
}

TEST(ALuOutputTest, FloatDeviceKeepsValues) {
    AudioRig rig(AL_FORMAT_STEREO_FLOAT32);
    PlayDirect(rig, rig.Buffer<float>(AL_FORMAT_MONO_FLOAT32, std::vector<float>(1600, 1.5f)));
    rig.device->Pump(16);
    // A float device stores the mix unclipped, so 1.5 survives on both channels.
    EXPECT_FLOAT_EQ(rig.OutF(3, 0), 1.5f);
    EXPECT_FLOAT_EQ(rig.OutF(3, 1), 1.5f);
}

TEST(ALuDeviceLayoutTest, StereoSourcesUpmixOnEveryChannelCount) {
    struct Row {
        ALenum format;
        std::vector<int> expected;  // per output channel
    };
    // Left 0.5, right 0.25, each at 0.70710677 from straight ahead; only the two front speakers
    // carry gain, so the upmix's further outputs stay silent. Float order leaves 1 LSB open.
    const Row rows[] = {
        {AL_FORMAT_MONO16, {8689}},
        {AL_FORMAT_STEREO16, {11585, 5792}},
        {AL_FORMAT_QUAD16, {11585, 5792, 0, 0}},
        {AL_FORMAT_51CHN16, {11585, 5792, 0, 0, 0, 0}},
        {AL_FORMAT_71CHN16, {11585, 5792, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.format);
        AudioRig rig(r.format);
        std::vector<int16_t> samples;
        for (int i = 0; i < 100; ++i) samples.insert(samples.end(), {16384, 8192});
        PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_STEREO16, samples));
        // A second, silent source shares the mix, so the expected values come only from the stereo
        // buffer.
        PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100, 0)));
        rig.device->Pump(50);
        ASSERT_EQ(rig.channels, static_cast<int>(r.expected.size()));
        for (int c = 0; c < rig.channels; ++c) EXPECT_NEAR(rig.Out(10, c), r.expected[c], 1) << c;
    }
}

TEST(ALuTimingTest, LateStartBeginsInsideTheBlockAndAdvancesOnlyWhatWasMixed) {
    AudioRig rig;
    rig.device->Pump(1600);
    // 1600 frames at 48000 Hz last 33333 microseconds.
    ASSERT_EQ(ALu_LastMixTime(), 33333);
    // Setting the tick 10000 microseconds past the last mix puts the start 480 frames into the
    // next block, and 1600 − 480 = 1120 frames are mixed.
    alSetAudioTickTime(33333 + 10000);
    ALuint s = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(48000, kHalf)));
    rig.device->ClearCapture();
    rig.device->Pump(1600);
    EXPECT_EQ(rig.Out(479, 0), 0);
    EXPECT_EQ(rig.Out(480, 0), 11585);
    EXPECT_EQ(rig.Int(s, AL_SAMPLE_OFFSET), 1120);
}

TEST(ALuHostileTest, ExtremePitchesShortLoopsAndEmptyBuffers) {
    AudioRig rig;
    // A whole block steps far past a 10-frame loop on every output frame.
    ALuint tiny = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(10, kHalf)), true);
    alSourcef(tiny, AL_PITCH, 256.0f);
    // Position arithmetic past 32 bits: 256 × 1600 frames on a 100,000-frame loop.
    ALuint big = PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(100000, 1)), true);
    alSourcef(big, AL_PITCH, 256.0f);
    // Three short queued buffers crossed within single output frames.
    ALuint q = rig.Source();
    ALuint names[3];
    for (ALuint& n : names) n = rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(5, 100));
    alSourceQueueBuffers(q, 3, names);
    alSourcef(q, AL_PITCH, 64.0f);
    // Three 5-frame buffers at pitch 64 run out within the first output frame; the checks below
    // expect all three processed and the source stopped.
    alSourcePlay(q);
    // The slowest and fastest rates a buffer may have.
    PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(4, kHalf), 1), true);
    PlayAtListener(rig, rig.Buffer<int16_t>(AL_FORMAT_MONO16, std::vector<int16_t>(4, kHalf), kMaxBufferFrequency), true);
    // A looping source on a buffer with no frames ends instead of spinning under the lock.
    ALuint none = 0;
    alGenBuffers(1, &none);
    ALuint empty = PlayAtListener(rig, none, true);

    rig.device->Pump(1600);
    // 256 × 1600 = 409600 frames, which wraps to 9600; the second block reaches 19200.
    EXPECT_EQ(rig.Int(big, AL_SAMPLE_OFFSET), 409600 % 100000);
    EXPECT_EQ(rig.State(tiny), AL_PLAYING);
    EXPECT_EQ(rig.State(q), AL_STOPPED);
    EXPECT_EQ(rig.Int(q, AL_BUFFERS_PROCESSED), 3);
    EXPECT_EQ(rig.State(empty), AL_STOPPED);
    rig.device->Pump(1600);
    EXPECT_EQ(rig.Int(big, AL_SAMPLE_OFFSET), 2 * 9600);

    // Positions that no setter lets in: the mix stays finite and defined.
    rig.context->sourceFirst->position[0] = std::numeric_limits<float>::infinity();
    rig.context->sourceFirst->relative = false;
    rig.device->Pump(1600);
    // The block still mixes, making three blocks of 1600 frames in total.
    EXPECT_EQ(rig.Frames(), 4800u);
}

TEST(ALuHostileTest, UnmixableBufferIsReportedAndStillEnds) {
    AudioRig rig;
    ALuint s = PlayAtListener(rig, rig.Buffer<double>(AL_FORMAT_MONO_DOUBLE_EXT, std::vector<double>(100, 0.5)));
    rig.device->Pump(1600);
    // The log line names the source's one channel and its 8-byte samples. The source still stops,
    // and it outputs silence.
    EXPECT_NE(rig.console.Text().find("no mixing function for 1 source channels 8 source bytes\n"), std::string::npos);
    EXPECT_EQ(rig.State(s), AL_STOPPED);
    EXPECT_EQ(rig.Out(5, 0), 0);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace zkal_test

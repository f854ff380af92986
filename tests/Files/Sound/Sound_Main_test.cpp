/*
 * Drives the sound hardware layer on the stepped device. Checks how many samples each Sound_Tick
 * mixes for a run-loop rate, that a sound ends on the same frame every run, that the audio clock
 * follows mixed frames, that disabled audio opens no context, and that pending layer errors reach
 * the console. TearDown shuts the hardware down and restores the rate and the audio option.
 */
#include "Sound/Sound_Main.h"

#include <gtest/gtest.h>

#include "Run/Run_Main.h"
#include "Services/Options.h"
#include "Files/Sound/AudioData.h"
#include "Files/Sound/AudioRig.h"

namespace zkal_test {
namespace ZK_UNITY_ID {
namespace {

ALCdevice_stepped* Stepped() {
    ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
    // This is null when there is no current context or its device is not the stepped kind.
    return d ? d->AsStepped() : nullptr;
}

class SoundHardwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRate = g_RunLoop.targetFps;
        g_OptNoAudio = false;
    }
    void TearDown() override {
        Sound_ShutdownHardware();
        g_OptNoAudio = false;
        g_RunLoop.targetFps = m_savedRate;
    }
    ScopedEnv stepped{"ZK_AUDIO_STEPPED", "1"};
    ConsoleCapture console;

private:
    int m_savedRate = 60;
};

TEST_F(SoundHardwareTest, SteppedFramesMixTheRunLoopsShareOfSamples) {
    Sound_InitHardware();
    ASSERT_NE(Stepped(), nullptr);
    struct Row {
        int rate, frames;
        int64_t mixed;
    };
    // Each row's total is one whole number of seconds. For example, 7 ticks at 7 give exactly
    // 48000, though 48000 / 7 is not whole, so no remainder is lost.
    for (const Row& r : {Row{60, 600, 480000}, Row{45, 45, 48000}, Row{7, 7, 48000}}) {
        const int64_t before = Stepped()->MixedFrames();
        g_RunLoop.targetFps = r.rate;
        for (int i = 0; i < r.frames; ++i) Sound_Tick();
        EXPECT_EQ(Stepped()->MixedFrames() - before, r.mixed) << r.rate;
    }
    EXPECT_EQ(console.Text(), "");  // no device lines and no layer errors
}

// Frame (1-based) in which a one-second sound started before the first frame stops.
int FrameOfOneSecondSoundEnd() {
    // One second of mono 16-bit samples is 48000 × 2 = 96000 bytes.
    static const std::vector<int16_t> samples(48000, 100);
    Sound_InitHardware();
    ALuint b = alCreateBufferFromPCM(samples.data(), 96000, 1, 16, 48000.0f);
    ALuint s = 0;
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcePlay(s);
    int frame = 0;
    // The result is 0 if the source still plays after 200 ticks.
    for (int i = 1; i <= 200 && !frame; ++i) {
        Sound_Tick();
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) frame = i;
    }
    Sound_ShutdownHardware();
    return frame;
}

TEST_F(SoundHardwareTest, SoundEndsOnTheSameFrameEveryRun) {
    g_RunLoop.targetFps = 60;
    EXPECT_EQ(FrameOfOneSecondSoundEnd(), 60);
    EXPECT_EQ(FrameOfOneSecondSoundEnd(), 60);
}

TEST_F(SoundHardwareTest, AudioClockFollowsTheMixedFrames) {
    audio_test::SetNewAudio(true);  // the audio system stamps the tick time while it is in use
    Sound_InitHardware();
    audio_test::SetNewAudio(false);
    g_RunLoop.targetFps = 50;
    for (int i = 0; i < 10; ++i) Sound_Tick();
    // The tenth tick stamped the time of nine frames of 960 samples.
    EXPECT_EQ(alGetAudioTickTime(), 9 * 960 * 1000000LL / 48000);
    // At 50 ticks per second, a frame is 960 samples. The clock counts all ten frames (200000 µs),
    // while the tick time lags one frame.
    EXPECT_EQ(alAudioClock(), 10 * 960 * 1000000LL / 48000);
}

TEST_F(SoundHardwareTest, NoAudioOpensNothing) {
    g_OptNoAudio = true;
    Sound_InitHardware();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    Sound_Tick();
    Sound_ShutdownHardware();
    EXPECT_EQ(console.Text(), "");
}

TEST_F(SoundHardwareTest, PendingLayerErrorsAreReported) {
    Sound_InitHardware();
    alSetError(AL_INVALID_VALUE);
    SoundHardware_CheckError();
    alSetError(AL_INVALID_ENUM);
    Sound_Tick();
    // 0000a003 and 40963 are the same value in hex and decimal. The error set before the tick is
    // reported with the tick's name.
    EXPECT_EQ(console.Text(), "AL Error : 0000a003(40963)\nOpenAL error: 40962 (SoundHardware::Tick)\n");
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace zkal_test

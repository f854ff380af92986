/*
 * Tests the device layer that alutInit opens, the silent device's timing, and the ALC string,
 * capture and start-up rules. With an unknown SDL driver, start-up prints two console lines and
 * falls back to ALCdevice_null. With SDL's dummy driver, an ALCdevice_sdl is opened and its queue
 * level is watched while a short sound plays. SilentDeviceTest installs FakeClock through
 * Timer_SetClock, so the device's block count follows g_fakeNow instead of real time. A hook run
 * between mix and advance starts a source from another thread mid-block.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Files/Sound/AudioRig.h"
#include "Sound/ZKOpenAL/Host/ALCdevice_sdl.h"
#include "Support/Support_Timer.h"

namespace zkal_test {
namespace ZK_UNITY_ID {
namespace {

const char kNoDevices[] = "No audio output devices found.  Will fallback to use dummy output.\n";
const char kFallBack[] = "Could not initialize audio output device.  Falling back to use dummy output.\n";

// A 100 ms sound from the layer's start-up to its end, through whatever device alutInit opened;
// watch runs at every look while it plays.
void PlayShortSoundToItsEnd(const std::function<void()>& watch = [] {}) {
    // 4800 mono 16-bit samples are 9600 bytes, which at 48000 Hz is 100 ms of sound.
    static const std::vector<int16_t> samples(4800, 1000);
    ALuint b = 0, s = 0;
    alGenBuffers(1, &b);
    ASSERT_EQ(alBufferDataResult(b, AL_FORMAT_MONO16, samples.data(), 9600, 48000), AL_NO_ERROR);
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcePlay(s);
    // watch runs before each state read, so it also sees the device while the sound is still
    // playing.
    EXPECT_TRUE(WaitFor([&] {
        watch();
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }));
}

TEST(ALCdeviceTest, NoDriverFallsBackToTheSilentDevice) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    // Passing nullptr keeps ZK_AUDIO_STEPPED from selecting the stepped device used in the last
    // test.
    ScopedEnv stepped("ZK_AUDIO_STEPPED", nullptr);
    ConsoleCapture console;
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    const std::string text = console.Text();
    const size_t first = text.find(kNoDevices), second = text.find(kFallBack);
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // The no-devices line must come before the fallback line.
    EXPECT_LT(first, second);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(alcGetContextsDevice(alcGetCurrentContext())), nullptr);
    // The sound still has to reach AL_STOPPED on the silent device.
    PlayShortSoundToItsEnd();
    EXPECT_TRUE(alutExit());
}

TEST(ALCdeviceTest, SdlDeviceKeepsItsQueueFilledAndStopsCleanly) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ScopedEnv stepped("ZK_AUDIO_STEPPED", nullptr);
    ConsoleCapture console;
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    auto* device = dynamic_cast<ALCdevice_sdl*>(alcGetContextsDevice(alcGetCurrentContext()));
    ASSERT_NE(device, nullptr) << console.Text();
    // The list is checked for emptiness first because its first entry is used to build the
    // expected line.
    ASSERT_FALSE(ALCdevice_sdl::DeviceList().empty());
    // "null" names no device, so the first one is taken, and said so once.
    const std::string line =
        "Unable to find output device \"null\" defaulting to \"" + ALCdevice_sdl::DeviceList()[0] + "\"\n";
    EXPECT_EQ(console.Text(), line);
    EXPECT_NE(ALCdevice_sdl::DeviceList()[0].find(" via SDL"), std::string::npos);

    // One block is 1600 × 4 = 6400 in lastQueued's units; the wait makes sure at least one block
    // is queued before the sound starts.
    const uint32_t block = 1600 * 4;
    EXPECT_TRUE(WaitFor([&] { return device->lastQueued.load() >= block; }));
    uint32_t most = 0;
    PlayShortSoundToItsEnd([&] {
        uint32_t q = device->lastQueued.load();
        if (q > most) most = q;
    });
    // The thread tops the queue up to four blocks and finds at least one still queued.
    EXPECT_GE(most, block);
    EXPECT_LE(most, 4 * block);
    // The thread is still running after playback; alutExit must then clear the current context.
    EXPECT_TRUE(device->thread.Running());
    EXPECT_TRUE(alutExit());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// Written by the test thread and read by the device thread through FakeClock, so it is atomic.
std::atomic<uint64_t> g_fakeNow{0};
uint64_t FakeClock() { return g_fakeNow.load(); }

class SilentDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fakeNow = 0;
        Timer_SetClock(FakeClock);
    }
    void TearDown() override { Timer_SetClock(nullptr); }
    // Moves the fake clock and waits until the device's thread has looked at it twice.
    static void SetClockAndSettle(ALCdevice_null* d, uint64_t now) {
        g_fakeNow = now;
        // Two passes are awaited, not one: a pass already running when the time was stored may
        // have read the old value, but the next pass must see the new one.
        const int64_t seen = d->passes.load();
        ASSERT_TRUE(WaitFor([&] { return d->passes.load() >= seen + 2; }));
    }
};

TEST_F(SilentDeviceTest, MixesWholeBlocksOfElapsedTimeAndCarriesTheRest) {
    // The silent device is driven without a context; the step comments below imply 48 frames per
    // 1000 clock units.
    auto* d = new ALCdevice_null;
    ALu_BuildPanningTable(d);
    d->StartPlayback();
    SetClockAndSettle(d, 0);
    EXPECT_EQ(d->blocksMixed.load(), 0);
    SetClockAndSettle(d, 110000);  // 5280 frames: three blocks, 480 frames carried
    EXPECT_EQ(d->blocksMixed.load(), 3);
    SetClockAndSettle(d, 130000);  // 480 + 960 frames: still short of a block
    EXPECT_EQ(d->blocksMixed.load(), 3);
    SetClockAndSettle(d, 134000);  // 1632 frames due
    EXPECT_EQ(d->blocksMixed.load(), 4);
    alcCloseDevice(d);
}

// Shared with the hook through hookData; armed lets the hook act only once.
struct LateStart {
    ALuint source = 0;
    std::atomic<bool> armed{false};
    std::thread player;
};

void PlayFromAnotherThread(void* data) {
    auto* late = static_cast<LateStart*>(data);
    // exchange clears the flag, so only the first pass after arming starts a player and later
    // passes return at once.
    if (!late->armed.exchange(false)) return;
    late->player = std::thread([late] { alSourcePlay(late->source); });
    // Time for the player to get in, were the lock let go between the mix and the advance.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(SilentDeviceTest, SourceStartedDuringABlockIsMixedFromItsFirstFrame) {
    auto* d = new ALCdevice_null;
    ALu_BuildPanningTable(d);
    ALCcontext_rec* c = alcCreateContext(d, nullptr);
    alcMakeContextCurrent(c);
    alSetAudioTickTime(0);
    // One second of sound, longer than the two blocks mixed here.
    static const std::vector<int16_t> samples(48000, 1000);
    ALuint b = 0;
    LateStart late;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, samples.data(), 96000, 48000);
    alGenSources(1, &late.source);
    alSourcei(late.source, AL_BUFFER, static_cast<ALint>(b));
    d->hookData = &late;
    d->betweenMixAndAdvance = PlayFromAnotherThread;
    d->StartPlayback();
    SetClockAndSettle(d, 0);  // the thread has taken its start time
    // Armed only after the first settle, so the hook fires in the block mixed at 34000 (1632
    // frames, one block).
    late.armed = true;
    SetClockAndSettle(d, 34000);
    ASSERT_EQ(d->blocksMixed.load(), 1);
    // Joined before the next step so that alSourcePlay has returned before block two is mixed.
    late.player.join();
    SetClockAndSettle(d, 68000);
    ASSERT_EQ(d->blocksMixed.load(), 2);
    ALint offset = 0;
    alGetSourcei(late.source, AL_SAMPLE_OFFSET, &offset);
    // 1600 is exactly one block from frame 0: the source joined in block two, and the advance
    // after block one did not move it.
    EXPECT_EQ(offset, 1600);
    alcMakeContextCurrent(nullptr);
    alcCloseDevice(d);
    alcDestroyContext(c);
    ALu_Release();
}

TEST(ALCdeviceTest, StringsCaptureAndStartUpRules) {
    ScopedEnv stepped("ZK_AUDIO_STEPPED", "1");
    ConsoleCapture console;
    int argc = 0;
    // A non-null argc with a null argv is refused, so alutExit then finds nothing open.
    EXPECT_FALSE(alutInit(&argc, nullptr));
    EXPECT_FALSE(alutExit());
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    EXPECT_FALSE(alutInit(nullptr, nullptr));
    ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(d->AsStepped(), nullptr);
    EXPECT_STREQ(alcGetString(d, ALC_DEVICE_SPECIFIER), "ZKOpenAL Device");
    // Without a device, the device specifier is null but the capture specifier is an empty string;
    // with a device, the reverse holds.
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_STREQ(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), "");
    EXPECT_EQ(alcGetString(d, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcCaptureOpenDevice("x", 44100, AL_FORMAT_MONO16, 1024), nullptr);
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 0, 0, 0), nullptr);
    ALint samples = -1;
    alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);
    // 0x1234 is 4660, the number the console line reports.
    alcGetIntegerv(d, 0x1234, 1, &samples);
    EXPECT_EQ(console.Text(),
              "ZKOpenAl alcGetString currently does not support getting the name of a device\n"
              "ZKOpenAl alcGetIntegerv currently does not support parameter 4660\n");
    EXPECT_TRUE(alutExit());
    EXPECT_FALSE(alutExit());
    // Started again after an exit.
    EXPECT_TRUE(alutInit(&argc, nullptr) == 0);
    char arg0[] = "";
    char* argv[] = {arg0};
    // argc 0 with an argv holding one empty string is accepted.
    EXPECT_TRUE(alutInit(&argc, argv));
    EXPECT_TRUE(alutExit());
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace zkal_test

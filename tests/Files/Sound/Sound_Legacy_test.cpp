// The older sound system: legacy SOND/AUDO readers, the sound list, slots, hardware sounds, fades
// and the sound_* built-ins, on the stepped device with a recording media host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Sound/AudioData.h"
#include "Files/Sound/AudioRig.h"
#include "Files/Sound/MciRecorder.h"
#include "Function/Function_Families.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Paths.h"
#include "Services/Options.h"
#include "Sound/Sound_Main.h"
#include "Sound/Sound_Mci.h"
#include "Sound/ZKOpenAL/ALCdevice.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {
using namespace zkal;

// A legacy SOND entry: kind in the flags word, preload in the group word, the audio index last.
zkdata::SoundEntry Legacy(const char* name, int kind, const char* file, uint32_t audioIndex, bool preload = true,
                          float volume = 1.0f) {
    // The type is the file name from its last dot onward, so "c.mid" gives ".mid". A name with no
    // dot makes rfind return npos, and substr then throws std::out_of_range.
    zkdata::SoundEntry e;
    e.name = name;
    e.flags = static_cast<uint32_t>(kind);
    const std::string f = file;
    e.type = f.substr(f.rfind('.'));
    e.file = f;
    e.volume = volume;
    e.group = preload ? 1 : 0;
    e.audioFile = audioIndex;
    return e;
}

// Each test starts with a 60-frame run loop, audio on, the legacy system chosen, the recorder as
// media host and a fresh built-in table. Each ends with the hardware and sound list released.
class LegacySoundTest : public ::testing::Test {
protected:
    // The recorder must be the host before MCIMusic_Init. The function table is freed before
    // Function_Sound_Init, so Call finds freshly registered sound built-ins.
    void SetUp() override {
        m_savedFps = g_RunLoop.targetFps;
        g_RunLoop.targetFps = 60;
        g_OptNoAudio = false;
        SetNewAudio(false);
        Mci_SetHost(&mci);
        MCIMusic_Init();
        Function_FreeAll();
        Function_Sound_Init();
    }
    // The hardware goes down before the sound list is freed. Then the host is cleared and the
    // globals SetUp changed are put back, so no host pointer or frame rate leaks into the next
    // test.
    void TearDown() override {
        Sound_ShutdownHardware();
        Sound_FreeAll();
        Mci_SetHost(nullptr);
        Function_FreeAll();
        g_OptNoAudio = false;
        g_RunLoop.targetFps = m_savedFps;
    }
    // The file is kept in data because the DataView points into those bytes. The && chain stops at
    // the first missing chunk or refused reader, so Wave_Init runs only after Sound_Init has
    // accepted the list.
    bool Load(const std::vector<zkdata::SoundEntry>& sounds, const std::vector<Bytes>& files) {
        zkdata::DataFileWriter w;
        w.SondChunk(sounds);
        w.AudoChunk(files);
        w.StringPoolChunk();
        data = w.Finish();
        DataView v{data.data(), data.size(), nullptr};
        size_t so, sl, ao, al;
        return FindChunk(data, "SOND", &so, &sl) && FindChunk(data, "AUDO", &ao, &al) && Sound_Init(v, so, sl) &&
               Wave_Init(v, ao, al);
    }
    // The stepped device is taken from the current context. It stays null when there is no context
    // or the device is another kind, and its capture is kept so tests can read what was mixed.
    void Start() {
        Sound_InitHardware();
        Sound_Prepare();
        ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
        stepped = d ? d->AsStepped() : nullptr;
        if (stepped) stepped->KeepCapture(true);
    }
    // A missing name marks the test failed but still returns undefined. The call gets null self
    // and other.
    RValue Call(const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        RValue r = RValue_MakeUndefined();
        if (id >= 0) Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    }
    // -999 stands for a result that is not a real, so an undefined answer never matches an
    // expected 0 or 1.
    double Num(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        return RValue_Kind(&r) == VALUE_REAL ? r.val : -999;
    }
    ALint State(ALuint s) {
        ALint v = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &v);
        return v;
    }
    float Gain(ALuint s) {
        float g = -1;
        alGetSourcef(s, AL_GAIN, &g);
        return g;
    }

    // Members are built before SetUp runs, so this setting is in place when Start opens the
    // hardware.
    zkal_test::ScopedEnv steppedEnv{"ZK_AUDIO_STEPPED", "1"};
    zkal_test::ConsoleCapture console;
    MciRecorder mci;
    Bytes data;
    ALCdevice_stepped* stepped = nullptr;

private:
    int m_savedFps = 60;
};

RValue R(double d) { return RValue_MakeReal(d); }

TEST_F(LegacySoundTest, ReadsTheListAndGivesAWaveOnlyToIndicesInsideTheAudioChunk) {
    // snd_a appears at indices 0 and 2. snd_b asks for audio index 7, while the AUDO chunk holds
    // one file.
    ASSERT_TRUE(Load({Legacy("snd_a", 0, "a.wav", 0), Legacy("snd_b", 0, "b.wav", 7), Legacy("snd_a", 1, "c.mid", 0)},
                     {Wav(200)}));
    EXPECT_EQ(Sound_GetCount(), 3);
    EXPECT_STREQ(Sound_GetName(1), "snd_b");
    // Index 3 is one past the three entries, so the name comes back as the "<undefined>" text.
    EXPECT_STREQ(Sound_GetName(3), "<undefined>");
    EXPECT_EQ(Sound_Find("snd_a"), 0);  // the lower index of a shared name
    EXPECT_EQ(Sound_Find("SND_A"), -1);
    ASSERT_NE(Sound_Data(0)->wave, nullptr);
    EXPECT_EQ(Sound_Data(0)->waveSize, Wav(200).size());
    EXPECT_EQ(Sound_Data(1)->wave, nullptr);  // index 7 lies past the chunk's one entry
    EXPECT_EQ(Sound_Data(0)->extension, ".wav");
    EXPECT_TRUE(Sound_Data(0)->preload);
    EXPECT_EQ(console.Text(), "Sound_Init()\nWave_Init()\n");
}

TEST_F(LegacySoundTest, DamagedChunksAreRefusedWithoutReadingOutsideTheBlock) {
    ASSERT_TRUE(Load({Legacy("snd_a", 0, "a.wav", 0)}, {Wav(200)}));
    size_t so, sl, ao, al;
    ASSERT_TRUE(FindChunk(data, "SOND", &so, &sl) && FindChunk(data, "AUDO", &ao, &al));
    uint32_t entry, audioEntry;
    // Each chunk starts with its entry count, followed by the absolute offset of its first entry.
    // These offsets locate the fields the rows below damage.
    std::memcpy(&entry, &data[so + 4], 4);
    std::memcpy(&audioEntry, &data[ao + 4], 4);
    struct Row {
        const char* what;
        size_t at;
        uint32_t value;
        bool sondOk, hasWave;
    };
    // This is ten bytes past the end of the whole block, so any offset or length set to it points
    // outside.
    const uint32_t big = static_cast<uint32_t>(data.size()) + 10;
    // Each row overwrites one 32-bit word. sondOk says whether the list reader must still accept
    // the block, and hasWave whether entry 0 keeps a wave. For example, an audio index of
    // 0xFFFFFFFF leaves the list valid but the sound without audio.
    const Row rows[] = {
        {"count past the chunk", so, 1000, false, false},
        {"entry past the block", so + 4, big, false, false},
        {"entry whose last field leaves the block", so + 4, static_cast<uint32_t>(data.size()) - 8, false, false},
        {"name reference outside", entry, big, false, false},
        {"extension reference outside", entry + 8, big, false, false},
        {"file reference outside", entry + 12, big, false, false},
        {"audio index negative", entry + 32, 0xFFFFFFFFu, true, false},
        {"audio entry past the block", ao + 4, big, true, false},
        {"audio length past the block", audioEntry, big, true, false},
        {"audio count past the chunk", ao, 1000, true, false},
    };
    // Every row starts from the undamaged bytes, so one damage never hides another.
    const Bytes good = data;
    for (const Row& r : rows) {
        data = good;
        std::memcpy(&data[r.at], &r.value, 4);
        DataView v{data.data(), data.size(), nullptr};
        EXPECT_EQ(Sound_Init(v, so, sl), r.sondOk) << r.what;
        // A refused list leaves no sounds, and the audio reader is then not tried.
        if (!r.sondOk) {
            EXPECT_EQ(Sound_GetCount(), 0) << r.what;
            continue;
        }
        const bool wavesOk = Wave_Init(v, ao, al);
        // Only an oversized count refuses the audio chunk as a whole. The other audio damages are
        // accepted, and entry 0 just gets no wave.
        EXPECT_EQ(wavesOk, std::string(r.what) != "audio count past the chunk") << r.what;
        EXPECT_EQ(Sound_Data(0)->wave != nullptr, r.hasWave) << r.what;
    }
}

TEST_F(LegacySoundTest, TheFifthPlayRestartsTheOldestSource) {
    ASSERT_TRUE(Load({Legacy("snd_a", 0, "a.wav", 0)}, {Wav(48000 * 2)}));
    Start();
    const int slot = Sound_Data(0)->slot;
    ASSERT_GE(slot, 0);
    HardwareSound* h = Sound_SlotHardware(slot);
    ASSERT_NE(h, nullptr);
    // A tick follows each play, so the first source has mixed samples by the fifth play. After
    // four plays, every source of the hardware sound is playing.
    for (int i = 0; i < 4; ++i) {
        Call("sound_play", {R(0)});
        Sound_Tick();
    }
    for (ALuint s : h->sources) EXPECT_EQ(State(s), AL_PLAYING);
    ALint before = 0;
    alGetSourcei(h->sources[0], AL_SAMPLE_OFFSET, &before);
    EXPECT_GT(before, 0);
    // With every source busy, the fifth play restarts sources[0] from sample 0 and advances
    // nextSource to 1.
    Call("sound_play", {R(0)});
    ALint after = -1;
    alGetSourcei(h->sources[0], AL_SAMPLE_OFFSET, &after);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(h->nextSource, 1);
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 1);
    Call("sound_stop", {R(0)});
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 0);
}

TEST_F(LegacySoundTest, VolumesArriveAfterOneFrameAndFadesStepByTheFrameRate) {
    ASSERT_TRUE(Load({Legacy("snd_a", 0, "a.wav", 0, true, 1.0f)}, {Wav(48000 * 4)}));
    Start();
    HardwareSound* h = Sound_SlotHardware(Sound_Data(0)->slot);
    ASSERT_NE(h, nullptr);
    Call("sound_loop", {R(0)});
    Sound_Tick();
    // The new volume waits for the next Sound_Tick. That tick sets the hardware sound, its source
    // gain and the record.
    Call("sound_volume", {R(0), R(0.25)});
    EXPECT_FLOAT_EQ(h->volume, 1.0f);  // nothing changes at once
    Sound_Tick();
    EXPECT_FLOAT_EQ(h->volume, 0.25f);
    EXPECT_FLOAT_EQ(Gain(h->sources[0]), 0.25f);
    EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.25);
    // A fade to 1.0 over 0 ms lands in full on the next tick.
    Call("sound_fade", {R(0), R(1.0), R(0)});
    Sound_Tick();
    EXPECT_FLOAT_EQ(h->volume, 1.0f);
    EXPECT_DOUBLE_EQ(Sound_Data(0)->volume, 0.25);  // a fade leaves the record's volume
    // No room is current: 30 frames per second, step 33 ms; 1000 ms is 30 steps.
    Call("sound_fade", {R(0), R(0.0), R(1000)});
    EXPECT_EQ(h->stepsLeft, 30);
    // With major version 2 and the timer at 60, the step becomes 1000 / 60, which truncates to 16
    // ms. Then 1000 / 16 truncates to 62 steps.
    g_General.major = 2;
    g_FrameTimer.SetFPS(60);
    Call("sound_fade", {R(0), R(0.0), R(1000)});
    EXPECT_EQ(h->stepsLeft, 62);  // 1000 / (1000 / 60) = 62
    g_General.major = 0;
    g_FrameTimer.SetFPS(0);
    // 62 ticks use up every step, leaving the volume at the fade's target of 0.
    for (int i = 0; i < 62; ++i) Sound_Tick();
    EXPECT_EQ(h->stepsLeft, 0);
    EXPECT_NEAR(h->volume, 0.0f, 1e-5);
}

TEST_F(LegacySoundTest, MusicGoesToTheMp3PlayerByFileName) {
    ASSERT_TRUE(Load({Legacy("mus", 1, "theme.mid", 0), Legacy("fx", 0, "a.wav", 0)}, {Wav(200)}));
    Start();
    // The scripted "playing" reply is what sound_isplaying reports as 1.
    mci.answers["status MediaFile1 mode"] = "playing";
    Call("sound_play", {R(0)});
    ASSERT_GE(mci.sent.size(), 4u);
    // The file is named under the game folder, with .mid replaced by .mp3, under alias number 1.
    EXPECT_EQ(mci.sent[0], std::string("open \"") + Platform_GetGameDirectory() + "theme.mp3\" type mpegvideo alias MediaFile1");
    EXPECT_EQ(Sound_Music().file, "theme.mp3");
    mci.sent.clear();
    // While the music is active, sound_isplaying costs exactly one status query.
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 1);
    EXPECT_EQ(mci.sent, (std::vector<std::string>{"status MediaFile1 mode"}));
    // stop_all stops the music but keeps its name, so the player is still asked.
    mci.sent.clear();
    Call("sound_stop_all", {});
    EXPECT_EQ(MCIMusic_AliasNumber(), 0);
    EXPECT_EQ(Sound_Music().file, "");
    mci.answers.clear();
    mci.sent.clear();
    // With the alias number at 0, the query goes to MediaFile0, and the empty reply counts as not
    // playing.
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 0);
    EXPECT_EQ(mci.sent, (std::vector<std::string>{"status MediaFile0 mode"}));
    // sound_stop forgets the name: the effect path answers from the slot.
    Call("sound_play", {R(0)});
    Call("sound_stop", {R(0)});
    mci.sent.clear();
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 0);
    EXPECT_TRUE(mci.sent.empty());
}

TEST_F(LegacySoundTest, UnderTheAudioSystemOnlyTheThreeSoundRowsReport) {
    SetNewAudio(true);
    struct Row {
        const char* name;
        int argc;
        bool reports;
    };
    // reports marks the three 3D setters that still name the missing sound in the error text.
    const Row rows[] = {
        {"sound_play", 1, false}, {"sound_loop", 1, false}, {"sound_stop", 1, false},
        {"sound_stop_all", 0, false}, {"sound_isplaying", 1, false}, {"sound_volume", 2, false},
        {"sound_fade", 3, false}, {"sound_pan", 2, false}, {"sound_background_tempo", 1, false},
        {"sound_global_volume", 1, false}, {"sound_set_search_directory", 1, false},
        {"sound_effect_set", 2, false}, {"sound_effect_chorus", 8, false}, {"sound_effect_compressor", 7, false},
        {"sound_effect_echo", 6, false}, {"sound_effect_flanger", 8, false}, {"sound_effect_gargle", 3, false},
        {"sound_effect_equalizer", 4, false}, {"sound_effect_reverb", 5, false},
        {"sound_3d_set_sound_position", 4, false}, {"sound_3d_set_sound_velocity", 4, true},
        {"sound_3d_set_sound_distance", 3, true}, {"sound_3d_set_sound_cone", 7, true},
    };
    for (const Row& r : rows) {
        // The text is cleared per row, so one built-in's report cannot be read as another's.
        Error_SetLastText(nullptr);
        RValue res = Call(r.name, std::vector<RValue>(static_cast<size_t>(r.argc), R(0)));
        EXPECT_EQ(RValue_Kind(&res), static_cast<uint32_t>(VALUE_UNDEFINED)) << r.name;
        const std::string last = Error_LastText();
        EXPECT_EQ(last.find("Sound does not exist.") != std::string::npos, r.reports) << r.name << ": " << last;
    }
    SetNewAudio(false);
}

TEST_F(LegacySoundTest, WithoutSoundStopStillReadsItsArgument) {
    // The threadsafe style re-runs the test binary for the death check instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_OptNoAudio = true;
    // A value of no number kind is a fatal type error, so reading the argument shows as the exit.
    Call("sound_play", {RValue_MakeUndefined()});
    // sound_play and sound_isplaying return with the process still running, so they never read the
    // argument. Only sound_stop is expected to exit.
    Call("sound_isplaying", {RValue_MakeUndefined()});
    EXPECT_EXIT(Call("sound_stop", {RValue_MakeUndefined()}), ::testing::ExitedWithCode(1), "");
}

TEST_F(LegacySoundTest, AddedSoundsReadOnlyConfinedFilesAndKeepTheirEntry) {
    const std::string dir = Platform_GetGameDirectory();
    const Bytes wav = Wav(400);
    const std::string name = "legacy_added.wav";
    // The file goes into the game folder, since the adds below refuse absolute paths and paths
    // climbing out of it.
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    Start();
    // Start ran without Load. A failed add returns -1 yet appends an entry under the requested
    // name, hence the count of 1.
    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    EXPECT_EQ(Sound_GetCount(), 1);
    EXPECT_STREQ(Sound_GetName(0), "missing.wav");
    EXPECT_EQ(Sound_Add("/etc/passwd", 0, true), -1);
    EXPECT_EQ(Sound_Add("../../../../../../etc/hostname", 0, true), -1);
    // Three failed adds hold indices 0 to 2, so this one lands at 3, with a slot and hardware
    // behind it.
    const int i = Sound_Add(name.c_str(), 0, true);
    ASSERT_EQ(i, 3);
    EXPECT_GE(Sound_Data(i)->slot, 0);
    EXPECT_NE(Sound_SlotHardware(Sound_Data(i)->slot), nullptr);
    // A refused replacement keeps the old name. An index past the list is refused as well.
    EXPECT_FALSE(Sound_Replace(i, "/etc/passwd", 0, true));
    EXPECT_STREQ(Sound_GetName(i), name.c_str());
    EXPECT_FALSE(Sound_Replace(99, name.c_str(), 0, true));
    EXPECT_TRUE(Sound_Delete(i));
    EXPECT_FALSE(Sound_Exists(i));
    EXPECT_FALSE(Sound_Delete(i));
    std::remove((dir + name).c_str());
}


// The fixture MP3 played as a kind-1 sound through the default host: the capture carries the
// reference decode times the music volume.
class LegacyMp3Test : public LegacySoundTest {
protected:
    void SetUp() override {
        LegacySoundTest::SetUp();
        // With no host set, Mci_Host returns the default host. The recorder forwards to it, so
        // real decoding happens while every command is logged.
        Mci_SetHost(nullptr);
        mci.forward = Mci_Host();  // the default host, with the commands recorded on the way
        Mci_SetHost(&mci);
        const Bytes mp3 = Fixture("sine_1s.mp3");
        ref = Fixture("sine_1s.mp3.pcm");
        // Each test has its own file: ctest runs the tests of this fixture side by side in one game
        // folder, and one test's tear-down must not delete the file another is about to open.
        const std::string name =
            std::string("legacy_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mp3";
        path = std::string(Platform_GetGameDirectory()) + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(mp3.data(), 1, mp3.size(), f);
        std::fclose(f);
        ASSERT_TRUE(Load({Legacy("mus", 1, name.c_str(), 0)}, {Wav(200)}));
        Start();
        ASSERT_NE(stepped, nullptr);
        stepped->frequency = 44100;  // the file's rate: no resampling between decode and capture
        // At 4 bytes per stereo 16-bit frame, this needs more than 40000 reference frames.
        ASSERT_GT(ref.size(), 4u * 40000);
    }
    // The base tear-down releases the hardware and sound list and clears the host before the
    // default host is released and the file deleted.
    void TearDown() override {
        LegacySoundTest::TearDown();
        Mci_ReleaseDefaultHost();
        std::remove(path.c_str());
    }
    int16_t RefAt(size_t frame, int c) const {
        int16_t v;
        // The frame index wraps modulo the decode length, so looped output compares against
        // repeats. For example, frame Frames() + 5 reads frame 5 at byte 20 + 2c.
        std::memcpy(&v, &ref[(frame % Frames()) * 4 + 2 * static_cast<size_t>(c)], 2);
        return v;
    }
    int16_t CapAt(size_t frame, int c) const {
        int16_t v;
        std::memcpy(&v, &stepped->Captured()[frame * 4 + 2 * static_cast<size_t>(c)], 2);
        return v;
    }
    size_t Frames() const { return ref.size() / 4; }
    // Capture frame where the decode's first frame lies (the first non-zero samples aligned).
    size_t Origin() const {
        size_t r = 0, c = 0;
        while (r < Frames() && RefAt(r, 0) == 0) ++r;
        while (c < stepped->Captured().size() / 4 && CapAt(c, 0) == 0) ++c;
        // For example, first non-zero frames at 3 in the reference and 1003 in the capture give an
        // origin of 1000.
        return c - r;
    }
    // Largest difference over capture frames [from, to) from the decode times the gain.
    int Worst(size_t origin, size_t from, size_t to, double gain) const {
        int worst = 0;
        for (size_t i = from; i < to; ++i)
            for (int c = 0; c < 2; ++c) {
                // Capture frame i is matched with decode frame i - origin, scaled and rounded. The
                // result is the largest absolute difference over both channels.
                const int want = static_cast<int>(std::lround(RefAt(i - origin, c) * gain));
                worst = std::max(worst, std::abs(CapAt(i, c) - want));
            }
        return worst;
    }
    Bytes ref;
    std::string path;
};

TEST_F(LegacyMp3Test, PlaysTheDecodeOnceAndThenReportsTheEnd) {
    Call("sound_play", {R(0)});
    stepped->ClearCapture();
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 1);
    // At 60 ticks per second, 90 ticks mix a second and a half.
    for (int i = 0; i < 90; ++i) Sound_Tick();
    const size_t origin = Origin();
    ASSERT_LE(origin + Frames(), stepped->Captured().size() / 4);
    EXPECT_LE(Worst(origin, origin, origin + Frames(), 1.0), 1);
    // Every sample past the decode is silent, showing a single pass.
    for (size_t i = origin + Frames(); i < stepped->Captured().size() / 4; ++i) ASSERT_EQ(CapAt(i, 0), 0) << i;
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 0);
}

TEST_F(LegacyMp3Test, RepeatLoopsWithoutAGapAndTheVolumeHalvesTheOutput) {
    Call("sound_loop", {R(0)});
    stepped->ClearCapture();
    // 130 ticks, just over two seconds, fit two full passes after the origin.
    for (int i = 0; i < 130; ++i) Sound_Tick();
    const size_t origin = Origin();
    ASSERT_LE(origin + 2 * Frames(), stepped->Captured().size() / 4);
    // RefAt wraps, so matching over two lengths shows the second pass follows the first with no
    // gap.
    EXPECT_LE(Worst(origin, origin, origin + 2 * Frames(), 1.0), 1);
    EXPECT_EQ(Num("sound_isplaying", {R(0)}), 1);
    mci.sent.clear();
    Call("sound_volume", {R(0), R(0.5)});
    Sound_Tick();
    // The volume reaches the player on the next tick, multiplied by 1000.
    EXPECT_EQ(mci.sent, (std::vector<std::string>{"setaudio MediaFile1 volume to 500"}));
    EXPECT_FLOAT_EQ(Sound_Music().volume, 0.5f);
    const size_t from = stepped->Captured().size() / 4 + 1600;  // past the block that ramps the gain
    for (int i = 0; i < 20; ++i) Sound_Tick();
    const size_t to = stepped->Captured().size() / 4;
    ASSERT_GT(to, from + 1000);
    EXPECT_LE(Worst(origin, from, to, 0.5), 1);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

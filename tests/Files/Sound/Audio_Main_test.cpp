/*
 * Tests the core audio system: parsing of the SOND and AUDO chunks, voice allocation and stealing,
 * stops, fades, pitch, channel counts, lengths, ids and the no-audio modes. Most tests call the
 * rig's Start and then advance time with Frames. At 60 fps and 48 kHz, one tick mixes 800 stereo
 * 16-bit frames into the stepped capture. The rig's Voice finds a live voice by id, and
 * SourceState reads the OpenAL state of that voice's source.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Sound/AudioSystemRig.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

const Bytes kLongWav = Wav(96000);  // one second at 48 kHz

TEST(AudioLoad, DamagedChunksAreRefusedAndOutOfRangeFilesLeaveSoundsSilent) {
    zkal_test::ConsoleCapture console;
    GameAudio g;
    // Two sounds but only one AUDO file: snd_b's file index 7 has no file, so it gets no data but
    // can still be found by name.
    ASSERT_TRUE(g.Build({Sound("snd_a", 101, 0), Sound("snd_b", 101, 7)}, {Wav(100)}));
    ASSERT_NE(Audio_GetSound(0), nullptr);
    EXPECT_NE(Audio_GetSound(0)->data, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);  // file index past the AUDO count
    EXPECT_EQ(Audio_Find("snd_b"), 1);
    // Type 101 sounds here get ".wav" added to their name.
    EXPECT_STREQ(Audio_GetSound(0)->name, "snd_a.wav");

    size_t so, sl, ao, al;
    ASSERT_TRUE(FindChunk(g.file, "SOND", &so, &sl));
    ASSERT_TRUE(FindChunk(g.file, "AUDO", &ao, &al));
    auto patch = [&](size_t at, uint32_t v) {
        Bytes f = g.file;
        std::memcpy(&f[at], &v, 4);
        return f;
    };
    uint32_t entry0, file0;
    // so + 4 holds the first SOND entry's offset, and entry0 is that entry; ao + 4 and file0 are
    // the same for AUDO.
    std::memcpy(&entry0, &g.file[so + 4], 4);
    std::memcpy(&file0, &g.file[ao + 4], 4);
    struct Case {
        const char* what;
        Bytes file;
        bool sond;
        size_t length;
    };
    const Case cases[] = {
        {"sound count past the chunk", patch(so, 1000), true, sl},
        {"entry offset past the file", patch(so + 4, static_cast<uint32_t>(g.file.size())), true, sl},
        {"entry straddling the end", patch(so + 4, static_cast<uint32_t>(g.file.size() - 20)), true, sl},
        {"name offset past the file", patch(entry0, 0xFFFFFFF0u), true, sl},
        {"audio count past the chunk", patch(ao, 1000), false, al},
        {"audio entry offset past the file", patch(ao + 4, static_cast<uint32_t>(g.file.size() + 8)), false, al},
        {"audio size past the end", patch(file0, 0x7FFFFFFFu), false, al},
        {"chunk too short for its count", g.file, true, 2},
    };
    // Each case loads its patched copy at the original chunk offsets, and every case must be
    // refused.
    for (const Case& c : cases) {
        DataView v{c.file.data(), c.file.size(), nullptr};
        const bool ok = c.sond ? Audio_Load(v, so, c.length) : Audio_WAVs(v, ao, c.length);
        EXPECT_FALSE(ok) << c.what;
    }
    Audio_Shutdown();
}

TEST_F(AudioSystemTest, AllocationReusesGrowsStealsByPriorityAndProtectsOgg) {
    Start({Sound("wav", 101, 0), Sound("ogg", 102, 1)}, {kLongWav, Fixture("stereo_10s.ogg")});
    // Four sources: a and b at priority 0, c and d at 5, filled in source order.
    Audio_SetChannelCount(4);
    ASSERT_EQ(Audio_SourceCount(), 4);
    const int a = Audio_PlaySound(0, 0, 0), b = Audio_PlaySound(0, 0, 0);
    const int c = Audio_PlaySound(0, 5, 0), d = Audio_PlaySound(0, 5, 0);
    EXPECT_EQ(Voice(a)->sourceIndex, 0);
    EXPECT_EQ(Voice(d)->sourceIndex, 3);  // grown in order
    EXPECT_EQ(Audio_PlaySound(0, 0, 0), -1);  // nothing strictly lower
    // e at priority 5 steals the first lowest-priority voice, a at source 0; the next priority-5
    // play takes b at source 1.
    const int e = Audio_PlaySound(0, 5, 0);
    EXPECT_EQ(Voice(e)->sourceIndex, 0);  // the first of the lowest
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(b) && Audio_IsPlaying(c) && Audio_IsPlaying(d));
    EXPECT_EQ(Voice(Audio_PlaySound(0, 5, 0))->sourceIndex, 1);
    EXPECT_EQ(Audio_PlaySound(0, 5, 0), -1);  // equal priorities are never stolen

    // An Ogg voice of the lowest priority is not taken by a plain sound; an Ogg sound may take it.
    Audio_StopAll(true);
    Frames(1);
    const int ogg = Audio_PlaySound(1, 0, 0);
    ASSERT_GT(ogg, 0);
    EXPECT_EQ(Voice(ogg)->sourceIndex, 0);  // finished voices are reused from the first
    for (int i = 0; i < 3; ++i) Audio_PlaySound(0, 1, 0);
    // The sources now hold ogg at 0 (priority 0) and three plain voices at priority 1. A plain
    // priority-2 play passes over the Ogg voice and steals source 1.
    const int plain = Audio_PlaySound(0, 2, 0);
    EXPECT_EQ(Voice(plain)->sourceIndex, 1);
    // An Ogg sound at priority 3 may take the Ogg voice at source 0.
    const int ogg2 = Audio_PlaySound(1, 3, 0);
    EXPECT_EQ(Voice(ogg2)->sourceIndex, 0);
}

TEST_F(AudioSystemTest, FinishedVoiceIsReusedWithItsSourceReset) {
    // Wav(960) lasts 10 ms, less than one tick, so it has finished after two ticks.
    Start({Sound("short", 101, 0), Sound("long", 101, 1)}, {Wav(960), kLongWav});
    Audio_SetChannelCount(4);
    const int a = Audio_PlaySound(0, 0, 0);
    Audio_PlaySound(1, 0, 0);
    Frames(2);  // the 10 ms sound has ended
    EXPECT_FALSE(Audio_IsPlaying(a));
    const int c = Audio_PlaySound(1, 0, 0);
    EXPECT_EQ(Voice(c)->sourceIndex, 0);
    // Reusing the finished voice keeps the count at 2 instead of adding a third.
    EXPECT_EQ(Audio_VoiceCount(), 2);
}

TEST_F(AudioSystemTest, StopFadesToSilenceOverOneBlockAndFreesTheVoiceTwoTicksLater) {
    Start({Sound("wav", 101, 0)}, {kLongWav});
    const int v = Audio_PlaySound(0, 0, 0);
    Frames(2);
    stepped->ClearCapture();
    Audio_StopSound(v);
    AudioVoice* voice = Voice(v);
    // Stop sets the gain to 0 at once with a countdown of 1 tick, and the voice counts as playing
    // until it is freed.
    EXPECT_EQ(voice->gain, 0.0f);
    EXPECT_EQ(voice->stopCountdown, 1);
    EXPECT_TRUE(Audio_IsPlaying(0));  // a fading-out voice still counts
    Frames(1);
    const auto& cap = stepped->Captured();
    // One tick is 800 frames of 4 bytes; the first and last left-channel samples show the ramp
    // from the old gain down to 0.
    ASSERT_EQ(cap.size(), 800u * 4);
    int16_t first, last;
    std::memcpy(&first, cap.data(), 2);
    std::memcpy(&last, cap.data() + cap.size() - 4, 2);
    EXPECT_GT(first, 0);    // the ramp starts from the old gain
    EXPECT_EQ(last, 0);     // and ends at 0 within the block
    EXPECT_TRUE(voice->active);
    Frames(1);
    EXPECT_FALSE(voice->active);
    EXPECT_EQ(SourceState(voice), AL_STOPPED);
    EXPECT_FALSE(Audio_IsPlaying(v));
    stepped->ClearCapture();
    Frames(1);
    // Once the voice is freed, the next tick captures only silence.
    for (uint8_t byte : stepped->Captured()) ASSERT_EQ(byte, 0);
}

TEST_F(AudioSystemTest, ObserverSeesPlaysStopsAndVoiceEndsWithTheirFrames) {
    Start({Sound("wav", 101, 0)}, {kLongWav});
    struct Seen {
        std::string log;
        int frame = 0;
    } seen;
    Audio_SetObserver(
        [](AudioEvent e, const AudioVoice& v, void* data) {
            auto* s = static_cast<Seen*>(data);
            const char* kind = e == AudioEvent::Play ? "play" : e == AudioEvent::Stop ? "stop" : "end";
            s->log += std::string(kind) + " " + std::to_string(v.sound) + " " + std::to_string(static_cast<int>(v.priority)) +
                      " " + std::to_string(v.loop) + " @" + std::to_string(s->frame) + ";";
        },
        &seen);
    // Priority 3, looping. The stop is requested after frame 2, and both stop and end are logged
    // at frame 4.
    const int v = Audio_PlaySound(0, 3, 1);
    for (seen.frame = 1; seen.frame <= 2; ++seen.frame) Frames(1);
    Audio_StopSound(v);
    for (; seen.frame <= 5; ++seen.frame) Frames(1);
    // The fade-out stop lowers the priority; the immediate stop comes two ticks after the request.
    EXPECT_EQ(seen.log, "play 0 3 1 @0;stop 0 -1000000000 1 @4;end 0 -1000000000 1 @4;");
}

TEST_F(AudioSystemTest, FadesStepPerFrameAndClampWhileImmediateGainsOnlyClampBelow) {
    Start({Sound("wav", 101, 0)}, {kLongWav});
    const int v = Audio_PlaySound(0, 0, 1);
    // 1000 / 60 is 16 in integer division, and 100 / 16 = 6 steps of 1/6 each.
    Audio_SoundGain(v, 0.0f, 100);  // 100 div (1000 div 60) = 6 steps
    for (int i = 1; i <= 6; ++i) {
        Frames(1);
        EXPECT_NEAR(Audio_SoundGetGain(v), 1.0f - i / 6.0f, 1e-5) << i;
    }
    // A fade toward 1.5 ends clamped at 1.0, while an immediate set keeps 1.5 and clamps only
    // below 0.
    Audio_SoundGain(v, 1.5f, 100);
    Frames(6);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(v), 1.0f);
    Audio_SoundGain(v, 1.5f, 0);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(v), 1.5f);
    Audio_SoundGain(v, -2.0f, 0);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(v), 0.0f);
    // A sound's fade reaches its voices as sound gain x voice gain.
    Audio_SoundGain(v, 0.5f, 0);
    // Voice gain 0.5 times sound gain 0.5 is 0.25 of the sample, then about 0.7071 for a centred
    // mono source.
    Audio_SoundGain(0, 0.5f, 0);
    Frames(2);
    int16_t last;
    std::memcpy(&last, stepped->Captured().data() + stepped->Captured().size() - 4, 2);
    EXPECT_NEAR(last, 1000 * 0.25 * 0.70710677, 1.0);  // a mono source at the centre
}

TEST_F(AudioSystemTest, PitchClampsAndChannelCountsRoundUp) {
    Start({Sound("wav", 101, 0)}, {kLongWav});
    const int v = Audio_PlaySound(0, 0, 1);
    // Pitch is clamped to the range 0.0039 to 256 for voices and sounds alike.
    for (auto [in, out] : {std::pair{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}, {-1.0f, 0.0039f}}) {
        Audio_SoundPitch(v, in);
        EXPECT_FLOAT_EQ(Audio_SoundGetPitch(v), out) << in;
        Audio_SoundPitch(0, in);
        EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), out) << in;
    }
    EXPECT_EQ(Audio_SourceCount(), 128);
    struct Row {
        int n, sources;
        const char* line;
    };
    // 5 becomes 6, 1 becomes 4, and 2000000000 is capped at 1024. Setting the count already in use
    // prints nothing.
    for (const Row& r : {Row{128, 128, ""}, Row{5, 6, "Audio setting channel count to 6\n"},
                         Row{1, 4, "Audio setting channel count to 4\n"}, Row{16, 16, "Audio setting channel count to 16\n"},
                         Row{2000000000, 1024, "Audio setting channel count to 1024\n"}}) {
        zkal_test::ConsoleCapture rowConsole;
        Audio_SetChannelCount(r.n);
        EXPECT_EQ(Audio_SourceCount(), r.sources) << r.n;
        EXPECT_EQ(rowConsole.Text(), r.line) << r.n;
        // A changed count drops every voice.
        if (*r.line) {
            EXPECT_EQ(Audio_VoiceCount(), 0) << r.n;  // every voice went with the old sources
        }
    }
}

TEST_F(AudioSystemTest, LengthOfWavsAndOfMissingOrBrokenBuffers) {
    // Wav(1001) is an odd number of bytes for 16-bit data.
    Start({Sound("wav", 101, 0), Sound("odd", 101, 1), Sound("ogg", 103, 2)},
          {kLongWav, Wav(1001), Fixture("sine_mono_22050.ogg")});
    EXPECT_FLOAT_EQ(Audio_SoundLength(0), 1.0f);
    EXPECT_FLOAT_EQ(Audio_SoundLength(2), 1.0f);
    // The odd-sized 16-bit data was refused: no buffer, a voice id, nothing heard.
    EXPECT_LE(Audio_GetSound(1)->alBuffer, 0);
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), -1.0f);
    // Playing the refused sound still hands out a voice id, but nothing is heard.
    const int v = Audio_PlaySound(1, 0, 0);
    EXPECT_GE(v, kAudioFirstVoiceId);
    EXPECT_FALSE(Audio_IsPlaying(v));
    Frames(1);
    for (uint8_t byte : stepped->Captured()) ASSERT_EQ(byte, 0);
    // A deleted buffer has no length.
    Audio_GetSound(0)->DeleteBuffer();
    EXPECT_EQ(Audio_GetSound(0)->alBuffer, -1);
    EXPECT_FLOAT_EQ(Audio_SoundLength(0), -1.0f);
    // A track position past the length is ignored.
    Audio_SetTrackPos(2, 0.5f);
    Audio_SetTrackPos(2, 2.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(2), 0.5f);
}

TEST_F(AudioSystemTest, ExistsNameAndTypeByIdRange) {
    Start({Sound("wav", 101, 0), Sound("ogg", 100, 1)}, {kLongWav, Fixture("loop_short.ogg")});
    const int v = Audio_PlaySound(0, 0, 0);
    struct Row {
        int id;
        bool exists;
    };
    // Sounds 0 and 1 exist and 2 does not. The whole span from 200000 to 399999 answers true,
    // while 100000 and 150000 answer false. The live voice v exists and v + 1 does not.
    for (const Row& r : {Row{0, true}, Row{2, false}, Row{-1, false}, Row{100000, false}, Row{150000, false},
                         Row{200000, true}, Row{299999, true}, Row{300000, true}, Row{399999, true}, Row{v, true},
                         Row{v + 1, false}})
        EXPECT_EQ(Audio_Exists(r.id), r.exists) << r.id;
    EXPECT_STREQ(Audio_GetName(v), "wav");
    EXPECT_STREQ(Audio_GetName(7), "<undefined>");
    // Type 1 for the Ogg sound, 0 for the WAV, and -1 for an unknown id.
    EXPECT_EQ(Audio_GetType(1), 1);
    EXPECT_EQ(Audio_GetType(0), 0);
    EXPECT_EQ(Audio_GetType(9), -1);
}

TEST_F(AudioSystemTest, VoiceIdsRestartPastTheLargestSkippingLiveOnes) {
    Start({Sound("wav", 101, 0)}, {kLongWav});
    const int first = Audio_PlaySound(0, 0, 1);
    EXPECT_EQ(first, kAudioFirstVoiceId);
    // With the next id forced to INT32_MAX, that id is handed out. Ids then restart at the first
    // voice id, skipping the one still looping.
    Audio_SetNextVoiceId(INT32_MAX);
    EXPECT_EQ(Audio_PlaySound(0, 0, 1), INT32_MAX);
    EXPECT_EQ(Audio_PlaySound(0, 0, 1), kAudioFirstVoiceId + 1);  // 400001 is still playing
}

TEST_F(AudioSystemTest, NoAudioAndTheOlderSystemGiveEmptyResultsAndAnIdleTick) {
    // Mode 0 runs with -noaudio and mode 1 with the older system; each pass starts and shuts down
    // the hardware itself.
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 0) g_OptNoAudio = true;
        else SetNewAudio(false);
        Start({Sound("wav", 101, 0)}, {kLongWav});
        EXPECT_EQ(Audio_PlaySound(0, 0, 0), -1);
        EXPECT_FALSE(Audio_IsPlaying(0));
        EXPECT_FALSE(Audio_IsPaused(0));
        EXPECT_FLOAT_EQ(Audio_SoundGetGain(0), 0.0f);
        EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), 1.0f);
        EXPECT_FLOAT_EQ(Audio_SoundLength(0), -1.0f);
        EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.0f);
        EXPECT_EQ(Audio_GetType(0), -1);
        EXPECT_STREQ(Audio_GetName(0), "<undefined>");
        // Neither mode reports the new system, any sources or any voices, and Audio_Tick leaves
        // the start time at 0.
        EXPECT_EQ(Audio_IsNewSystem(), 0);
        Audio_SetChannelCount(8);
        EXPECT_EQ(Audio_SourceCount(), 0);
        EXPECT_EQ(Audio_StartTime(), 0);
        Audio_Tick();
        EXPECT_EQ(Audio_StartTime(), 0);
        EXPECT_EQ(Audio_VoiceCount(), 0);
        Sound_ShutdownHardware();
        g_OptNoAudio = false;
        SetNewAudio(true);
    }
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

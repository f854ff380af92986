/*
 * Tests the Ogg decoding paths. These are the streaming channel, which fills 16384-byte blocks
 * from in-memory Ogg through the memory seek and tell callbacks, and DecompressOgg, which decodes
 * a whole stream into one OpenAL buffer and can keep decodes for reuse. Ogg_ReadInfo is tested
 * too. Through the full audio system it also tests how sources map to channel groups and how a
 * start position and stop/play commands reach a channel. Further tests cover failed opens and
 * thread starts, the stepped output at centre pan, and the frame on which a jingle's voice ends at
 * several clock speeds. zkal_test::AudioRig provides the OpenAL context that every decode writes
 * into.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Files/Sound/AudioSystemRig.h"
#include "Sound/ZKOpenAL/ALInternal.h"
#include "Support/Support_Timer.h"

namespace audio_test {
namespace ZK_UNITY_ID {

namespace {

// A sound record over Ogg bytes in memory.
AudioSound MemorySound(const Bytes& ogg, const char* name = "snd") {
    // The record borrows ogg's bytes without copying them, so ogg must outlive the record.
    AudioSound s;
    s.name = const_cast<char*>(name);
    s.compressed = true;
    s.compressedData = ogg.data();
    s.compressedSize = static_cast<int>(ogg.size());
    return s;
}

// Largest difference between 16-bit samples of two byte runs of equal length.
int MaxDiff(const uint8_t* a, const uint8_t* b, size_t bytes) {
    int worst = 0;
    // The loop compares whole samples only; a trailing odd byte is skipped.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        int16_t x, y;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

// Drives one SOggChannel directly against the rig's source, without the audio system's threads.
class OggChannelTest : public ::testing::Test {
protected:
    zkal_test::AudioRig rig;
    SOggChannel ch;
    void SetUp() override { ch.Setup(rig.Source()); }
    bool Open(AudioSound* s) {
        if (!ch.Open(s, true)) return false;
        // ov_info with link -1 gives the current bitstream's info, which is stored on the channel
        // before any fill.
        ch.info = ov_info(&ch.decoder, -1);
        return true;
    }
};

TEST_F(OggChannelTest, FillsMatchTheReferenceDecode) {
    const Bytes ogg = Fixture("pcm_20000.ogg"), ref = Fixture("pcm_20000.pcm");
    ASSERT_EQ(ref.size(), 20000u);
    AudioSound s = MemorySound(ogg);
    ASSERT_TRUE(Open(&s));
    // Fills alternate between the two buffers; 20000 bytes give one full 16384-byte block, then
    // the remaining 3616, then 0 at the end.
    EXPECT_EQ(ch.FillBuffer(ch.buffers[0], false), 16384);
    EXPECT_EQ(ch.FillBuffer(ch.buffers[1], false), 3616);
    EXPECT_EQ(ch.FillBuffer(ch.buffers[0], false), 0);
    EXPECT_LE(MaxDiff(ch.blocks[0], ref.data(), 16384), 1);
    EXPECT_LE(MaxDiff(ch.blocks[1], ref.data() + 16384, 3616), 1);
    s.name = nullptr;
}

TEST_F(OggChannelTest, ShortLoopFillsWholeBlocksWithTheStreamRepeated) {
    const Bytes ogg = Fixture("loop_short.ogg"), ref = Fixture("loop_short.pcm");
    AudioSound s = MemorySound(ogg);
    ASSERT_TRUE(Open(&s));
    // With looping, a stream shorter than a block is repeated to fill all 16384 bytes.
    ASSERT_EQ(ch.FillBuffer(ch.buffers[0], true), 16384);
    // Each repeat is compared against the reference: for a 6000-byte stream, the chunks start at
    // 0, 6000 and 12000, and the last is 4384 bytes.
    for (size_t at = 0; at < 16384; at += ref.size()) {
        const size_t n = std::min(ref.size(), 16384 - at);
        ASSERT_LE(MaxDiff(ch.blocks[0] + at, ref.data(), n), 1) << at;
    }
    s.name = nullptr;
}

TEST_F(OggChannelTest, LoopingStreamWithoutAudioEndsTheFill) {
    const Bytes ogg = Fixture("empty.ogg");
    AudioSound s = MemorySound(ogg);
    // The empty stream may fail to open; if it opens, a looping fill must return 0 rather than
    // loop forever on a stream that decodes nothing.
    if (Open(&s)) {
        EXPECT_EQ(ch.FillBuffer(ch.buffers[0], true), 0);
    }
    s.name = nullptr;
}

TEST_F(OggChannelTest, MemorySeekKeepsItsPositionForTargetsOutsideTheData) {
    const Bytes ogg = Fixture("loop_short.ogg");
    AudioSound s = MemorySound(ogg);
    ch.current = &s;
    ch.memPos = 100;
    // Targets before the start fail with -1 and leave the position at 100, whether absolute or
    // relative.
    EXPECT_EQ(OggMem_Seek(&ch, -1, SEEK_SET), -1);
    EXPECT_EQ(OggMem_Seek(&ch, -200, SEEK_CUR), -1);
    EXPECT_EQ(OggMem_Tell(&ch), 100);
    EXPECT_EQ(OggMem_Seek(&ch, 0, SEEK_END), 0);
    EXPECT_EQ(OggMem_Tell(&ch), static_cast<long>(ogg.size()));
    // An unknown whence value fails as well.
    EXPECT_EQ(OggMem_Seek(&ch, 10, 7), -1);
    EXPECT_EQ(OggMem_Seek(&ch, static_cast<ogg_int64_t>(ogg.size()) + 5, SEEK_SET), -1);
    // A target past the end fails and leaves the position at the end, where SEEK_END put it.
    EXPECT_EQ(OggMem_Tell(&ch), static_cast<long>(ogg.size()));
    ch.current = nullptr;
    s.name = nullptr;
}

TEST(DecompressOgg, DecodesToTheReferenceLengthAndRefusesEmptyForgedAndBrokenStreams) {
    zkal_test::AudioRig rig;
    struct Row {
        const char* fixture;
        bool buffer;
        int64_t bytes;
        const char* line;
    };
    const Bytes garbage(3000, 0x5a);
    // The expected sizes are frames times bytes per frame: 441000 frames * 4 gives 1764000 for the
    // stereo track, and 22050 mono frames * 2 gives 44100.
    for (const Row& r : {Row{"stereo_10s", true, 1764000, ""}, Row{"sine_mono_22050", true, 44100, ""},
                         Row{"empty", false, 0, ""},
                         // The decoder reads the length from the audio, not the forged last page: no
                         // terabyte block is asked for. (-1: any size below 1 MiB.)
                         Row{"forged_length", true, -1, ""},
                         Row{"three_channels", true, 4410 * 4, "has 3 channels"}, Row{nullptr, false, 0, "opening ogg stream"}}) {
        // Each row gets its own capture, so a line from one decode cannot satisfy another row.
        zkal_test::ConsoleCapture console;
        const Bytes ogg = r.fixture ? Fixture(std::string(r.fixture) + ".ogg") : garbage;
        AudioSound s = MemorySound(ogg);
        const ALuint b = DecompressOgg(&s);
        const char* what = r.fixture ? r.fixture : "garbage";
        EXPECT_EQ(b != 0, r.buffer) << what;
        if (b) {
            alBufferOwnData(b);
            ALint size = 0;
            alGetBufferi(b, AL_SIZE, &size);
            // Size -1 asks only for a bound, since a forged length must not decide the block size.
            if (r.bytes >= 0) EXPECT_EQ(size, r.bytes) << what;
            else EXPECT_LT(size, 1 << 20) << what;
            alDeleteBuffers(1, &b);
        }
        // An empty expected line always matches, because find of an empty string returns 0.
        EXPECT_NE(console.Text().find(r.line), std::string::npos) << what << ": " << console.Text();
        s.name = nullptr;
    }
}

// A process that starts the same game many times keeps its decodes: a kept answer must be the
// decode itself (samples, rate, layout, console lines), and only for the same stream.
TEST(DecompressOgg, AKeptDecodeAnswersOnlyTheSameStreamWithTheSameSamples) {
    zkal_test::AudioRig rig;
    struct Decode {
        ALint size = 0, frequency = 0, channels = 0;
        std::vector<uint8_t> samples;
        std::string console;
    };
    // Runs one decode and records the buffer's size, rate and channels, the console text, and a
    // copy of the samples.
    auto decode = [&](const Bytes& ogg) {
        zkal_test::ConsoleCapture console;
        AudioSound s = MemorySound(ogg);
        Decode d;
        const ALuint b = DecompressOgg(&s);
        s.name = nullptr;
        d.console = console.Text();
        if (!b) return d;
        alBufferOwnData(b);
        alGetBufferi(b, AL_SIZE, &d.size);
        alGetBufferi(b, AL_FREQUENCY, &d.frequency);
        alGetBufferi(b, AL_CHANNELS, &d.channels);
        // The samples are copied by walking the rig context's buffer list for the record with this
        // buffer's name.
        for (ALbuffer_rec* r = rig.context->bufferFirst; r; r = r->next)
            if (r->name == b) d.samples.assign(static_cast<const uint8_t*>(r->data), static_cast<const uint8_t*>(r->data) + r->size);
        alDeleteBuffers(1, &b);
        return d;
    };
    const Bytes mono = Fixture("sine_mono_22050.ogg"), three = Fixture("three_channels.ogg");
    // These decodes run before keeping is on, so they are the reference for what a kept answer
    // must reproduce.
    const Decode monoFresh = decode(mono), threeFresh = decode(three);
    ASSERT_FALSE(monoFresh.samples.empty());
    Audio_KeepDecodes(true);
    for (int round = 0; round < 2; ++round) {  // the first round keeps, the second is answered
        // Both rounds must match the fresh decode exactly, including the console lines a fresh
        // decode would print, such as the three-channel warning.
        for (const auto& [ogg, fresh] : {std::pair{&mono, &monoFresh}, std::pair{&three, &threeFresh}}) {
            const Decode d = decode(*ogg);
            EXPECT_EQ(d.size, fresh->size) << round;
            EXPECT_EQ(d.frequency, fresh->frequency) << round;
            EXPECT_EQ(d.channels, fresh->channels) << round;
            EXPECT_TRUE(d.samples == fresh->samples) << round;
            EXPECT_EQ(d.console, fresh->console) << round;
        }
    }
    // A stream of the same length with other bytes is decoded, not answered from the kept one.
    Bytes other = mono;
    // The second half is zeroed, so the stream keeps its length but not its bytes; a kept answer
    // must not be picked by length alone.
    std::fill(other.begin() + static_cast<std::ptrdiff_t>(other.size() / 2), other.end(), uint8_t{0});
    EXPECT_NE(decode(other).samples, monoFresh.samples);
    // Keeping is turned off again so later decodes are not answered from this test's decodes.
    Audio_KeepDecodes(false);
}

TEST(OggReadInfo, FillsLengthRateAndChannels) {
    zkal_test::AudioRig rig;
    const Bytes ogg = Fixture("sine_mono_22050.ogg");
    AudioSound s = MemorySound(ogg);
    // The length in seconds is total samples over rate: 22050 / 22050 = 1.0.
    Ogg_ReadInfo(&s);
    EXPECT_FLOAT_EQ(s.length, 1.0f);
    EXPECT_EQ(s.sampleRate, 22050);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.totalSamples, 22050);
    s.name = nullptr;
}

TEST_F(AudioSystemTest, ChannelMappingForSixteenAndOneHundredTwentyEightSources) {
    Start({Sound("ogg", 102, 0)}, {Fixture("loop_short.ogg")});
    for (int n : {16, 128}) {
        Audio_SetChannelCount(n);
        COggAudio& ogg = Audio_OggPlayer();
        // Sources are spread over four groups: source s goes to group s % 4 as channel s / 4, so
        // source 13 is channel 3 of group 1.
        EXPECT_EQ(ogg.GroupCount(), 4);
        EXPECT_EQ(ogg.ChannelCount(), n);
        for (int s = 0; s < n; ++s) {
            OggChannelGroup* g = ogg.GetChannelGroup(s);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g, ogg.Group(s % 4));
            EXPECT_EQ(g->ChannelCount(), n / 4);
            EXPECT_EQ(g->Channel(s / 4)->sourceIndex, s);
        }
    }
}

TEST_F(AudioSystemTest, StartPositionSeeksBeforeTheFirstFillAndTheLastCommandWins) {
    const Bytes ref = Fixture("stereo_10s.pcm");
    Start({Sound("ogg", 102, 0)}, {Fixture("stereo_10s.ogg")});
    // A position set before play is turned into a seek in milliseconds, done before the first
    // fill.
    Audio_SetTrackPos(0, 2.5f);
    const int v = Audio_PlaySound(0, 0, 0);
    Frames(1);
    SOggChannel* ch = Audio_OggPlayer().FindChannel(Voice(v)->sourceIndex);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->seekMs, 2500);
    // 2.5 s at 44100 Hz is frame 110250, at 4 bytes per stereo frame.
    EXPECT_LE(MaxDiff(ch->blocks[0], ref.data() + 110250 * 4, 16384), 1);

    // Stop then play in one window: the stream plays.
    OggChannelGroup* g = Audio_OggPlayer().Group(Voice(v)->sourceIndex % 4);
    const int c = Voice(v)->sourceIndex / 4;
    // Stop and play land in the same frame, so the later command decides: the channel plays again
    // from the start.
    g->Stop(c);
    g->Play(c, Audio_GetSound(0), false, 0, 1);
    Frames(1);
    EXPECT_NE(ch->state, 0);
    EXPECT_TRUE(g->ChannelPlaying(c));
    EXPECT_LE(MaxDiff(ch->blocks[0], ref.data(), 16384), 1);
    // Play then stop: the channel ends and the voice is freed at the next tick.
    Audio_StopVoice(Voice(v), true);
    Frames(1);
    EXPECT_EQ(ch->state, 0);
    EXPECT_FALSE(g->ChannelPlaying(c));
    EXPECT_TRUE(Voice(v)->active);
    Frames(1);
    EXPECT_FALSE(Voice(v)->active);
}

TEST_F(AudioSystemTest, BrokenStreamReportsTheOpenErrorAndEndsItsVoice) {
    const Bytes garbage(2000, 0x33);
    Start({Sound("bad", 102, 0)}, {garbage});
    const int v = Audio_PlaySound(0, 0, 0);
    Frames(2);
    // The open error names the channel index in parentheses and ends the voice within two frames.
    EXPECT_NE(console.Text().find("(0): ov_open_callbacks error -"), std::string::npos) << console.Text();
    EXPECT_FALSE(Audio_IsPlaying(v));
}

TEST_F(AudioSystemTest, GroupThreadThatCannotStartRefusesThePlay) {
    Start({Sound("ogg", 102, 0)}, {Fixture("loop_short.ogg")});
    // Thread creation is made to fail, so the play is refused with -1 and a console line.
    COggAudio::FailThreadStarts(true);
    EXPECT_EQ(Audio_PlaySound(0, 0, 1), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_NE(console.Text().find("creating ogg thread"), std::string::npos);
}

TEST_F(AudioSystemTest, SteppedOutputIsTheDecodeAtCentrePanGain) {
    const Bytes ogg = Fixture("sine_mono_22050.ogg");
    Start({Sound("ogg", 102, 0)}, {ogg});
    // This engine's decode (within 1 LSB of the reference decoder, shown above).
    Bytes ref;
    {
        // The reference comes from the engine's own channel, not the reference PCM, so the
        // comparison allows only the mixer's rounding.
        SOggChannel ch;
        ch.Setup(Audio_SourceName(0));
        AudioSound s = MemorySound(ogg);
        ASSERT_TRUE(ch.Open(&s, false));
        ch.info = ov_info(&ch.decoder, -1);
        int n;
        while ((n = ch.FillBuffer(ch.buffers[0], false)) > 0) {
            // Resetting the toggle makes every fill land in blocks[0], which is appended before
            // the next fill.
            ch.fillToggle = 0;
            ref.insert(ref.end(), ch.blocks[0], ch.blocks[0] + n);
        }
        s.name = nullptr;
    }
    ASSERT_EQ(ref.size(), Fixture("sine_mono_22050.pcm").size());
    // With the capture at the stream's rate, output frames correspond one to one with stream
    // frames.
    stepped->frequency = 22050;  // no resampling between the stream and the capture
    Audio_PlaySound(0, 0, 0);
    Frames(1);
    stepped->ClearCapture();
    Frames(10);
    const auto& cap = stepped->Captured();
    ASSERT_GE(cap.size(), 4u * 2000);
    // Find where the stream lies in the capture, then compare every frame of it.
    size_t start = 0;
    // The first non-zero left sample marks where the stream starts in the capture.
    while (start < cap.size() / 4) {
        int16_t l;
        std::memcpy(&l, &cap[start * 4], 2);
        if (l != 0) break;
        ++start;
    }
    ASSERT_LT(start, cap.size() / 4);
    size_t skip = 0;  // frames of the stream already mixed in the first frame
    int16_t firstOut;
    std::memcpy(&firstOut, &cap[start * 4], 2);
    // The first output frame may come from partway into the stream, so this finds the stream
    // sample that, scaled by the centre-pan gain 0.70710677 (cos 45 degrees), matches it within 1.
    for (size_t i = 0; i < ref.size() / 2; ++i) {
        int16_t r;
        std::memcpy(&r, &ref[i * 2], 2);
        if (std::abs(static_cast<int>(std::lround(r * 0.70710677)) - firstOut) <= 1 && r != 0) {
            skip = i;
            break;
        }
    }
    int worst = 0;
    const size_t frames = std::min(cap.size() / 4 - start, ref.size() / 2 - skip);
    for (size_t i = 0; i < frames; ++i) {
        int16_t r, l, rr;
        std::memcpy(&r, &ref[(skip + i) * 2], 2);
        std::memcpy(&l, &cap[(start + i) * 4], 2);
        std::memcpy(&rr, &cap[(start + i) * 4 + 2], 2);
        const int want = static_cast<int>(std::lround(r * 0.70710677));
        // At centre pan both channels must equal the mono sample times 0.70710677, within 1.
        worst = std::max({worst, std::abs(l - want), std::abs(rr - want)});
    }
    EXPECT_LE(worst, 1);
}

// Frames until audio_is_playing of a 5 s jingle turns false, with the fake clock at a speed.
uint64_t g_fakeMicros = 0;
uint64_t g_fakeStep = 0;
// Each call advances the fake clock by g_fakeStep microseconds and returns the new time.
uint64_t FakeClock() { return g_fakeMicros += g_fakeStep; }

TEST_F(AudioSystemTest, GameRoadWithSixteenSources) {
    const Bytes effect = Fixture("sine_stereo_44100.ogg");
    Start({Sound("snd_effect", 103, 0), Sound("snd_music", 102, 1), Sound("snd_flagsong", 102, 2)},
          {effect, Fixture("stereo_10s.ogg"), Fixture("jingle_5s.ogg")});
    Audio_SetChannelCount(16);
    // A kind-103 effect holds all its frames in its buffer.
    ALint size = 0;
    alGetBufferi(static_cast<ALuint>(Audio_GetSound(0)->alBuffer), AL_SIZE, &size);
    // 44100 stereo frames at 4 bytes each.
    EXPECT_EQ(size, 44100 * 4);
    int first = 0;
    // The effect takes all 16 sources, so the next play of it is refused.
    for (int i = 0; i < 16; ++i) {
        const int v = Audio_PlaySound(0, 0, 0);
        ASSERT_GT(v, 0);
        if (i == 0) first = v;
    }
    EXPECT_EQ(Audio_PlaySound(0, 0, 0), -1);
    // At priority 99 the music takes source 0 from the first effect voice, which stops.
    const int music = Audio_PlaySound(1, 99, 1);
    ASSERT_GT(music, 0);
    EXPECT_EQ(Voice(music)->sourceIndex, 0);
    EXPECT_FALSE(Audio_IsPlaying(first));
    Audio_StopAll(true);
    Frames(3);

    // The jingle is 5 s: 300 frames at 60 fps. Frame 1's pass queues it and plays the source,
    // stamped with frame 1's tick time, so its samples fill the blocks of frames 2 to 301; frame
    // 302's pass sees the source stopped and clears playing; frame 303's tick frees the voice.
    std::vector<int> ends;
    // The clock advances 1 ms, 16.667 ms and 250 ms per read; the end frame must be the same for
    // all three.
    for (uint64_t speed : {1000u, 16667u, 250000u}) {
        g_fakeStep = speed;
        Timer_SetClock(FakeClock);
        const int v = Audio_PlaySound(2, 50, 0);
        ASSERT_GT(v, 0);
        int frame = 0;
        while (Audio_IsPlaying(2) && frame < 1000) {
            Frames(1);
            ++frame;
        }
        // The real clock is restored before the checks, so a failure cannot leave the fake one
        // installed.
        Timer_SetClock(nullptr);
        EXPECT_FALSE(Audio_IsPlaying(v));
        ends.push_back(frame);
    }
    EXPECT_EQ(ends[0], 303);
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_EQ(ends[2], ends[0]);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

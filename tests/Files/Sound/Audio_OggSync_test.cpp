/*
 * Tests sync groups, which decode several Ogg sounds of a group in step and mix them into one
 * shared block stream. The SyncGroups fixture starts the audio system with three Ogg sounds and
 * one WAV sound. Each test then builds a group through the Audio_ calls and advances time with
 * Frames. The mixed blocks, channel counts, console lines and debug overlay text are checked
 * against reference PCM decodes and expected messages. The console capture and
 * g_OptDebugOverlayFlags are shared state, so the debug test restores the flags it changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Debug/Debug_Overlay.h"
#include "Files/Sound/AudioSystemRig.h"
#include "Sound/Audio_OggSync.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

// Reads a reference PCM fixture as host-order 16-bit samples, interleaved left and right for
// stereo.
std::vector<int16_t> Pcm(const std::string& name) {
    const Bytes b = Fixture(name);
    // A trailing odd byte is dropped by the halving; memcpy avoids reading the byte vector through
    // a misaligned int16_t pointer.
    std::vector<int16_t> out(b.size() / 2);
    std::memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

class SyncGroups : public AudioSystemTest {
protected:
    void SetUp() override {
        AudioSystemTest::SetUp();
        // Sound indices used below: 0 is the 10 s track, 1 the 4 s track, 2 the empty stream, 3
        // the uncompressed WAV.
        Start({Sound("ten", 102, 0), Sound("four", 102, 1), Sound("empty", 102, 2), Sound("wav", 101, 3)},
              {Fixture("stereo_10s.ogg"), Fixture("stereo_4s.ogg"), Fixture("empty.ogg"), Wav(4800)});
        // An ASSERT failure in SetUp is fatal, so gtest skips the test body.
        ASSERT_NE(stepped, nullptr);
    }
    // Maps a group id returned by Audio_CreateSyncGroup to the player's group object, so tests can
    // inspect its blocks and channels.
    OggSyncGroup* Group(int id) { return Audio_OggPlayer().SyncGroup(id); }
};

// The block just mixed covers [sync length - frames per block, sync length); with gains g0 -> g1 on
// the short track it must equal ten[p] + gain * four[p mod 4 s], clipped, within the decoders' 2 LSB.
void ExpectBlock(OggSyncGroup* g, const std::vector<int16_t>& ten, const std::vector<int16_t>& four, float g0, float g1,
                 const char* what) {
    // Sync length counts frames already mixed, so the last block starts one block earlier, e.g.
    // 8192 - 4096 = 4096.
    const int fpb = g->FramesPerBlock();
    const int64_t start = g->SyncLength() - fpb;
    // The group mixes into the block MixToggle selects, so the finished block is the other one.
    const int16_t* block = g->Block(g->MixToggle() ^ 1);
    const int count = fpb * 2;
    const int64_t fourFrames = static_cast<int64_t>(four.size() / 2);
    int bad = 0;
    // The loop stops after five mismatches to keep a bad block from flooding the output.
    for (int i = 0; i < count && bad < 5; ++i) {
        const int64_t frame = start + i / 2;
        // The gain ramps linearly per sample, not per frame: fading 1 -> 0 over 8192 samples,
        // sample 4096 expects gain 0.5.
        const float gain = static_cast<float>(static_cast<double>(i) / count * (g1 - g0) + g0);
        // The short track is indexed modulo its length, so if it has F frames, group frame F + 5
        // reads its frame 5.
        const float sum = ten[static_cast<size_t>(frame * 2 + i % 2)] +
                          gain * four[static_cast<size_t>((frame % fourFrames) * 2 + i % 2)];
        // Clipping is symmetric, to +/-32767, matching what MixIn produces.
        const float expected = std::max(-32767.0f, std::min(32767.0f, sum));
        if (std::abs(expected - block[i]) > 6) {
            ADD_FAILURE() << what << ": sample " << i << " of the block at frame " << start << " is " << block[i]
                          << ", expected " << expected;
            ++bad;
        }
    }
}

TEST_F(SyncGroups, TracksStayInStepAndASilencedTrackResumesAtTheGroupPosition) {
    const std::vector<int16_t> ten = Pcm("stereo_10s.pcm"), four = Pcm("stereo_4s.pcm");
    // The first group created in a fresh fixture takes slot 0.
    const int id = Audio_CreateSyncGroup(true);
    ASSERT_EQ(id, 0);
    // Each add returns the track's channel index inside the group, in the order added.
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 0), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 1), 1);
    Audio_StartSyncGroup(id);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(id));
    OggSyncGroup* g = Group(id);
    // One frame lets the group mix its first block, which also sets FramesPerBlock.
    Frames(1);
    ASSERT_EQ(g->FramesPerBlock(), 4096);
    ExpectBlock(g, ten, four, 1, 1, "first blocks");
    // Past 4 s the short track has wrapped; the blocks still match frame for frame.
    int64_t seen = g->SyncLength();
    int checked = 0;
    // Only frames that advanced the sync length are checked, so each new block is compared once;
    // 200000 / 4096 gives about 48 blocks, hence the bound of 40 below.
    while (g->SyncLength() < 200000) {
        Frames(1);
        if (g->SyncLength() == seen) continue;
        seen = g->SyncLength();
        ExpectBlock(g, ten, four, 1, 1, "in step");
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // The track position is in seconds, so the block end in frames is divided by the 44100 Hz
    // rate.
    EXPECT_NEAR(Audio_SyncGroupGetTrackPos(id), static_cast<float>(g->BlockEnd()) / 44100.0f, 0.2f);

    // Gain 0: one block fades it out, then it is not decoded at all.
    Audio_SoundGain(1, 0, 0);
    while (g->SyncLength() == seen) Frames(1);
    seen = g->SyncLength();
    // The first block after the gain change ramps from 1 to 0 across the block.
    ExpectBlock(g, ten, four, 1, 0, "fading out");
    // buffersPlayed serves as a decode counter: if it stays unchanged over the next three blocks,
    // the silenced track was not decoded.
    const int decoded = g->Channel(1)->buffersPlayed;
    for (int blocks = 0; blocks < 3;) {
        Frames(1);
        if (g->SyncLength() == seen) continue;
        seen = g->SyncLength();
        ExpectBlock(g, ten, four, 0, 0, "silent");
        ++blocks;
    }
    EXPECT_EQ(g->Channel(1)->buffersPlayed, decoded);
    // Back to 1: it comes in at the group position.
    Audio_SoundGain(1, 1, 0);
    while (g->SyncLength() == seen) Frames(1);
    // The expected values still use the group frame modulo the short track's length, so the
    // resumed track must come back at the group position, not where it went silent.
    ExpectBlock(g, ten, four, 0, 1, "fading in");
}

TEST_F(SyncGroups, GroupsHoldTheirShareOfChannelsAndRefuseRepeatsAndPlainSounds) {
    // With 16 channels, this group is allowed four channels.
    Audio_SetChannelCount(16);
    const int id = Audio_CreateSyncGroup(false);
    // The same sound may be added repeatedly until the group's channels run out.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(id, 0), i);
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 0), -1);
    EXPECT_NE(console.Text().find("Too many sounds added to sync group, not adding this one.\n"), std::string::npos);
    EXPECT_EQ(Group(id)->ChannelsInUse(), 4);
    // Sound 3 is the WAV, refused because it is not compressed.
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 3), -1);
    EXPECT_NE(console.Text().find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 77), -1);
    // For an unknown group id the call returns 0, not -1.
    EXPECT_EQ(Audio_PlayInSyncGroup(9, 0), 0);  // no such group: nothing played

    Audio_StartSyncGroup(id);
    Frames(1);
    // A second start while the thread runs is ignored and logged.
    Audio_StartSyncGroup(id);
    Frames(2);
    EXPECT_NE(console.Text().find("OggSyncThread already playing, ignoring new play request\n"), std::string::npos);
    Audio_PauseSyncGroup(id);
    Frames(1);
    // The pause must reach the group's OpenAL source itself.
    ALint state = 0;
    alGetSourcei(Group(id)->Source(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    Audio_ResumeSyncGroup(id);
    Audio_StopSyncGroup(id);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(id));
    Frames(1);
    // Stop ends playback but leaves channel 0's decoder open.
    EXPECT_TRUE(Group(id)->Channel(0)->open);  // a stop keeps the decoders open

    Audio_DestroySyncGroup(id);
    // A destroyed group answers -1 for its track position.
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(id), -1.0f);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(id));
    EXPECT_EQ(Audio_CreateSyncGroup(false), 0);  // the slot is reused
}

TEST_F(SyncGroups, AtMostSixtyFourGroupsLive) {
    // Group ids are handed out in order, from 0 up to the limit.
    for (int i = 0; i < kOggMaxSyncGroups; ++i) ASSERT_EQ(Audio_CreateSyncGroup(false), i);
    // Once every slot is live, creation fails with -1 and a console line.
    EXPECT_EQ(Audio_CreateSyncGroup(false), -1);
    EXPECT_NE(console.Text().find("Too many sync groups, not creating another one.\n"), std::string::npos);
    Audio_DestroySyncGroup(10);
    // The freed slot 10 is handed out again before any new id.
    EXPECT_EQ(Audio_CreateSyncGroup(false), 10);
}

// A track with no frames is left out instead of dividing by its length, and a looping group whose
// track decodes nothing does not spin.
TEST_F(SyncGroups, AnEmptyTrackIsLeftOutOfALoopingGroup) {
    const int id = Audio_CreateSyncGroup(true);
    // Channel 0 gets the empty stream and channel 1 the 4 s track.
    Audio_PlayInSyncGroup(id, 2);
    Audio_PlayInSyncGroup(id, 1);
    Audio_StartSyncGroup(id);
    Frames(20);
    OggSyncGroup* g = Group(id);
    // The track with no frames was closed, while the other track kept playing.
    EXPECT_FALSE(g->Channel(0)->open);
    EXPECT_TRUE(g->Channel(1)->open);
    // More than one block was mixed in 20 frames, so the loop did not stall on the empty track.
    EXPECT_GT(g->SyncLength(), 4096);
}

TEST_F(SyncGroups, MixingRampsInFloatAndClipsBeforeConverting) {
    const int id = Audio_CreateSyncGroup(false);
    OggSyncGroup* g = Group(id);
    std::vector<int16_t> full(kOggBlockBytes / 2, 32767);
    std::memset(g->MixTarget(), 0, kOggBlockBytes);
    // Two full-scale adds sum to 65534, which the float mix clips to 32767 before writing 16-bit.
    g->MixIn(full.data(), kOggBlockBytes, 1, 1);
    g->MixIn(full.data(), kOggBlockBytes, 1, 1);
    EXPECT_EQ(g->MixTarget()[0], 32767);
    EXPECT_EQ(g->MixTarget()[100], 32767);

    std::vector<int16_t> low(kOggBlockBytes / 2, -32768);
    std::memset(g->MixTarget(), 0, kOggBlockBytes);
    // -32768 times 1e6 clips to -32767, not -32768, because clipping is symmetric.
    g->MixIn(low.data(), kOggBlockBytes, 1e6f, 1e6f);
    EXPECT_EQ(g->MixTarget()[7], -32767);

    std::vector<int16_t> ones(kOggBlockBytes / 2, 10000);
    std::memset(g->MixTarget(), 0, kOggBlockBytes);
    // A 0 -> 1 ramp scales sample i by i / count: sample 0 gives 0, the middle gives 5000, the
    // last gives 10000 * (count - 1) / count.
    g->MixIn(ones.data(), kOggBlockBytes, 0, 1);
    const int count = kOggBlockBytes / 2;
    EXPECT_EQ(g->MixTarget()[0], 0);
    EXPECT_NEAR(g->MixTarget()[count / 2], 5000, 1);
    EXPECT_NEAR(g->MixTarget()[count - 1], 10000, 2);
}

TEST_F(SyncGroups, DebugSwitchesReplaceTheOverlayWordAndTheReportIsDrawn) {
    const int id = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(id, 0);
    Audio_PlayInSyncGroup(id, 1);
    Audio_StartSyncGroup(id);
    Frames(2);
    const int saved = g_OptDebugOverlayFlags;
    // The test checks that the sync debug call replaces the whole flag word with 0x20, not that it
    // adds a bit.
    g_OptDebugOverlayFlags = 0x2 | 0x10;
    Audio_SyncGroupDebug(id);
    EXPECT_EQ(g_OptDebugOverlayFlags, 0x20);
    // Recording captures this frame's overlay draw calls, and those of kind 'T' hold the report's
    // text lines.
    DebugOverlay_Record(true);
    DebugOverlay_EndFrame();
    std::vector<std::string> texts;
    for (const DebugOverlayCall& c : DebugOverlay_Recorded())
        if (c.kind == 'T') texts.push_back(c.text);
    DebugOverlay_Record(false);
    ASSERT_GE(texts.size(), 4u);
    // The first lines give the group count, channel count and failures, then the queued buffer
    // count, then one line per channel with its name, size, layout, rate and sync length.
    EXPECT_EQ(texts[0], "Audio Sync Count 1 Debug 0, 2 channels, 0 fails");
    EXPECT_EQ(texts[1], "2 buffers queued");
    EXPECT_EQ(texts[2].rfind("Channel 0 : ten.ogg : 441000 bytes 2 channels 44100 hz synclen 441000", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3].rfind("Channel 1 : four.ogg : 176400 bytes", 0), 0u) << texts[3];

    // A negative id turns the sync report off and clears the whole flag word.
    Audio_SyncGroupDebug(-1);
    EXPECT_EQ(g_OptDebugOverlayFlags, 0);
    g_OptDebugOverlayFlags = 0x22;
    // Audio_Debug(false) clears the word, including bits the audio code did not set here, and
    // Audio_Debug(true) sets it to exactly 0x10.
    Audio_Debug(false);
    EXPECT_EQ(g_OptDebugOverlayFlags, 0);
    Audio_Debug(true);
    EXPECT_EQ(g_OptDebugOverlayFlags, 0x10);
    // The flags are global, so they are restored for the tests that follow.
    g_OptDebugOverlayFlags = saved;
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

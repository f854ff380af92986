// The audio debug table as the overlay receives it.
#include "Sound/Audio_Debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Debug/Debug_Overlay.h"
#include "Files/Sound/AudioRig.h"
#include "Services/Options.h"
#include "Sound/ZKOpenAL/ALInternal.h"

namespace zkal_test {
namespace ZK_UNITY_ID {
namespace {

// Records overlay draw calls during each test; the overlay flags are reset afterwards.
class AudioDebugTest : public ::testing::Test {
protected:
    void SetUp() override { DebugOverlay_Record(true); }
    void TearDown() override {
        DebugOverlay_Record(false);
        g_OptDebugOverlayFlags = 0;
    }
    // Walks the context's source list for the record with this name, or returns null.
    ALsource_rec* Rec(ALuint name) {
        for (ALsource_rec* s = rig.context->sourceFirst; s; s = s->next)
            if (s->name == name) return s;
        return nullptr;
    }
    // The texts of the row at y, in drawing order.
    std::vector<std::string> Row(float y, unsigned* colour = nullptr) {
        std::vector<std::string> out;
        // Only text calls at exactly y with this outline count; colour ends up as the colour of
        // the last matching call.
        for (const DebugOverlayCall& c : DebugOverlay_Recorded())
            if (c.kind == 'T' && c.y == y && c.outline == 0x0FF00000u) {
                out.push_back(c.text);
                if (colour) *colour = c.colour;
            }
        return out;
    }
    // A source playing the buffer through its queue.
    ALuint PlayQueued(ALuint b) {
        const ALuint s = rig.Source();
        alSourceQueueBuffers(s, 1, &b);
        alSourcePlay(s);
        return s;
    }
    // A mono 16-bit rig whose context the helpers inspect directly.
    AudioRig rig{AL_FORMAT_MONO16};
};

// The debug font's line height: the glyph of '@' (13 pixels) + 2.
constexpr float H = 15.0f;

// What the audio drawers recorded, the overlay's own frame-rate line left out.
size_t AudioCalls() {
    // Counts every recorded call whose text lacks "fps", so a frame with only the frame-rate line
    // counts 0.
    size_t n = 0;
    for (const DebugOverlayCall& c : DebugOverlay_Recorded())
        if (c.text.find("fps") == std::string::npos) ++n;
    return n;
}

TEST_F(AudioDebugTest, RowsShowPlayingPausedAndStoppedSourcesOnly) {
    // Four sources: one never played, one playing through its queue, one paused, and one marked
    // stopped by setting its state without a buffer.
    const ALuint b = rig.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(4800, 100));
    alBufferSetName(b, "snd_x");
    const ALuint never = rig.Source();
    const ALuint playing = PlayQueued(b);
    const ALuint paused = rig.PlayBuffer(b, true);
    alSourcePause(paused);
    const ALuint stopped = rig.Source();
    Rec(stopped)->state = AL_STOPPED;  // stopped without a buffer
    (void)never;
    Audio_DrawSourceDebug();
    const std::vector<DebugOverlayCall>& calls = DebugOverlay_Recorded();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Audio Debug!");
    EXPECT_EQ(calls[1].text, "Active Sources");
    // Rows step down by H from y = 100: the header is at 100 + H and the first source row at 100 +
    // 2H.
    EXPECT_EQ(calls[1].y, 100 + H);
    EXPECT_FLOAT_EQ(DebugOverlay_LineHeight(), H);
    // Columns of 3, 5 and 8 glyphs of 7 pixels: 21, 35 and 56 wide.
    std::vector<float> xs;
    for (const DebugOverlayCall& c : calls)
        if (c.kind == 'T' && c.y == 100 + 2 * H && c.outline == 0x0FF00000u) xs.push_back(c.x);
    // The gaps between these x values are four of 21, then 35, then 112.
    EXPECT_EQ(xs, (std::vector<float>{10, 31, 52, 73, 94, 129, 241}));
    unsigned colour = 0;
    const std::vector<std::string> first = Row(100 + 2 * H, &colour);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0], std::to_string(playing));
    EXPECT_EQ(first[1], std::to_string(b));
    EXPECT_EQ(first[4], "65536");
    EXPECT_EQ(first[5], "snd_x     ");
    // Rows come in the order playing, paused, stopped, and each row has its own colour.
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_EQ(Row(100 + 3 * H, &colour)[0], std::to_string(paused));
    EXPECT_EQ(colour, 0xFF00FFFFu);
    const std::vector<std::string> last = Row(100 + 4 * H, &colour);
    ASSERT_EQ(last.size(), 7u);
    // A source with no buffer shows -1 and the name none, padded to ten characters like snd_x.
    EXPECT_EQ(last[1], "-1");
    EXPECT_EQ(last[5], "none      ");
    EXPECT_EQ(last[6], "00000000");
    EXPECT_EQ(colour, 0xFF0000FFu);
    EXPECT_TRUE(Row(100 + 5 * H).empty());  // the never-played source has no row
    // Each queued buffer: a block in the row colour, its name, and the marker on the current one.
    int blocks = 0, markers = 0;
    // Only the source playing through its queue has a queued buffer, so there is one block of
    // width 100 and one marker of width 1.
    for (const DebugOverlayCall& c : calls) {
        if (c.kind != 'R') continue;
        if (c.w == 100) ++blocks;
        if (c.w == 1) ++markers;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(markers, 1);
}

TEST_F(AudioDebugTest, AZeroFrameBufferMarkerStaysAFloat) {
    // frameCount is forced to 0 with a play position of 5, and the marker's x is expected to come
    // out as a non-finite float.
    const ALuint b = rig.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(480, 100));
    const ALuint s = PlayQueued(b);
    for (ALbuffer_rec* r = rig.context->bufferFirst; r; r = r->next)
        if (r->name == b) r->frameCount = 0;
    Rec(s)->playPosition = 5;
    Audio_DrawSourceDebug();
    bool sawMarker = false;
    for (const DebugOverlayCall& c : DebugOverlay_Recorded())
        if (c.kind == 'R' && c.w == 1) {
            sawMarker = true;
            EXPECT_FALSE(std::isfinite(c.x));
        }
    EXPECT_TRUE(sawMarker);
}

TEST_F(AudioDebugTest, NothingWithoutAContextAndTheFrameEndFollowsTheFlag) {
    rig.PlayBuffer(rig.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(480, 1)), true);
    // With flags 2 alone, the frame end draws no audio rows; adding 0x10 makes it draw them.
    g_OptDebugOverlayFlags = 2;
    DebugOverlay_EndFrame();
    EXPECT_EQ(AudioCalls(), 0u);
    g_OptDebugOverlayFlags = 2 | 0x10;
    DebugOverlay_EndFrame();
    EXPECT_EQ(Row(100 + 2 * H).size(), 7u);
    DebugOverlay_Record(true);
    // Without a current context nothing audio-related is drawn, even with the flag set. The
    // context is restored for teardown.
    alcMakeContextCurrent(nullptr);
    DebugOverlay_EndFrame();
    EXPECT_EQ(AudioCalls(), 0u);
    alcMakeContextCurrent(rig.context);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace zkal_test

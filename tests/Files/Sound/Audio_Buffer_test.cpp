/*
 * Tests sounds built from script buffers, play queues that chain buffer pieces, streams opened
 * from files, and the recorder calls, all on the stepped device that the rig sets up. Each Frames
 * call runs Sound_Tick once, so timing is counted in 60 fps ticks. Events that the audio system
 * posts are drained from the async queue and read from their ds_maps. Buffer user counts show
 * whether a sound or a queue piece still holds a buffer. Every test ends by shutting the audio
 * system down before the async queue and the buffers are released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Files/Sound/AudioSystemRig.h"
#include "GameFolders.h"
#include "IO/IO_Http.h"
#include "Support/Support_Data_Structures.h"

#include <unistd.h>

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

// One posted event: its kind and the queue, buffer and shutdown numbers read from its map, each
// NaN when its key is absent.
struct Event {
    int kind;
    double queue, buffer, shutdown;
};

// Every test starts with one WAV sound (id 0) and needs the stepped device, which does not exist
// under -noaudio.
class BufferSounds : public AudioSystemTest {
protected:
    void SetUp() override {
        AudioSystemTest::SetUp();
        Start({Sound("wav", 101, 0)}, {Wav(96000)});
        ASSERT_NE(stepped, nullptr);
    }
    void TearDown() override {
        // The order is the audio system first, then pending async events, then all buffers, then
        // the base fixture's restore of the hardware and the options.
        Audio_Shutdown();
        Async_Release();
        Buffer_FreeAll();
        AudioSystemTest::TearDown();
    }
    // A buffer of n bytes, every byte `value`.
    static int Filled(int n, int type = BUFFER_FIXED, uint8_t value = 0x40) {
        // usedSize is set to n because sound creation measures offsets and lengths against the
        // used size, as the case "offset equal to the used size" shows.
        const int index = Buffer_Create(n, type, 1);
        IBuffer* b = Buffer_Find(index);
        std::memset(b->data, value, static_cast<size_t>(n));
        b->usedSize = n;
        return index;
    }
    std::vector<Event> TakeEvents() {
        std::vector<Event> out;
        int map, kind;
        // Drains every pending event and destroys each map after reading it, so a second call sees
        // only events posted later.
        while (Async_TakeEvent(&map, &kind)) {
            out.push_back({kind, MapNumber(map, "queue_id"), MapNumber(map, "buffer_id"), MapNumber(map, "queue_shutdown")});
            DS_DestroyMap(map);
        }
        return out;
    }
    static ALint BufferInt(int soundId, ALenum what) {
        // Starts at -1, so a query that writes nothing reads as -1.
        ALint v = -1;
        alGetBufferi(static_cast<ALuint>(Audio_GetSound(soundId)->alBuffer), what, &v);
        return v;
    }
};

// Format 4 is 16-bit, so slow takes 100 - 10 = 90 bytes, or 45 frames. Its rate of 500 is raised
// to 1000, giving 45 / 1000 = 0.045 s. fast asks for 96000 Hz and gets 48000, and channels 1 gives
// stereo. Each live buffer sound adds one user to the buffer, and freeing the same sound twice
// answers 1, then 0.
TEST_F(BufferSounds, RatesClampAndLengthsFollowTheData) {
    const int b = Filled(100);
    const int slow = Audio_CreateBufferSound(b, 4, 500, 10, 0, 0);
    ASSERT_EQ(slow, kAudioBufferSoundBase);
    EXPECT_EQ(BufferInt(slow, AL_FREQUENCY), 1000);
    EXPECT_EQ(BufferInt(slow, AL_SIZE), 90);
    EXPECT_FLOAT_EQ(Audio_SoundLength(slow), 0.045f);
    const int fast = Audio_CreateBufferSound(b, 1, 96000, 0, 0, 1);
    EXPECT_EQ(BufferInt(fast, AL_FREQUENCY), 48000);
    EXPECT_EQ(BufferInt(fast, AL_CHANNELS), 2);
    EXPECT_EQ(Buffer_Find(b)->userCount, 2);
    EXPECT_EQ(Audio_FreeBufferSound(slow), 1);
    EXPECT_EQ(Audio_FreeBufferSound(slow), 0);
    EXPECT_EQ(Buffer_Find(b)->userCount, 1);
    // The freed slot is taken again first.
    EXPECT_EQ(Audio_CreateBufferSound(b, 1, 8000, 0, 0, 0), kAudioBufferSoundBase);
}

// Offsets and lengths from scripts: no 32-bit overflow, no negative length, whole frames only.
TEST_F(BufferSounds, OffsetsAndLengthsAreCheckedInSixtyFourBitsAndCutToWholeFrames) {
    const int b = Filled(100);
    // Offset INT32_MAX plus length 1 would wrap in 32 bits. A length of 0 means up to the used
    // size, a negative offset reads from 0, and kept lengths are cut to whole frames: 2 bytes for
    // 16-bit mono, 4 for 16-bit stereo, 2 for 8-bit stereo.
    struct Case {
        const char* what;
        int format, channels, offset, length;
        int bytes;  // -1: refused
    } const cases[] = {
        {"offset 2^31-1 with length 1", 1, 0, INT32_MAX, 1, -1},
        {"negative length", 1, 0, 0, -4, -1},
        {"offset equal to the used size", 1, 0, 100, 0, -1},
        {"offset past the used size", 4, 0, 120, 0, -1},
        {"length past the end", 1, 0, 50, 51, -1},
        {"odd length of 16-bit mono", 4, 0, 0, 5, 4},
        {"16-bit stereo, 7 bytes", 4, 1, 0, 7, 4},
        {"8-bit stereo, 3 bytes", 1, 1, 0, 3, 2},
        {"16-bit stereo with two bytes left", 4, 1, 98, 0, -1},
        {"negative offset reads from 0", 1, 0, -5, 10, 10},
    };
    // A refused case must answer -1. An accepted one must make an OpenAL buffer of exactly the cut
    // size, and it is freed before the next case.
    for (const Case& c : cases) {
        const int id = Audio_CreateBufferSound(b, c.format, 8000, c.offset, c.length, c.channels);
        if (c.bytes < 0) {
            EXPECT_EQ(id, -1) << c.what;
            continue;
        }
        ASSERT_GE(id, kAudioBufferSoundBase) << c.what;
        EXPECT_EQ(BufferInt(id, AL_SIZE), c.bytes) << c.what;
        Audio_FreeBufferSound(id);
    }
    EXPECT_NE(console.Text().find("not enough data in buffer to create sound with offset 2147483647 length 1"),
              std::string::npos);
    EXPECT_EQ(Audio_CreateBufferSound(b, 2, 8000, 0, 0, 0), -1);   // format
    EXPECT_EQ(Audio_CreateBufferSound(b, 1, 8000, 0, 0, 3), -1);   // channels
    EXPECT_EQ(Audio_CreateBufferSound(999, 1, 8000, 0, 0, 0), -1);  // no buffer
    EXPECT_NE(console.Text().find("audio_create_buffer_sound: Invalid buffer id: 999\n"), std::string::npos);
}

// The sound plays the buffer's memory in place: while it exists the memory must not move.
TEST_F(BufferSounds, ABufferInUseRefusesResizeAndGrowth) {
    // A growable buffer, so a refused resize or write shows the sound pinning the memory rather
    // than a fixed size limit.
    const int b = Filled(4000, BUFFER_GROW);
    IBuffer* buf = Buffer_Find(b);
    const int id = Audio_CreateBufferSound(b, 4, 48000, 0, 0, 0);
    ASSERT_GT(id, 0);
    Audio_PlaySound(id, 0, 1);
    Frames(1);
    const unsigned char* before = buf->data;
    // While the sound holds the buffer, the resize to 8000 must leave the same pointer and the
    // 4000-byte size.
    buf->Resize(8000);
    EXPECT_EQ(buf->data, before);
    EXPECT_EQ(buf->size, 4000);
    Frames(1);
    // Writing 64 bytes at 3990 would reach 4054, past the 4000 bytes the buffer holds.
    buf->Seek(0, 3990);
    const uint8_t bytes[64] = {};
    EXPECT_EQ(buf->WriteBytes(bytes, 1, 64), 0);  // fails as on a full fixed buffer
    EXPECT_EQ(buf->data, before);
    Frames(1);
    Audio_FreeBufferSound(id);
    EXPECT_EQ(buf->userCount, 0);
    // Once the last user is gone, the same resize takes effect.
    buf->Resize(8000);
    EXPECT_EQ(buf->size, 8000);
    Frames(1);
}

TEST_F(BufferSounds, QueuedPiecesReportInPlayOrderAndAreFreedAfterPlaying) {
    // Format 4 mono at 48 kHz: each 1600-byte piece is 800 frames, so six ticks are ample for all
    // three pieces.
    const int q = Audio_CreatePlayQueue(4, 48000, 0);
    ASSERT_EQ(q, kAudioQueueBase);
    EXPECT_NE(console.Text().find("create queue 200000\n"), std::string::npos);
    const int bufs[3] = {Filled(1600), Filled(1600), Filled(1600)};
    int voice = -1;
    // Each call queues one piece; the id returned by the last call must be positive.
    for (int b : bufs) voice = Audio_QueueSound(q, b, 0, 0);
    ASSERT_GT(voice, 0);
    EXPECT_FALSE(Audio_IsPlaying(q));  // queuing does not start playback
    ASSERT_GT(Audio_PlaySound(q, 0, 0), 0);
    EXPECT_EQ(Audio_PlaySound(q, 0, 0), -1);  // already playing
    Frames(6);
    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    // Events arrive in the order the pieces were queued, each with shutdown 0 because it finished
    // playing, and each piece has let go of its buffer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, 74);
        EXPECT_EQ(events[i].queue, q);
        EXPECT_EQ(events[i].buffer, bufs[i]);
        EXPECT_EQ(events[i].shutdown, 0);
        EXPECT_EQ(Buffer_Find(bufs[i])->userCount, 0);  // the piece is gone
    }
    // With every piece already reported, freeing posts nothing more, and a second free answers 0.
    EXPECT_EQ(Audio_FreePlayQueue(q), 1);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(Audio_FreePlayQueue(q), 0);
}

TEST_F(BufferSounds, FreeingAQueueReportsItsPiecesAsShutDown) {
    // Nothing is played here, so both pieces are still pending when the queue is freed.
    const int q = Audio_CreatePlayQueue(1, 8000, 0);
    const int a = Filled(800), b = Filled(800);
    Audio_QueueSound(q, a, 0, 0);
    Audio_QueueSound(q, b, 0, 0);
    // Freeing reports each pending piece in queue order with shutdown 1 and drops its buffer user;
    // afterwards the queue id is invalid.
    EXPECT_EQ(Audio_FreePlayQueue(q), 1);
    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].buffer, a);
    EXPECT_EQ(events[1].buffer, b);
    for (const Event& e : events) {
        EXPECT_EQ(e.queue, q);
        EXPECT_EQ(e.shutdown, 1);
    }
    EXPECT_EQ(Buffer_Find(a)->userCount + Buffer_Find(b)->userCount, 0);
    EXPECT_EQ(Audio_QueueSound(q, a, 0, 0), -1);
    EXPECT_NE(console.Text().find("audio_queue_buffer_sound : Invalid queue id: 200000\n"), std::string::npos);
}

TEST_F(BufferSounds, AQueueWithNoVoiceToHaveDropsItsFirstPiece) {
    // Every source is taken by a looping priority-50 voice, so the queue finds no voice to use.
    Audio_SetChannelCount(2);  // rounds up to 4 voices
    for (int i = 0; i < Audio_SourceCount(); ++i) ASSERT_GT(Audio_PlaySound(0, 50, 1), 0);
    const int q = Audio_CreatePlayQueue(1, 8000, 0);
    const int b = Filled(800);
    // The refused piece is not kept: its buffer has no user afterwards.
    EXPECT_EQ(Audio_QueueSound(q, b, 0, 0), -1);
    EXPECT_NE(console.Text().find("audio_queue_buffer_sound : no voice for queue 200000\n"), std::string::npos);
    EXPECT_EQ(Buffer_Find(b)->userCount, 0);
}

TEST_F(BufferSounds, StreamsComeFromTheSaveAreaOrTheGameFolder) {
    // GameFolders creates the game and save folders that the stream lookup searches.
    GameFolders folders;
    zkal_test::ConsoleCapture console;  // the folders' set-up replaced the runner's consoles
    const Bytes ogg = Fixture("sine_mono_22050.ogg");
    TempFolder::Write(folders.game() + "music.ogg", std::string(ogg.begin(), ogg.end()));
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_NE(console.Text().find("audio_create_stream : could not file file 'missing.ogg'\n"), std::string::npos);
    // The first stream takes kAudioStreamBase, and its length comes from the file.
    const int s = Audio_CreateStream("music.ogg");
    ASSERT_EQ(s, kAudioStreamBase);
    EXPECT_GT(Audio_SoundLength(s), 0.9f);
    const int v = Audio_PlaySound(s, 0, 0);
    ASSERT_GT(v, 0);
    Frames(2);
    // Destroy answers 1 and the sound lookup is empty at once. Later destroys of that id, or of an
    // id outside the streams, answer -1.
    EXPECT_EQ(Audio_DestroyStream(s), 1);
    EXPECT_EQ(Audio_GetSound(s), nullptr);
    Frames(2);
    EXPECT_EQ(Audio_DestroyStream(s), -1);
    EXPECT_EQ(Audio_DestroyStream(5), -1);
    EXPECT_NE(console.Text().find("audio_destroy_stream : Invalid stream id: 5\n"), std::string::npos);
    // The slot was freed by the tick: a new stream takes it.
    EXPECT_EQ(Audio_CreateStream("music.ogg"), s);
}

// A stream reads the file it was made from: a link in the save area leading out is refused when the
// stream is made, and a name swapped for such a link afterwards is never read through.
TEST_F(BufferSounds, AStreamNeverReadsThroughALinkLeadingOutOfTheSaveArea) {
    // A read through the swapped link would hear the 5-second jingle. The test expects the
    // 1-second file instead: audible after 30 ticks and finished after 150 ticks, which is 2.5 s.
    GameFolders folders;
    zkal_test::ConsoleCapture console;
    const Bytes ogg = Fixture("sine_mono_22050.ogg"), outside = Fixture("jingle_5s.ogg");
    const std::string away = folders.tmp / "outside.ogg", link = folders.save() + "link.ogg";
    TempFolder::Write(away, std::string(outside.begin(), outside.end()));
    TempFolder::Write(folders.save() + "music.ogg", std::string(ogg.begin(), ogg.end()));
    // The link lives in the save area but points into tmp, outside it.
    ASSERT_EQ(symlink(away.c_str(), link.c_str()), 0);
    EXPECT_EQ(Audio_CreateStream("link.ogg"), -1);
    EXPECT_NE(console.Text().find("audio_create_stream : could not file file 'link.ogg'\n"), std::string::npos);

    const int s = Audio_CreateStream("music.ogg");
    ASSERT_GE(s, kAudioStreamBase);
    // The link replaces music.ogg only after the stream was made from the real file.
    ASSERT_EQ(std::rename(link.c_str(), (folders.save() + "music.ogg").c_str()), 0);
    // Both the length (read at the first query) and the play come from the one-second file.
    EXPECT_NEAR(Audio_SoundLength(s), 1.0f, 0.01f);
    stepped->ClearCapture();
    const int v = Audio_PlaySound(s, 0, 0);
    ASSERT_GT(v, 0);
    Frames(30);
    EXPECT_TRUE(Audio_IsPlaying(v));
    const std::vector<uint8_t>& heard = stepped->Captured();
    // The capture is not all zero bytes, so the stream produced sound.
    EXPECT_NE(std::count(heard.begin(), heard.end(), uint8_t{0}), static_cast<std::ptrdiff_t>(heard.size()));
    Frames(120);
    EXPECT_FALSE(Audio_IsPlaying(v));
    EXPECT_EQ(Audio_DestroyStream(s), 1);
}

TEST_F(BufferSounds, NoCaptureDevicesAndNoReadPastTheNameList) {
    // The stepped setup has no capture devices, so each call answers -1 with its own message for
    // index 0, index 1, a negative index, or an idle recorder.
    EXPECT_EQ(Audio_GetRecorderCount(), 0);
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1);
    EXPECT_NE(console.Text().find("audio_get_recorder_info: device 0 no longer attached\n"), std::string::npos);
    EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
    EXPECT_NE(console.Text().find("audio_get_recorder_info: device 1 not available\n"), std::string::npos);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_NE(console.Text().find("audio_start_recording: device 0 not available\n"), std::string::npos);
    EXPECT_EQ(Audio_StartRecording(-1), -1);
    EXPECT_NE(console.Text().find("audio_start_recording: device -1 out of range\n"), std::string::npos);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_NE(console.Text().find("audio_stop_recording : recorder 0 is not currently recording\n"), std::string::npos);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

/*
 * Tests positional audio. This covers falloff models and panning by position, the emitter table,
 * and how emitter pitch, gain and listener mask reach their voices. It also covers listener data,
 * master gain, and voices that end or are freed by a channel count change. The Positional fixture
 * starts an uncompressed WAV as sound 0 and an Ogg track as sound 1. Measure reads power from the
 * stepped device's capture, and gains are checked as the square root of power ratios.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Sound/AudioSystemRig.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Sound/ZKOpenAL/ALInternal.h"
#include "Support/Support_Data_Structures.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

const Bytes kLongWav = Wav(96000 * 4, 8000);  // four seconds at 48 kHz, constant

struct Power {
    double left = 0, right = 0;
    // Power sums mean squares, so a gain g scales Total by g * g.
    double Total() const { return left + right; }
};

class Positional : public AudioSystemTest {
protected:
    void SetUp() override {
        AudioSystemTest::SetUp();
        Start({Sound("wav", 101, 0), Sound("ogg", 102, 1)}, {kLongWav, Fixture("stereo_10s.ogg")});
        ASSERT_NE(stepped, nullptr);
    }
    // Mean squares of the last frame's samples, after one frame for the gain ramps to settle.
    Power Measure() {
        Frames(1);
        stepped->ClearCapture();
        Frames(1);
        const auto& cap = stepped->Captured();
        Power p;
        const size_t frames = cap.size() / 4;
        for (size_t i = 0; i < frames; ++i) {
            int16_t l, r;
            std::memcpy(&l, &cap[4 * i], 2);
            std::memcpy(&r, &cap[4 * i + 2], 2);
            // Each sample is divided by the frame count as it is added, so the result is a mean
            // square.
            p.left += static_cast<double>(l) * l / frames;
            p.right += static_cast<double>(r) * r / frames;
        }
        return p;
    }
    float SourcePitch(int voiceId) {
        ALfloat p = 0;
        // Reads the pitch OpenAL holds for the voice's source, which is the combined value the
        // engine set.
        alGetSourcef(Audio_SourceName(Voice(voiceId)->sourceIndex), AL_PITCH, &p);
        return p;
    }
};

TEST_F(Positional, FalloffModelsAttenuateByDistanceAndPositiveXPansLeft) {
    const int near = Audio_PlaySoundAt(0, 0, 0, 0, 100, 100000, 1, 1, 0);
    ASSERT_GT(near, 0);
    const Power atListener = Measure();
    Audio_StopAll(true);
    ASSERT_GT(atListener.Total(), 0);

    // No model set: the distance changes nothing.
    Audio_PlaySoundAt(0, 1000, 0, 0, 100, 100000, 1, 1, 0);
    const Power far = Measure();
    Audio_StopAll(true);
    // With no model set, a source 1000 units away keeps the power it had at the listener.
    EXPECT_NEAR(far.Total() / atListener.Total(), 1.0, 0.02);
    EXPECT_GT(far.left, 10 * far.right);  // the look-at of Audio_Init mirrors x

    // Inverse distance, reference 100, distance 1000: a tenth of the gain.
    Audio_SetFalloffModel(1);
    Audio_PlaySoundAt(0, 1000, 0, 0, 100, 100000, 1, 1, 0);
    const Power inverse = Measure();
    Audio_StopAll(true);
    // Inverse distance with reference 100 at distance 1000 gives gain 100 / 1000 = 0.1, so power
    // drops to 0.01 and its square root is 0.1.
    EXPECT_NEAR(std::sqrt(inverse.Total() / atListener.Total()), 0.1, 0.005);

    // An unknown model is kept, reported at every play, and attenuates nothing.
    Audio_SetFalloffModel(9);
    EXPECT_NE(console.Text().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    Audio_PlaySoundAt(0, 1000, 0, 0, 100, 100000, 1, 1, 0);
    EXPECT_NE(console.Text().find("Audio falloff is an unknown model\n"), std::string::npos);
    EXPECT_NEAR(Measure().Total() / atListener.Total(), 1.0, 0.02);
}

TEST_F(Positional, EmittersAreReusedGrowByEightAndAnswerEmptyForEmptySlots) {
    const int e0 = Audio_EmitterCreate();
    EXPECT_EQ(e0, 0);
    Audio_EmitterSetGain(0, 0.5f);
    Audio_EmitterSetPosition(0, 1, 2, 3);
    Audio_EmitterFree(0);
    // A freed emitter reports that it no longer exists.
    EXPECT_FALSE(Audio_EmitterExists(0));
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    float x, y, z;
    // The reused slot 0 starts from defaults again, not from the position and gain set before the
    // free.
    Audio_EmitterGetPosition(0, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(Audio_EmitterGetGain(0), 1.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(0), 1.0f);

    for (int i = 1; i < 8; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(Audio_EmitterTableSize(), 8);
    // The ninth emitter grows the table from 8 to 16.
    EXPECT_EQ(Audio_EmitterCreate(), 8);
    EXPECT_EQ(Audio_EmitterTableSize(), 16);
    EXPECT_FALSE(Audio_EmitterExists(12));
    // An empty slot inside the table answers gain 0 and pitch 1; an index past the table answers
    // mask 1.
    EXPECT_EQ(Audio_EmitterGetGain(12), 0.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(12), 1.0f);
    EXPECT_EQ(Audio_EmitterGetListenerMask(99), 1u);
    Audio_EmitterSetGain(12, 0.5f);  // nothing there: nothing happens
    EXPECT_EQ(Audio_PlaySoundOn(99, 0, 0, 0), -1);
    // Playing on an out-of-range or inactive emitter is refused with -1, and the in-range one is
    // logged.
    EXPECT_EQ(Audio_PlaySoundOn(12, 0, 0, 0), -1);
    EXPECT_NE(console.Text().find("Audio_PlaySound Attempting to play sound on inactive emitter 12\n"), std::string::npos);
}

TEST_F(Positional, EmitterPitchGainAndMaskReachTheirVoices) {
    const int e = Audio_EmitterCreate();
    Audio_SoundPitch(0, 1.5f);
    const int v = Audio_PlaySoundOn(e, 0, 1, 0);
    ASSERT_GT(v, 0);
    EXPECT_EQ(Voice(v)->emitter, Audio_VoiceAt(Voice(v)->sourceIndex)->emitter);
    Audio_EmitterSetPitch(e, 2.0f);
    // The source pitch is the sound's pitch times the emitter's: 1.5 * 2 = 3.
    EXPECT_FLOAT_EQ(SourcePitch(v), 3.0f);

    const Power full = Measure();
    // Negative and NaN gains are ignored, so the gain stays 1.
    Audio_EmitterSetGain(e, -1.0f);
    Audio_EmitterSetGain(e, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Audio_EmitterGetGain(e), 1.0f);
    Audio_EmitterSetGain(e, 0.5f);
    // Emitter gain 0.5 gives power 0.25, so the amplitude ratio is 0.5.
    EXPECT_NEAR(std::sqrt(Measure().Total() / full.Total()), 0.5, 0.01);  // voice x sound x emitter, per frame
    Audio_StopAll(true);

    // A voice takes its emitter's mask; the device plays only mask 1.
    Audio_EmitterSetListenerMask(e, 2);
    const int silent = Audio_PlaySoundOn(e, 0, 1, 0);
    ASSERT_GT(silent, 0);
    EXPECT_EQ(Voice(silent)->listenerMask, 2u);
    // The device plays only mask 1, so a voice with mask 2 is not heard at all.
    EXPECT_EQ(Measure().Total(), 0.0);
}

// A sound's pitch reaches its playing voices scaled by each one's emitter; a plain voice takes it alone.
TEST_F(Positional, SoundPitchOnPlayingVoicesKeepsTheirEmittersPitch) {
    const int e = Audio_EmitterCreate();
    Audio_EmitterSetPitch(e, 2.0f);
    const int onEmitter = Audio_PlaySoundOn(e, 0, 1, 0);
    const int plain = Audio_PlaySound(0, 0, 1);
    ASSERT_GT(onEmitter, 0);
    ASSERT_GT(plain, 0);
    Audio_SoundPitch(0, 1.5f);
    // Changing the sound's pitch keeps each voice's emitter factor: 1.5 * 2 = 3, then 0.25 * 2 =
    // 0.5, while the plain voice takes 1.5.
    EXPECT_FLOAT_EQ(SourcePitch(onEmitter), 3.0f);
    EXPECT_FLOAT_EQ(SourcePitch(plain), 1.5f);
    Audio_SoundPitch(0, 0.25f);
    EXPECT_FLOAT_EQ(SourcePitch(onEmitter), 0.5f);
    EXPECT_FLOAT_EQ(Audio_SoundGetPitch(0), 0.25f);
}

TEST_F(Positional, AnOggSoundWhoseChannelsCannotRunIsRefused) {
    COggAudio::FailThreadStarts(true);
    // Both the positional and the emitter play paths refuse an Ogg sound when its thread cannot
    // start.
    EXPECT_EQ(Audio_PlaySoundAt(1, 0, 0, 0, 100, 1000, 1, 0, 0), -1);
    const int e = Audio_EmitterCreate();
    EXPECT_EQ(Audio_PlaySoundOn(e, 1, 0, 0), -1);
    Frames(1);
    // After a frame no voice is active, and none is still attached to the emitter.
    for (int i = 0; i < Audio_VoiceCount(); ++i) {
        EXPECT_FALSE(Audio_VoiceAt(i)->active);
        EXPECT_EQ(Audio_VoiceAt(i)->emitter, nullptr);  // the failed start left the emitter
    }
}

TEST_F(Positional, EmitterStepFollowsPositionAndLetsEndedVoicesGo) {
    const int e = Audio_EmitterCreate();
    Audio_EmitterSetPosition(e, 10, 20, 30);
    const int v = Audio_PlaySoundOn(e, 0, 0, 0);
    AudioVoice* voice = Voice(v);
    Audio_EmitterSetPosition(e, 40, 50, 60);
    Frames(1);
    const ALuint name = Audio_SourceName(voice->sourceIndex);
    const ALsource_rec* src = nullptr;
    for (const ALsource_rec* s = alcGetCurrentContext()->sourceFirst; s; s = s->next)
        if (s->name == name) src = s;
    ASSERT_NE(src, nullptr);
    // The frame copies the emitter's latest position onto the source; x and z are checked on the
    // source record.
    EXPECT_EQ(src->position[0], 40.0f);
    EXPECT_EQ(src->position[2], 60.0f);
    // An ended voice leaves the emitter without its source being touched.
    alSourceStop(Audio_SourceName(voice->sourceIndex));
    Frames(1);
    EXPECT_EQ(voice->emitter, nullptr);
    EXPECT_FALSE(voice->active);
}

TEST_F(Positional, ListenerZeroOnlyMasterGainClampsAndRefusesNaN) {
    Audio_ListenerSetPosition(1, 5, 5, 5);
    // Only listener 0 exists, so the call for listener 1 has no visible effect.
    Audio_ListenerSetPosition(0, 1, 2, 3);
    int map = Audio_ListenerGetData(0);
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapNumber(map, "x"), 1);
    EXPECT_EQ(MapNumber(map, "z"), 3);
    // A new listener looks down +z with +y up.
    EXPECT_EQ(MapNumber(map, "lookat_z"), 1);
    EXPECT_EQ(MapNumber(map, "up_y"), 1);
    DS_DestroyMap(map);
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    map = Audio_GetListenerInfo(0);
    EXPECT_EQ(MapNumber(map, "mask"), 1);
    EXPECT_EQ(MapNumber(map, "index"), 0);
    DS_DestroyMap(map);
    EXPECT_EQ(Audio_GetListenerCount(), 1);

    Audio_SetMasterGain(0, 0.25f);
    Audio_SetMasterGain(0, std::numeric_limits<float>::quiet_NaN());
    Audio_SetMasterGain(0, std::numeric_limits<float>::infinity());
    // NaN and infinity are ignored, so the gain stays 0.25.
    EXPECT_EQ(Audio_GetMasterGain(0), 0.25f);
    Audio_SetMasterGain(0, -1);
    // A negative gain clamps to 0, and a missing listener reads as 0.
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_EQ(Audio_GetMasterGain(1), 0.0f);
    Audio_PlaySound(0, 0, 1);
    // With master gain 0, a playing voice produces silence.
    EXPECT_EQ(Measure().Total(), 0.0);

    Audio_SetListenerMask(6);
    // The mask is stored as given, not limited to one bit.
    EXPECT_EQ(Audio_GetListenerMask(), 6u);
    EXPECT_EQ(Audio_EmitterGetListenerMask(Audio_EmitterCreate()), 6u);  // taken at the reset
}

// Changing the channel count frees every voice: emitters and queues must let go of them first.
TEST_F(Positional, ChannelCountChangeLeavesNoVoiceBehindInEmittersOrQueues) {
    const int e = Audio_EmitterCreate();
    // One Ogg voice attached to an emitter and one queue voice are playing when the channel count
    // changes.
    ASSERT_GT(Audio_PlaySoundOn(e, 1, 1, 0), 0);  // an Ogg voice
    const int buffer = Buffer_Create(4000, BUFFER_FIXED, 1);
    const int queue = Audio_CreatePlayQueue(4, 48000, 0);
    // The two queue calls cover the 4000-byte buffer in two 2000-byte halves.
    ASSERT_GT(Audio_QueueSound(queue, buffer, 0, 2000), 0);
    ASSERT_GT(Audio_PlaySound(queue, 0, 0), 0);
    Frames(1);
    // The change frees every voice; the frames that follow, the second queue call and the frees of
    // the emitter and the queue must all run without reaching the freed voices.
    Audio_SetChannelCount(8);
    Frames(2);
    EXPECT_GT(Audio_QueueSound(queue, buffer, 2000, 2000), 0);
    Frames(1);
    Audio_EmitterFree(e);
    Audio_FreePlayQueue(queue);
    Frames(1);
    // Buffers are global, so they are freed for the tests that follow.
    Buffer_FreeAll();
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test

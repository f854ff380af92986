#pragma once
// The audio system on the stepped device: hardware started with the new-audio option on, a data
// file of sounds loaded and prepared, the console collected and the capture kept.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Sound/AudioData.h"
#include "Files/Sound/AudioRig.h"
#include "Run/Run_Main.h"
#include "Services/Options.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Sound_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Support/Support_Data_Structures.h"

namespace audio_test {
using namespace zkal;

// The number under the key of a ds_map the audio system made (NaN when missing).
inline double MapNumber(int map, const char* key) {
    RValue k;
    RValue_CreateString(&k, key);
    CDS_Map* m = DS_FindMap(map);
    const RValue* v = m ? m->Find(&k) : nullptr;
    RValue_Free(&k);
    return v ? v->val : std::nan("");
}

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedFps = g_RunLoop.targetFps;
        g_RunLoop.targetFps = 60;
        g_OptNoAudio = false;
        SetNewAudio(true);
    }
    void TearDown() override {
        Audio_SetObserver(nullptr, nullptr);
        COggAudio::FailThreadStarts(false);
        Sound_ShutdownHardware();
        g_OptNoAudio = false;
        SetNewAudio(false);
        g_RunLoop.targetFps = m_savedFps;
    }
    // Loads the sounds, starts the hardware (and the audio system) and prepares the sounds.
    void Start(const std::vector<zkdata::SoundEntry>& sounds, const std::vector<Bytes>& files) {
        ASSERT_TRUE(data.Build(sounds, files));
        Sound_InitHardware();
        Audio_PrepareGroups();
        ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
        stepped = d ? d->AsStepped() : nullptr;  // none under -noaudio
        if (stepped) stepped->KeepCapture(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Sound_Tick();
    }
    AudioVoice* Voice(int id) {
        for (int i = 0; i < Audio_VoiceCount(); ++i)
            if (Audio_VoiceAt(i)->id == id) return Audio_VoiceAt(i);
        return nullptr;
    }
    ALint SourceState(const AudioVoice* v) {
        ALint s = 0;
        alGetSourcei(Audio_SourceName(v->sourceIndex), AL_SOURCE_STATE, &s);
        return s;
    }

    zkal_test::ScopedEnv steppedEnv{"ZK_AUDIO_STEPPED", "1"};
    zkal_test::ConsoleCapture console;
    GameAudio data;
    ALCdevice_stepped* stepped = nullptr;

private:
    int m_savedFps = 60;
};

}  // namespace audio_test

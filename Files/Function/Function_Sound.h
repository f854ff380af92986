#pragma once
// The audio built-ins call the audio system through this table, so tests can put a recording fake
// in place of the operations.
#include <cstdint>

struct AudioBuiltinOps {
    int (*PlaySound)(int sound, double priority, int loop);
    void (*StopSound)(int id);
    void (*PauseSound)(int id);
    void (*ResumeSound)(int id);
    void (*PauseAll)();
    void (*ResumeAll)();
    void (*StopAll)(bool immediate);
    bool (*IsPlaying)(int id);
    bool (*IsPaused)(int id);
    bool (*Exists)(int id);
    int (*GetType)(int id);
    const char* (*GetName)(int id);
    void (*SoundGain)(int id, float gain, int timeMs);
    void (*SoundPitch)(int id, float pitch);
    float (*SoundGetGain)(int id);
    float (*SoundGetPitch)(int id);
    float (*SoundLength)(int id);
    void (*SetTrackPos)(int id, float seconds);
    float (*GetTrackPos)(int id);
    uint32_t (*GetListenerMask)(int id);
    void (*SetListenerMask)(int id, uint32_t mask);
    void (*SetChannelCount)(int n);
    int (*IsNewSystem)();
};

// The operations the built-ins call; Function_Sound_ResetOps puts the audio system's back.
AudioBuiltinOps& Function_Sound_Ops();
void Function_Sound_ResetOps();

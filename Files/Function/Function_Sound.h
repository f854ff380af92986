/*
 * Declares a table of function pointers, one for each audio operation, which the audio built-ins
 * call instead of calling the audio system directly. It also declares an accessor for that table
 * and a reset that puts the audio system's own operations back. Because every built-in goes
 * through the table, replacing a pointer changes what later built-in calls reach until
 * Function_Sound_ResetOps runs.
 */
#pragma once
// The audio built-ins call the audio system through this table, so tests can put a recording fake
// in place of the operations.
#include <cstdint>

// The members are grouped in the order the section comments show: single-sound playback and
// properties, listeners and emitters, audio groups, buffer and stream sources with recording, then
// sync groups and debugging. A replacement table has to supply every member that the code under
// test will call.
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
    // timeMs is the only time argument among the single-sound setters, and GroupSetGain takes the
    // same gain-then-time pair, so the two keep matching signatures.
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

    // Listener and emitters.
    void (*ListenerSetPosition)(int listener, float x, float y, float z);
    void (*ListenerSetVelocity)(int listener, float x, float y, float z);
    void (*ListenerSetOrientation)(int listener, float lx, float ly, float lz, float ux, float uy, float uz);
    int (*ListenerGetData)(int listener);
    void (*SetMasterGain)(int listener, float gain);
    float (*GetMasterGain)(int listener);
    uint32_t (*GetGlobalListenerMask)();
    void (*SetGlobalListenerMask)(uint32_t mask);
    int (*GetListenerInfo)(int index);
    int (*GetListenerCount)();
    int (*EmitterCreate)();
    void (*EmitterFree)(int emitter);
    bool (*EmitterExists)(int emitter);
    void (*EmitterSetPosition)(int emitter, float x, float y, float z);
    void (*EmitterSetVelocity)(int emitter, float x, float y, float z);
    // The position and velocity getters return nothing and write the three components through the
    // out-pointers, so a fake must store through them rather than return a value.
    void (*EmitterGetPosition)(int emitter, float* x, float* y, float* z);
    void (*EmitterGetVelocity)(int emitter, float* x, float* y, float* z);
    void (*EmitterSetFalloff)(int emitter, float referenceDistance, float maxDistance, float factor);
    void (*EmitterSetGain)(int emitter, float gain);
    float (*EmitterGetGain)(int emitter);
    void (*EmitterSetPitch)(int emitter, float pitch);
    float (*EmitterGetPitch)(int emitter);
    uint32_t (*EmitterGetListenerMask)(int emitter);
    void (*EmitterSetListenerMask)(int emitter, uint32_t mask);
    void (*SetFalloffModel)(int model);
    // This takes the same reference distance, maximum distance and factor trio as
    // EmitterSetFalloff. Priority comes last here, whereas PlaySound takes priority before loop,
    // so argument order differs between the two play calls.
    int (*PlaySoundAt)(int sound, float x, float y, float z, float referenceDistance, float maxDistance, float factor,
                       int loop, double priority);
    int (*PlaySoundOn)(int emitter, int sound, int loop, double priority);

    // Audio groups.
    bool (*GroupLoad)(int group);
    bool (*GroupUnload)(int group);
    bool (*GroupIsLoaded)(int group);
    int (*GroupProgress)(int group);
    const char* (*GroupName)(int group);
    void (*GroupStopAll)(int group);
    void (*GroupSetGain)(int group, float gain, int timeMs);

    // Buffer sounds, queues, streams, recording.
    int (*CreateBufferSound)(int buffer, int format, int rate, int offset, int length, int channels);
    int (*FreeBufferSound)(int id);
    int (*CreatePlayQueue)(int format, int rate, int channels);
    int (*FreePlayQueue)(int queue);
    int (*QueueSound)(int queue, int buffer, int offset, int length);
    int (*CreateStream)(const char* fileName);
    int (*DestroyStream)(int id);
    int (*GetRecorderCount)();
    int (*GetRecorderInfo)(int device);
    int (*StartRecording)(int device);
    int (*StopRecording)(int channel);

    // Sync groups and debugging.
    int (*CreateSyncGroup)(bool looping);
    void (*DestroySyncGroup)(int id);
    int (*PlayInSyncGroup)(int id, int sound);
    void (*StartSyncGroup)(int id);
    void (*StopSyncGroup)(int id);
    void (*PauseSyncGroup)(int id);
    void (*ResumeSyncGroup)(int id);
    float (*SyncGroupGetTrackPos)(int id);
    bool (*SyncGroupIsPlaying)(int id);
    void (*SyncGroupDebug)(int id);
    void (*Debug)(bool on);
};

// The operations the built-ins call; Function_Sound_ResetOps puts the audio system's back.
AudioBuiltinOps& Function_Sound_Ops();
// Call this after a test has swapped entries, so that later built-in calls reach the audio system
// instead of the fake.
void Function_Sound_ResetOps();

#pragma once
// Compressed sounds: Ogg Vorbis data played through the channel groups (one decoding thread per
// group), and Ogg data decoded whole into a layer buffer.
#include <cstdint>

#include "Sound/Audio_OggChannel.h"

class OggSyncGroup;

struct AudioSound;
struct AudioVoice;

class COggAudio {
public:
    // G channel groups over n sources; threads start on first use.
    void Init(int groups, int sources);
    void Shutdown();
    // The group serving source index s (its thread started when needed), or null.
    OggChannelGroup* GetChannelGroup(int s);
    // The channel index s div G, or -1 when the sound cannot be played (no file, no group thread).
    int PlaySound(int s, AudioSound* sound, bool loop, float start, uint32_t mask, int syncGroup);
    void PauseSound(int s);
    void ResumeSound(int s);
    void StopSound(int s);
    void SetTrackPos(int s, float seconds);
    float GetTrackPos(const AudioVoice& voice, AudioSound* sound);
    void EnsureInfo(AudioSound* sound);
    // With sync group -1 the channel of source index s; with a sync group, its channel playing on s.
    SOggChannel* FindChannel(int s, int syncGroup = -1);
    // Resets the voices whose channels have ended and shows the groups' messages.
    void Tick();
    // One decoding pass of every running group, on the calling thread (the stepped device's frame).
    void StepPasses();

    int GroupCount() const { return m_groupCount; }
    int ChannelCount() const { return m_channelCount; }
    OggChannelGroup* Group(int g) { return g >= 0 && g < m_groupCount ? m_groups[g] : nullptr; }

    // Sync groups: the id is the slot; -1 when none could be made.
    int CreateSyncGroup(bool looping);
    void DestroySyncGroup(int id);
    OggSyncGroup* SyncGroup(int id);
    float GetSyncGroupTrackPos(int id);
    int SyncGroupHighWater() const { return m_syncHigh; }
    void SetDebugSyncGroup(int id) { m_debugSyncGroup = id; }
    // The debug overlay's report of the chosen sync group.
    void DrawSyncGroupDebug();

    // Tests: makes the next thread starts fail.
    static void FailThreadStarts(bool fail);

private:
    OggChannelGroup** m_groups = nullptr;
    int m_groupCount = 0;
    int m_channelCount = 0;
    OggSyncGroup** m_sync = nullptr;
    int m_syncHigh = 0;
    int m_syncCapacity = 0;
    int m_debugSyncGroup = -1;
};

COggAudio& Audio_OggPlayer();

// True while the stepped device plays: decoding and loading then run on the main thread, per frame.
bool Audio_SteppedOutput();

// A new layer buffer holding the sound's decoded 16-bit samples (owned by the buffer), or 0.
uint32_t DecompressOgg(AudioSound* sound);
// Every decode from now on is kept for the rest of the process and answers a later decode of the
// same stream (a process that starts the same game many times); off by default.
void Audio_KeepDecodes(bool keep);

// The path of a game file named by a streamed sound, confined to the game's folder; null when the
// name leaves it or no such file exists. The caller frees it with MemoryManager::Free.
char* Audio_ResolveGameFile(const char* name);

// Largest decoded size DecompressOgg accepts.
constexpr int64_t kOggMaxDecodedBytes = int64_t{256} << 20;

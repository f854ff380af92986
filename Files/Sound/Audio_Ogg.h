#pragma once
// Compressed sounds: Ogg Vorbis data played through the channel groups (one decoding thread per
// group), and Ogg data decoded whole into a layer buffer.
#include <cstdint>

#include "Sound/Audio_OggChannel.h"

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
    SOggChannel* FindChannel(int s);
    // Resets the voices whose channels have ended and shows the groups' messages.
    void Tick();
    // One decoding pass of every running group, on the calling thread (the stepped device's frame).
    void StepPasses();

    int GroupCount() const { return m_groupCount; }
    int ChannelCount() const { return m_channelCount; }
    OggChannelGroup* Group(int g) { return g >= 0 && g < m_groupCount ? m_groups[g] : nullptr; }

    // Tests: makes the next thread starts fail.
    static void FailThreadStarts(bool fail);

private:
    OggChannelGroup** m_groups = nullptr;
    int m_groupCount = 0;
    int m_channelCount = 0;
};

COggAudio& Audio_OggPlayer();

// A new layer buffer holding the sound's decoded 16-bit samples (owned by the buffer), or 0.
uint32_t DecompressOgg(AudioSound* sound);

// The path of a game file named by a streamed sound, confined to the game's folder; null when the
// name leaves it or no such file exists. The caller frees it with MemoryManager::Free.
char* Audio_ResolveGameFile(const char* name);

// Largest decoded size DecompressOgg accepts.
constexpr int64_t kOggMaxDecodedBytes = int64_t{256} << 20;

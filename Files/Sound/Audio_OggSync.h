#pragma once
// Sync groups: several Ogg sounds played as one piece of music. The group's thread decodes every
// track in 16 KB steps, adds them sample by sample into one 16-bit block (each with its own gain,
// ramped across the block) and queues the blocks on the group's own source. Every track is placed
// at the group position modulo its own length, so shorter tracks loop in step with longer ones.
// With the stepped device no thread runs: the frame's sound update runs one pass.
#include <cstdint>

#include "Sound/Audio_OggChannel.h"

class OggSyncGroup {
public:
    explicit OggSyncGroup(bool looping) : m_looping(looping) {}
    ~OggSyncGroup();
    OggSyncGroup(const OggSyncGroup&) = delete;
    OggSyncGroup& operator=(const OggSyncGroup&) = delete;

    // count channels, the group's own source and blocks; a thread unless threaded is false.
    bool StartThread(int groupId, int stride, int count, bool sync, bool threaded);
    // The slot the sound went into, or -1 when the group is full.
    int Add(AudioSound* sound, bool loop, float startSeconds, uint32_t mask);
    void Start();
    void Stop();
    void Pause();
    void Resume();
    // Writes pending messages; true when the group cannot play any more.
    bool PollFinished();
    void Shutdown();
    // One pass of the thread; true when the group ended.
    bool Pass();
    void Message(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    bool Running() const { return m_running; }
    bool Threaded() const { return m_thread != nullptr; }
    bool Playing();
    int ChannelsInUse() const { return m_inUse; }
    int Capacity() const { return m_capacity; }
    int64_t BlockEnd() const { return m_blockEnd; }
    int64_t SyncLength() const { return m_syncLength; }
    int RestartCount() const { return m_restarts; }
    uint32_t Source() const { return m_source; }
    SOggChannel* Channel(int c) { return c >= 0 && c < m_capacity ? &m_channels[c] : nullptr; }
    // The block being mixed, and the two blocks with the one that receives the next mix.
    int16_t* MixTarget() { return m_mix[m_mixToggle & 1]; }
    const int16_t* Block(int i) const { return m_mix[i & 1]; }
    int MixToggle() const { return m_mixToggle; }
    int FramesPerBlock() const { return m_framesPerBlock; }
    void MixIn(const int16_t* samples, int bytes, float startGain, float endGain);

private:
    static int ThreadMain(Thread* self);
    bool OpenChannels(int n);
    void MixBlock();
    int FillChannel(SOggChannel& ch, bool looping);
    void CloseChannel(SOggChannel& ch);
    void UnqueueAll();
    void FreeAll();

    char m_messageText[2048] = {0};
    bool m_messagePending = false;
    bool m_finished = false;
    bool m_stopRequest = false;
    bool m_running = false;
    SOggChannel* m_channels = nullptr;
    int m_capacity = 0;
    int m_inUse = 0;
    int m_groupId = -1;
    int64_t m_blockEnd = 0;
    int64_t m_syncLength = 0;
    int m_restarts = 0;
    uint8_t* m_snapshot = nullptr;
    Mutex* m_lock = nullptr;
    Thread* m_thread = nullptr;
    bool m_requestStop = false, m_requestPlay = false, m_requestPause = false, m_requestResume = false;
    bool m_looping = false;
    bool m_playing = false;
    uint8_t* m_mixMemory = nullptr;
    int16_t* m_mix[2] = {nullptr, nullptr};
    uint32_t m_buffers[2] = {0, 0};
    uint32_t m_source = 0;
    int m_mixToggle = 0;
    // Kept between passes: channels in the current run, and the format of the last play.
    int m_open = 0;
    int m_format = 0;
    int m_rate = 44100;
    int m_framesPerBlock = 0;
};

constexpr int kOggMaxSyncGroups = 64;

#pragma once
// Ogg streaming channels: each channel decodes one stream into two 16 KB PCM blocks whose layer
// buffers alternate on its source. A channel group serves a fixed set of channels from one thread
// that takes the main thread's commands every 16 ms (or, with the stepped output device, from the
// frame's sound update, one pass per frame).
#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <cstdio>

class Mutex;
class Thread;
struct AudioSound;
class OggChannelGroup;

constexpr int kOggBlockBytes = 16384;

// Command bits of a channel's mailbox; kOggCmdStop is a value, not a bit.
constexpr uint8_t kOggCmdPlay = 1;
constexpr uint8_t kOggCmdLoop = 2;
constexpr uint8_t kOggCmdPaused = 4;
constexpr uint8_t kOggCmdStop = 8;
constexpr uint8_t kOggCmdSeek = 0x10;

struct SOggChannel {
    OggVorbis_File decoder{};
    vorbis_info* info = nullptr;
    uint8_t* pcmMemory = nullptr;
    uint8_t* blocks[2] = {nullptr, nullptr};
    int fillToggle = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int sourceIndex = -1;
    AudioSound* current = nullptr;
    int64_t memPos = 0;
    int state = 0;  // 0 idle, 1 once, 2 looping, 3 data ended
    bool buffersMade = false;
    bool playing = false;
    uint8_t command = 0;
    AudioSound* pending = nullptr;
    uint32_t playMask = 1;
    int buffersPlayed = 0;
    int seekMs = 0;
    float seekSeconds = 0.0f;
    float lastGain = 1.0f;
    int64_t length = INT64_MAX;
    bool open = false;
    OggChannelGroup* group = nullptr;  // where messages go (none: they are dropped)

    SOggChannel() = default;
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;
    ~SOggChannel();

    void Setup(uint32_t alSource);
    // Opens the current sound's stream (file or memory); false leaves it closed.
    bool Open(AudioSound* sound, bool messages);
    void Close();
    // Decodes up to one block into `block`; an ov_read failure gives 0 with its code in *readError.
    int Decode(uint8_t* block, bool looping, int* readError);
    int FillBuffer(uint32_t buffer, bool looping);
    void Start(bool looping, int seekMilliseconds);
    void SeekTo(int milliseconds);
    void Stop();
    void Refill(bool looping);
};

// Memory callbacks over the current sound's compressed bytes; the data source is the channel.
size_t OggMem_Read(void* ptr, size_t size, size_t count, void* channel);
int OggMem_Seek(void* channel, ogg_int64_t offset, int whence);
int OggMem_Close(void* channel);
long OggMem_Tell(void* channel);

// Fills the sound's length, rate, channel count and total frames from its stream.
void Ogg_ReadInfo(AudioSound* sound);

class OggChannelGroup {
public:
    OggChannelGroup() = default;
    ~OggChannelGroup();
    OggChannelGroup(const OggChannelGroup&) = delete;
    OggChannelGroup& operator=(const OggChannelGroup&) = delete;

    // Makes count channels serving source indices first + i * stride and starts the thread (none
    // when threaded is false: the caller then runs the passes). False when a source index would be
    // outside the pool or the thread cannot start (failStart forces that, for tests).
    bool StartThread(int first, int stride, int count, bool threaded, bool failStart = false);
    void Play(int channel, AudioSound* sound, bool loop, float startSeconds, uint32_t mask);
    void SetPaused(int channel, bool paused);
    void Stop(int channel);
    void Seek(int channel, float seconds);
    void FlushMessages();
    void Shutdown();
    // One pass over the channels; true when a stop request ended the group.
    bool Pass();
    bool ChannelPlaying(int channel);
    // Appends to the message text (each message at most 255 characters, the text at most 2047).
    void Message(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    bool Running() const { return m_running; }
    bool Threaded() const { return m_thread != nullptr; }
    int ChannelCount() const { return m_channelCount; }
    SOggChannel* Channel(int c) { return c >= 0 && c < m_channelCount ? &m_channels[c] : nullptr; }
    Mutex* Lock() { return m_lock; }
    const char* MessageText() const { return m_messageText; }

private:
    static int ThreadMain(Thread* self);
    void FreeAll();

    char m_messageText[2048] = {0};
    bool m_messagePending = false;
    bool m_stopRequest = false;
    bool m_running = false;
    SOggChannel* m_channels = nullptr;
    int m_channelCount = 0;
    int m_firstSourceIndex = 0;
    uint8_t* m_snapshot = nullptr;
    Mutex* m_lock = nullptr;
    Thread* m_thread = nullptr;
};

/*
 * Streams Ogg Vorbis sounds onto audio sources. Each SOggChannel decodes one stream into two
 * alternating PCM blocks and keeps up to two buffers queued on its source: Start primes them,
 * Refill recycles processed ones, and SeekTo and Stop empty the queue. Its decoder reads a
 * stream's shared open file, a file opened by path, or compressed data in memory. OggChannelGroup
 * owns channels on strided sources, a mutex and one command byte per channel; callers post
 * commands under the lock, and each Pass snapshots and clears them there, then acts and refills
 * outside it. Pass-side errors queue as text for FlushMessages.
 */
#include "Sound/Audio_OggChannel.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Platform/Thread.h"
#include "Support/Support_Timer.h"

using namespace zkal;

// ---- Memory callbacks ----

size_t OggMem_Read(void* ptr, size_t size, size_t count, void* data) {
    // Reads come from the sound's compressed data at the channel's own position, and the count
    // returned is in bytes.
    auto* ch = static_cast<SOggChannel*>(data);
    const AudioSound* s = ch->current;
    if (!s || !s->compressedData || size == 0) return 0;
    const int64_t left = s->compressedSize - ch->memPos;
    if (left <= 0) return 0;
    size_t n = size * count;
    // If size × count overflows, the request is taken as all remaining bytes; otherwise it is cut
    // to what is left, so 4096 asked with 1000 left copies 1000.
    if (count != 0 && n / count != size) n = static_cast<size_t>(left);
    if (n > static_cast<size_t>(left)) n = static_cast<size_t>(left);
    std::memcpy(ptr, s->compressedData + ch->memPos, n);
    ch->memPos += static_cast<int64_t>(n);
    return n;
}

// A target before the start is refused and keeps the position.
int OggMem_Seek(void* data, ogg_int64_t offset, int whence) {
    auto* ch = static_cast<SOggChannel*>(data);
    const int64_t size = ch->current ? ch->current->compressedSize : 0;
    int64_t pos;
    switch (whence) {
        case SEEK_SET: pos = offset; break;
        case SEEK_CUR: pos = ch->memPos + offset; break;
        case SEEK_END: pos = size - offset; break;
        default: return -1;
    }
    if (pos < 0) return -1;
    // A target past the end leaves the position at the end and reports failure.
    if (pos > size) {
        ch->memPos = size;
        return -1;
    }
    ch->memPos = pos;
    return 0;
}

// Close has nothing to release because the data belongs to the sound; Tell reports the channel's
// position.
int OggMem_Close(void*) { return 0; }
long OggMem_Tell(void* data) { return static_cast<long>(static_cast<SOggChannel*>(data)->memPos); }

// ---- Callbacks over a created stream's open file ----
// Positioned reads: every channel playing the stream keeps its own place in the one shared file.
namespace {

size_t OggFile_Read(void* ptr, size_t size, size_t count, void* data) {
    auto* ch = static_cast<SOggChannel*>(data);
    // No current sound, no open file or a zero-sized request reads nothing.
    if (!ch->current || ch->current->streamFile < 0 || size == 0 || count == 0) return 0;
    // One read is capped at 1 GiB, and the cap is tested by division so size × count cannot
    // overflow: size 1 with count 2^31 asks for 2^30 bytes.
    const size_t want = count > (size_t{1} << 30) / size ? (size_t{1} << 30) : size * count;
    const ssize_t n = pread(ch->current->streamFile, ptr, want, static_cast<off_t>(ch->memPos));
    // An error and end of file both end the read with 0, leaving the position unchanged.
    if (n <= 0) return 0;
    ch->memPos += n;
    return static_cast<size_t>(n);
}

int OggFile_Seek(void* data, ogg_int64_t offset, int whence) {
    auto* ch = static_cast<SOggChannel*>(data);
    if (!ch->current || ch->current->streamFile < 0) return -1;
    int64_t pos;
    struct stat st;
    switch (whence) {
        case SEEK_SET: pos = offset; break;
        case SEEK_CUR: pos = ch->memPos + offset; break;
        case SEEK_END:
            // The end is taken from the file's current size.
            if (fstat(ch->current->streamFile, &st) != 0) return -1;
            pos = static_cast<int64_t>(st.st_size) + offset;
            break;
        default: return -1;
    }
    // Positions beyond the end are accepted; reads there return nothing.
    if (pos < 0) return -1;
    ch->memPos = pos;
    return 0;
}

}  // namespace

// ---- Channel ----

SOggChannel::~SOggChannel() {
    // Buffers are deleted only if Setup made them; the decoder is cleared last.
    if (buffersMade) alDeleteBuffers(2, buffers);
    std::free(pcmMemory);
    Close();
}

void SOggChannel::Setup(uint32_t alSource) {
    source = alSource;
    Audio_CheckError("SOggChannel before alGenBuffers");
    // Two buffers per channel, queued alternately.
    alGenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersMade = true;
    // One zeroed allocation holds both blocks of kOggBlockBytes; if it fails, both block pointers
    // are null and Decode fills nothing.
    pcmMemory = static_cast<uint8_t*>(std::calloc(2, kOggBlockBytes));
    blocks[0] = pcmMemory;
    blocks[1] = pcmMemory ? pcmMemory + kOggBlockBytes : nullptr;
}

bool SOggChannel::Open(AudioSound* sound, bool messages) {
    // Any earlier decoder is cleared first; current is set even when the open fails, so the
    // callbacks see the new sound.
    Close();
    current = sound;
    if (!sound) return false;
    int r;
    // A stream with an open file is read through positioned reads starting at 0, so several
    // channels share that one file.
    if (sound->streamed && sound->streamFile >= 0) {
        memPos = 0;
        const ov_callbacks cb = {OggFile_Read, OggFile_Seek, OggMem_Close, OggMem_Tell};
        r = ov_open_callbacks(this, &decoder, nullptr, 0, cb);
        if (r != 0) {
            if (messages && group) {
                group->Message("ov_open error %d\n", r);
                group->Message("Could not open Ogg file %s\n", sound->filePath ? sound->filePath : "");
            }
            return false;
        }
    } else if (sound->streamed) {
        FILE* f = sound->filePath ? std::fopen(sound->filePath, "rb") : nullptr;
        if (!f) {
            if (messages && group) group->Message("Could not open Ogg file %s\n", sound->filePath ? sound->filePath : "");
            return false;
        }
        // On success the decoder owns the FILE and ov_clear closes it; on failure it is closed
        // here.
        r = ov_open(f, &decoder, nullptr, 0);
        if (r != 0) {
            std::fclose(f);
            if (messages && group) {
                group->Message("ov_open error %d\n", r);
                group->Message("Could not open Ogg file %s\n", sound->filePath);
            }
            return false;
        }
    } else {
        // In-memory data restarts at offset 0 for each open.
        memPos = 0;
        const ov_callbacks cb = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};
        r = ov_open_callbacks(this, &decoder, nullptr, 0, cb);
        if (r != 0) {
            if (messages && group) group->Message("ov_open_callbacks error %d\n", r);
            return false;
        }
    }
    open = true;
    return true;
}

void SOggChannel::Close() {
    if (open) ov_clear(&decoder);
    open = false;
    // info points into the decoder, so it is cleared along with it.
    info = nullptr;
}

// A looping stream wraps to its start inside one fill; a wrap that brought no bytes since the one
// before ends the fill as end of data, so a stream that decodes to nothing cannot spin for ever.
int SOggChannel::Decode(uint8_t* block, bool looping, int* readError) {
    int filled = 0;
    int emptyWraps = 0;
    *readError = 0;
    // Reads continue until the block is full, since ov_read may return fewer bytes than asked.
    while (block && open && filled <= kOggBlockBytes - 1) {
        int bitstream = 0;
        const long r = ov_read(&decoder, reinterpret_cast<char*>(block + filled), kOggBlockBytes - filled, &bitstream);
        if (r > 0) {
            filled += static_cast<int>(r);
            emptyWraps = 0;
        } else if (r < 0) {
            *readError = static_cast<int>(r);
            return 0;
        } else {
            // End of data stops a one-shot fill. A looping fill seeks to the start, and a second
            // end in a row with no bytes between ends the fill: emptyWraps goes to 1 and seeks,
            // then reaches 2 and the loop breaks.
            if (!looping || ++emptyWraps > 1) break;
            const int e = ov_raw_seek(&decoder, 0);
            if (e != 0) {
                if (group) group->Message("ov_raw_seek error %d\n", e);
                break;
            }
        }
    }
    return filled;
}

int SOggChannel::FillBuffer(uint32_t buffer, bool looping) {
    // Fills alternate between the two blocks through fillToggle, which flips even on an empty
    // fill.
    uint8_t* block = blocks[fillToggle & 1];
    int readError = 0;
    const int filled = Decode(block, looping, &readError);
    if (readError != 0 && group) group->Message("ov_read error: %d\n", readError);
    if (filled > 0) {
        // Before info is read, the format defaults to stereo at 44100 Hz.
        const int channels = info ? info->channels : 2;
        const long rate = info ? info->rate : 44100;
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, filled, static_cast<ALsizei>(rate));
    }
    fillToggle ^= 1;
    return filled;
}

void SOggChannel::Start(bool looping, int seekMilliseconds) {
    // A stream that cannot be opened clears playing under the group lock, which lets Tick free its
    // voice.
    if (!Open(current, true)) {
        if (group) {
            MutexLock l(*group->Lock());
            playing = false;
        }
        return;
    }
    // state is 0 when idle, 1 when playing once and 2 when looping; Refill sets 3 once the stream
    // has run dry.
    state = looping ? 2 : 1;
    info = ov_info(&decoder, -1);
    buffersPlayed = 0;
    // Detaching all buffers clears anything a previous play left on the source.
    alSourcei(source, AL_BUFFER, 0);
    ALenum e = alGetError();
    if (e != AL_NO_ERROR && group) group->Message("AL Error %x detaching buffer", e);
    // Source looping stays off because looping happens in Decode, by seeking the decoder back to
    // the start.
    alSourcei(source, AL_LOOPING, 0);
    e = alGetError();
    if (e != AL_NO_ERROR && group) group->Message("AL Error %x set looping to false", e);
    if (seekMilliseconds > 0) ov_time_seek(&decoder, seekMilliseconds);
    fillToggle = 0;
    // A stream yielding no bytes is stopped and marked not playing at once.
    if (FillBuffer(buffers[0], looping) == 0) {
        Stop();
        if (group) {
            MutexLock l(*group->Lock());
            playing = false;
        }
        return;
    }
    // A sound that fits in one block queues only the first buffer.
    const bool second = FillBuffer(buffers[1], looping) > 0;
    alSourceQueueBuffers(source, second ? 2 : 1, buffers);
    alSourcePlayWithMask(source, playMask);
}

void SOggChannel::SeekTo(int milliseconds) {
    // An idle channel ignores seeks.
    if (state == 0) return;
    ALint st = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    // The paused state is noted first so the source can be paused again after refilling.
    const bool paused = st == AL_PAUSED;
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint b;
        alSourceUnqueueBuffers(source, 1, &b);
    }
    // The played-buffer count restarts from the new position.
    buffersPlayed = 0;
    ov_time_seek(&decoder, milliseconds);
    fillToggle = 0;
    const bool looping = state == 2;
    if (FillBuffer(buffers[0], looping) == 0) {
        Stop();
        if (group) {
            MutexLock l(*group->Lock());
            playing = false;
        }
        return;
    }
    const bool second = FillBuffer(buffers[1], looping) > 0;
    alSourceQueueBuffers(source, second ? 2 : 1, buffers);
    alSourcePlay(source);
    alSourcef(source, AL_SAMPLE_OFFSET, 0);
    if (paused) alSourcePause(source);
}

void SOggChannel::Stop() {
    // Stopping an idle channel does nothing.
    if (state == 0) return;
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    // Every queued buffer is unqueued so that the next Start can queue the pair again.
    for (ALint i = 0; i < queued; ++i) {
        ALuint b;
        alSourceUnqueueBuffers(source, 1, &b);
    }
    Close();
    state = 0;
    buffersPlayed = 0;
}

void SOggChannel::Refill(bool looping) {
    ALint processed = 0;
    // Each processed buffer counts toward buffersPlayed, then is refilled and queued again; once a
    // fill brings nothing, state becomes 3 and no more buffers are queued.
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        ++buffersPlayed;
        if (state == 3 || FillBuffer(b, looping) == 0) {
            state = 3;
        } else {
            alSourceQueueBuffers(source, 1, &b);
        }
    }
    ALint st = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    // A stopped source has either drained (state 3), which stops the channel and clears playing,
    // or run out of queued data before the refill, which restarts it.
    if (st == AL_STOPPED) {
        if (state == 3) {
            Stop();
            if (group) {
                MutexLock l(*group->Lock());
                playing = false;
            }
        } else {
            alSourcePlay(source);
        }
    }
}

void Ogg_ReadInfo(AudioSound* sound) {
    if (!sound) return;
    // A streamed sound's path is resolved and stored first; a name that resolves to nothing leaves
    // the sound untouched.
    if (sound->streamed && !sound->filePath) {
        char* path = Audio_ResolveGameFile(sound->name);
        if (!path) {
            dbg_csol->Output("can't find file for %s at %s\n", sound->name ? sound->name : "", sound->name ? sound->name : "");
            return;
        }
        sound->filePath = path;
    }
    // A temporary channel with no group, opened without messages and closed by its destructor.
    SOggChannel ch;
    if (!ch.Open(sound, false)) return;
    const vorbis_info* vi = ov_info(&ch.decoder, -1);
    const ogg_int64_t total = ov_pcm_total(&ch.decoder, -1);
    const int rate = vi ? static_cast<int>(vi->rate) : 0;
    // The length is frames over rate: 441000 frames at 44100 Hz give 10 s; an unknown total or
    // rate gives 0.
    sound->length = total > 0 && rate > 0 ? static_cast<float>(static_cast<double>(total) / rate) : 0.0f;
    sound->sampleRate = rate;
    // Without info the sound counts as mono.
    sound->channels = vi ? vi->channels : 1;
    sound->totalSamples = total > 0 ? total : 0;
}

// ---- Channel group ----

OggChannelGroup::~OggChannelGroup() { Shutdown(); }

bool OggChannelGroup::StartThread(int first, int stride, int count, bool threaded, bool failStart) {
    // The highest source used is first + stride × (count − 1) and must exist: first 2, stride 4
    // and count 7 reach source 26, needing 27 sources.
    if (count <= 0 || first + stride * (count - 1) >= Audio_SourceCount()) return false;
    m_channels = new SOggChannel[static_cast<size_t>(count)];
    m_channelCount = count;
    m_firstSourceIndex = first;
    for (int i = 0; i < count; ++i) {
        // Each channel knows its group for messages and locking, and its source index for Tick's
        // voice lookup.
        m_channels[i].group = this;
        m_channels[i].sourceIndex = first + i * stride;
        m_channels[i].Setup(Audio_SourceName(first + i * stride));
    }
    m_messagePending = false;
    m_stopRequest = false;
    m_messageText[0] = 0;
    // One zeroed snapshot byte per channel, written by Pass.
    m_snapshot = new uint8_t[static_cast<size_t>(count)]();
    m_lock = new Mutex("OggMutex");
    // failStart builds the thread only to report a failed start; everything is then freed and the
    // group stays not running, so a later call can try again.
    if (threaded || failStart) {
        m_thread = new Thread;
        m_thread->Init();
        if (failStart || !m_thread->Start(ThreadMain, this, Thread::TimeCritical)) {
            dbg_csol->Output("Error %d creating ogg thread\n", failStart ? -1 : m_thread->LastError());
            FreeAll();
            return false;
        }
    }
    // Without a thread the group runs only when StepPasses calls Pass.
    m_running = true;
    return true;
}

void OggChannelGroup::FreeAll() {
    delete m_thread;
    m_thread = nullptr;
    delete[] m_channels;
    m_channels = nullptr;
    m_channelCount = 0;
    delete[] m_snapshot;
    m_snapshot = nullptr;
    delete m_lock;
    m_lock = nullptr;
}

int OggChannelGroup::ThreadMain(Thread* self) {
    auto* g = static_cast<OggChannelGroup*>(self->Data());
    for (;;) {
        const uint64_t t0 = Timer_GetMicros();
        // Pass returns true only after a stop request, which ends the thread.
        if (g->Pass()) break;
        const int64_t tookMs = static_cast<int64_t>(Timer_GetMicros() - t0) / 1000;
        // Passes aim to run 16 ms apart: a 5 ms pass sleeps 11 ms, and a pass of 16 ms or more
        // does not sleep.
        if (16 - tookMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(16 - tookMs));
    }
    return 0;
}

void OggChannelGroup::Play(int c, AudioSound* sound, bool loop, float start, uint32_t mask) {
    SOggChannel* ch = Channel(c);
    if (!ch) return;
    MutexLock l(*m_lock);
    // The command byte is replaced, dropping any earlier command not yet taken by a pass.
    ch->command = static_cast<uint8_t>(kOggCmdPlay | (loop ? kOggCmdLoop : 0) | (start > 0 ? kOggCmdSeek : 0));
    ch->seekSeconds = start > 0 ? start : 0.0f;
    ch->pending = sound;
    ch->playMask = mask;
    // playing turns true at once, before the pass starts the stream, so Tick does not free the
    // voice in the meantime.
    ch->playing = true;
    ch->buffersPlayed = 0;
}

// The thread does not read the paused bit of a pending play: the stream starts playing.
void OggChannelGroup::SetPaused(int c, bool paused) {
    SOggChannel* ch = Channel(c);
    if (!ch) return;
    MutexLock l(*m_lock);
    // Only a pending play carries the paused bit.
    if (!(ch->command & kOggCmdPlay)) return;
    if (paused) ch->command |= kOggCmdPaused;
    else ch->command &= static_cast<uint8_t>(~kOggCmdPaused);
}

void OggChannelGroup::Stop(int c) {
    SOggChannel* ch = Channel(c);
    if (!ch) return;
    MutexLock l(*m_lock);
    // The whole byte becomes a stop, so a pending play is dropped.
    ch->command = kOggCmdStop;
}

void OggChannelGroup::Seek(int c, float seconds) {
    SOggChannel* ch = Channel(c);
    if (!ch) return;
    MutexLock l(*m_lock);
    // The seek bit joins any pending play, so a stream not yet started begins at the new position.
    ch->command |= kOggCmdSeek;
    ch->seekSeconds = seconds;
}

void OggChannelGroup::Message(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    // Formatted outside the lock into 256 bytes; longer lines are cut.
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // A group that never started has no lock and drops its messages.
    if (!m_lock) return;
    MutexLock l(*m_lock);
    const size_t have = std::strlen(m_messageText);
    // Appended to the pending text and cut when the text buffer is full.
    std::snprintf(m_messageText + have, sizeof m_messageText - have, "%s", line);
    m_messagePending = true;
}

void OggChannelGroup::FlushMessages() {
    if (!m_lock) return;
    MutexLock l(*m_lock);
    if (!m_messagePending) return;
    // Printed with the group's first source index as a prefix, then cleared.
    dbg_csol->Output("(%d): ", m_firstSourceIndex);
    dbg_csol->Output("%s", m_messageText);
    m_messageText[0] = 0;
    m_messagePending = false;
}

bool OggChannelGroup::ChannelPlaying(int c) {
    SOggChannel* ch = Channel(c);
    if (!ch) return false;
    MutexLock l(*m_lock);
    return ch->playing;
}

// A stop that replaced a play before the stream started, and a stream that could not be opened,
// also clear playing, so the voice waiting on the channel is freed.
bool OggChannelGroup::Pass() {
    bool stop;
    {
        // Under the lock, each command is copied to the snapshot and cleared, and the pending
        // sound and seek time are taken over: 1.5 s becomes 1500 ms.
        MutexLock l(*m_lock);
        stop = m_stopRequest;
        for (int i = 0; i < m_channelCount; ++i) {
            SOggChannel& ch = m_channels[i];
            m_snapshot[i] = ch.command;
            if (ch.command != 0) {
                ch.current = ch.pending;
                ch.seekMs = static_cast<int>(ch.seekSeconds * 1000.0f);
            }
            ch.command = 0;
        }
    }
    // A stop request stops each active channel, marks it not playing and tells the caller to stop
    // passing.
    if (stop) {
        for (int i = 0; i < m_channelCount; ++i) {
            SOggChannel& ch = m_channels[i];
            if (ch.state == 0) continue;
            ch.Stop();
            MutexLock l(*m_lock);
            ch.playing = false;
        }
        return true;
    }
    for (int i = 0; i < m_channelCount; ++i) {
        SOggChannel& ch = m_channels[i];
        const uint8_t c = m_snapshot[i];
        // Idle channels with no command are skipped.
        if (c == 0 && ch.state == 0) continue;
        // A play or a stop ends the current stream first; only a stop clears playing, since a play
        // leaves the flag that Play set.
        if ((c & kOggCmdPlay) || c == kOggCmdStop) {
            ch.Stop();
            if (c == kOggCmdStop) {
                MutexLock l(*m_lock);
                ch.playing = false;
            }
        }
        // A play starts the stream, at the seek position if flagged; a seek without a play moves
        // the running stream.
        if (c != kOggCmdStop && (c & kOggCmdPlay)) {
            ch.Start((c & kOggCmdLoop) != 0, (c & kOggCmdSeek) ? ch.seekMs : 0);
        } else if (c != kOggCmdStop && (c & kOggCmdSeek)) {
            ch.SeekTo(ch.seekMs);
        }
        // Every active channel is refilled, including one started just now.
        if (ch.state != 0) ch.Refill(ch.state == 2);
    }
    return false;
}

void OggChannelGroup::Shutdown() {
    // A group never started, or already shut down, has nothing to do.
    if (!m_running) return;
    // With a thread, the request is posted under the lock and the thread's last pass stops the
    // channels before Join returns; without one, a pass runs here to do the same.
    if (m_thread) {
        {
            MutexLock l(*m_lock);
            m_stopRequest = true;
        }
        m_thread->Join();
    } else {
        m_stopRequest = true;
        Pass();
    }
    FreeAll();
    m_running = false;
}

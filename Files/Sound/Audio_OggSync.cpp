/*
 * Runs a sync group: a fixed set of channels whose streams are decoded, scaled by their gains and
 * added into one pair of 16 KB blocks that alternate on a single OpenAL source. Add, Start, Stop,
 * Pause and Resume only set fields under the lock. Pass takes all of them in one locked snapshot,
 * then does the decoding and AL work outside it, either on the group's thread about every 16 ms or
 * from the caller when no thread runs. Each queued block moves m_syncLength on by its frame count,
 * and each channel is seeked to that position modulo its own length before decoding. Shutdown
 * raises the stop request and waits for (or runs) the closing pass before freeing everything.
 */
#include "Sound/Audio_OggSync.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Services/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Platform/Thread.h"
#include "Support/Support_Timer.h"

using namespace zkal;

namespace {
// Two 16384-byte blocks plus 127 bytes of slack, so rounding the start up to a 128-byte boundary,
// which moves it at most 127 bytes, still leaves room for both blocks.
constexpr size_t kMixMemoryBytes = 32895;
// A channel is decoded into a block only when its previous or its current gain reaches this level,
// so a fade down to silence still ramps to its end.
constexpr float kAudible = 0.01f;

// A channel with no current sound counts as silent, so it is never decoded.
float SoundGain(const SOggChannel& ch) { return ch.current ? ch.current->gain : 0.0f; }
}  // namespace

// Shutdown returns at once for a group that never started or has already shut down.
OggSyncGroup::~OggSyncGroup() { Shutdown(); }

// The second argument is not used. Only with sync set are the group's source, its two buffers and
// the mix blocks made. A failed thread start frees everything and leaves m_running false.
bool OggSyncGroup::StartThread(int groupId, int, int count, bool sync, bool threaded) {
    if (count <= 0) return false;
    m_capacity = count;
    m_channels = new SOggChannel[static_cast<size_t>(count)];
    // All flags are reset so a group can be started again after Shutdown.
    m_finished = m_stopRequest = m_messagePending = false;
    m_requestStop = m_requestPlay = m_requestPause = m_requestResume = false;
    m_messageText[0] = 0;
    m_groupId = groupId;
    if (sync) {
        m_mixMemory = static_cast<uint8_t*>(std::calloc(1, kMixMemoryBytes));
        // Worked example: an allocation at 0x1005 gives (0x1005 + 127) & ~127 = 0x1080 for block 0
        // and 0x1080 + 16384 for block 1.
        const uintptr_t at = (reinterpret_cast<uintptr_t>(m_mixMemory) + 127) & ~uintptr_t{127};
        m_mix[0] = reinterpret_cast<int16_t*>(at);
        m_mix[1] = reinterpret_cast<int16_t*>(at + kOggBlockBytes);
        alGenSources(1, &m_source);
        // The source stays silent until a play has queued its first two blocks and raised the gain
        // to 1.
        alSourcef(m_source, AL_GAIN, 0.0f);
        alSourcei(m_source, AL_DISTANCE_MODEL, AL_NONE);
        alSourcei(m_source, AL_SOURCE_DIRECT, 1);
        alGenBuffers(2, m_buffers);
        m_mixToggle = 0;
        for (int i = 0; i < count; ++i) {
            // Channels get no source of their own here; their decoded blocks are only added into
            // the group's blocks.
            m_channels[i].sourceIndex = -1;
            m_channels[i].Setup(0);
        }
    }
    // Zeroed; each pass copies every channel's command byte into it.
    m_snapshot = new uint8_t[static_cast<size_t>(count)]();
    m_lock = new Mutex("OggMutex");
    m_open = 0;
    if (threaded) {
        m_thread = new Thread;
        m_thread->Init();
        if (!m_thread->Start(ThreadMain, this, Thread::BelowNormal)) {
            dbg_csol->Output("Error %d creating ogg thread\n", m_thread->LastError());
            // m_running stays false, so a later Shutdown does nothing.
            FreeAll();
            return false;
        }
    }
    m_running = true;
    return true;
}

void OggSyncGroup::FreeAll() {
    // The mix memory exists only when the AL objects were made, so it tells whether they must be
    // deleted.
    if (m_mixMemory) {
        alDeleteBuffers(2, m_buffers);
        alDeleteSources(1, &m_source);
    }
    delete m_thread;
    m_thread = nullptr;
    delete[] m_channels;
    m_channels = nullptr;
    m_capacity = m_inUse = 0;
    delete[] m_snapshot;
    m_snapshot = nullptr;
    delete m_lock;
    m_lock = nullptr;
    std::free(m_mixMemory);
    m_mixMemory = nullptr;
    m_mix[0] = m_mix[1] = nullptr;
}

// A pass that takes 5 ms is followed by an 11 ms sleep; one that takes 16 ms or more is followed
// at once by the next pass.
int OggSyncGroup::ThreadMain(Thread* self) {
    auto* g = static_cast<OggSyncGroup*>(self->Data());
    for (;;) {
        const uint64_t t0 = Timer_GetMicros();
        if (g->Pass()) break;
        const int64_t tookMs = static_cast<int64_t>(Timer_GetMicros() - t0) / 1000;
        if (16 - tookMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(16 - tookMs));
    }
    return 0;
}

void OggSyncGroup::Message(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    const size_t used = std::strlen(m_messageText);
    // Each line is cut to 255 characters by the local buffer; the bounded append stops the whole
    // text at 2047 characters plus its terminator.
    std::snprintf(m_messageText + used, sizeof m_messageText - used, "%s", line);
    m_messagePending = true;
}

// Slots are handed out in order and are not reused until FreeAll. Worked example: a looping sound
// starting at 2.5 s gets command 1 | 2 | 0x10 = 0x13 and seekSeconds 2.5; a start of 0 or less
// gives no seek bit and 0 seconds.
int OggSyncGroup::Add(AudioSound* sound, bool loop, float start, uint32_t mask) {
    if (!m_lock) return -1;
    const int slot = m_inUse;
    if (slot >= m_capacity) {
        dbg_csol->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    ++m_inUse;
    MutexLock l(*m_lock);
    SOggChannel& ch = m_channels[slot];
    ch.command = static_cast<uint8_t>(kOggCmdPlay | (loop ? kOggCmdLoop : 0) | (start > 0 ? kOggCmdSeek : 0));
    ch.seekSeconds = start > 0 ? start : 0.0f;
    ch.pending = sound;
    ch.playMask = mask;
    // Set at once so the channel counts as playing before any pass has opened it; MixBlock decodes
    // only channels with this flag.
    ch.playing = true;
    ch.buffersPlayed = 0;
    return slot;
}

// With no sounds added, the request is ignored and Playing stays false.
void OggSyncGroup::Start() {
    if (!m_lock) return;
    MutexLock l(*m_lock);
    if (m_inUse > 0) {
        m_requestPlay = true;
        m_playing = true;
    }
}

// Playing turns false at once; the source itself stops on the next pass.
void OggSyncGroup::Stop() {
    if (!m_lock) return;
    MutexLock l(*m_lock);
    m_requestStop = true;
    m_playing = false;
}

void OggSyncGroup::Pause() {
    if (!m_lock) return;
    MutexLock l(*m_lock);
    m_requestPause = true;
}

void OggSyncGroup::Resume() {
    if (!m_lock) return;
    MutexLock l(*m_lock);
    m_requestResume = true;
}

bool OggSyncGroup::Playing() {
    if (!m_lock) return false;
    MutexLock l(*m_lock);
    return m_playing;
}

bool OggSyncGroup::PollFinished() {
    // With no lock the group is not running, so it reports that it cannot play.
    if (!m_lock) return true;
    MutexLock l(*m_lock);
    if (m_messagePending) {
        // Messages are prefixed with the group id and cleared once written.
        dbg_csol->Output("%d: %s", m_groupId, m_messageText);
        m_messageText[0] = 0;
        m_messagePending = false;
    }
    return m_finished;
}

void OggSyncGroup::Shutdown() {
    if (!m_running) return;
    {
        MutexLock l(*m_lock);
        m_stopRequest = true;
    }
    // The thread's loop ends when its pass sees the stop request. Without a thread the same
    // closing pass runs here, so the channels are always closed before FreeAll.
    if (m_thread) m_thread->Join();
    else Pass();  // the stepped device: the closing pass runs here
    if (m_messagePending) dbg_csol->Output("%s", m_messageText);
    m_messagePending = false;
    FreeAll();
    m_running = false;
}

void OggSyncGroup::UnqueueAll() {
    ALint queued = 0;
    // Unqueues one buffer at a time, as many as the source reports queued.
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(m_source, 1, &b);
    }
}

void OggSyncGroup::CloseChannel(SOggChannel& ch) {
    ch.Close();
    // State 0 makes MixBlock skip the channel; playing is cleared under the lock because Add
    // writes it from the other thread.
    ch.state = 0;
    ch.buffersPlayed = 0;
    MutexLock l(*m_lock);
    ch.playing = false;
}

// A track that cannot be opened fails the whole start. A track of no frames (or one whose length
// cannot be read) is closed here, so no position is ever taken modulo 0.
bool OggSyncGroup::OpenChannels(int n) {
    // n is one past the highest slot with a pending sound.
    for (int c = 0; c < n; ++c) {
        SOggChannel& ch = m_channels[c];
        // Starting lastGain at the current gain keeps the first block from ramping from an old
        // value.
        ch.lastGain = SoundGain(ch);
        if (!ch.Open(ch.current, false)) {
            Message("failed to open stream file!");
            return false;
        }
        // Every track in a sync group is marked looping, whatever loop flag Add was given.
        ch.state = 2;
        ch.info = ov_info(&ch.decoder, -1);
        ch.buffersPlayed = 0;
        ch.length = ov_pcm_total(&ch.decoder, -1);
        if (ch.length <= 0) {
            CloseChannel(ch);
            continue;
        }
        // At this point the mix toggle is 0, so an audible channel's first decode lands in block
        // 0. A track that yields nothing is closed.
        if (SoundGain(ch) >= kAudible) {
            ch.fillToggle = 0;
            if (FillChannel(ch, true) == 0) CloseChannel(ch);
        }
    }
    return true;
}

void OggSyncGroup::MixBlock() {
    for (int c = 0; c < m_open; ++c) {
        SOggChannel& ch = m_channels[c];
        if (ch.state == 0 || ch.length <= 0) continue;
        // Worked example: with a track of 100000 frames and the group at frame 245760, the track
        // is read from frame 45760.
        const int64_t target = m_syncLength % ch.length;
        if ((ch.lastGain >= kAudible || SoundGain(ch) >= kAudible) && ch.playing) {
            ++ch.buffersPlayed;
            // A channel read continuously is already at the target, so it seeks only after being
            // skipped while silent or after wrapping.
            if (ov_pcm_tell(&ch.decoder) != target) ov_pcm_seek(&ch.decoder, target);
            if (FillChannel(ch, m_looping) == 0) ch.state = 3;
        }
        if (ch.state == 3) CloseChannel(ch);
    }
}

int OggSyncGroup::FillChannel(SOggChannel& ch, bool looping) {
    int readError = 0;
    // Each channel alternates its own two decode blocks; the toggle flips even when nothing was
    // decoded.
    uint8_t* block = ch.blocks[ch.fillToggle & 1];
    const int bytes = ch.Decode(block, looping, &readError);
    if (readError != 0) Message("ov_read error: %d\n", readError);
    if (bytes > 0) {
        const float gain = SoundGain(ch);
        // Only the decoded bytes are added, so a short final read leaves the rest of the mix block
        // as it was.
        MixIn(reinterpret_cast<const int16_t*>(block), bytes, ch.lastGain, gain);
        ch.lastGain = gain;
    }
    ch.fillToggle ^= 1;
    return bytes;
}

// The gain ramps across the block in floating point, and the sum is clipped before it becomes an
// integer, so no gain can overflow the conversion.
void OggSyncGroup::MixIn(const int16_t* samples, int bytes, float startGain, float endGain) {
    int16_t* mix = MixTarget();
    const int count = bytes / 2;
    for (int i = 0; i < count; ++i) {
        // Worked example: with 8192 samples, a start of 0 and an end of 1, sample 4096 gets gain
        // 0.5. The ramp runs per sample, with both interleaved channels counted.
        const float g = static_cast<float>(static_cast<double>(i) / count * (endGain - startGain) + startGain);
        float sum = g * static_cast<float>(samples[i]) + static_cast<float>(mix[i]);
        // Only NaN compares unequal to itself; it is mixed as silence.
        if (!(sum == sum)) sum = 0.0f;
        if (sum > 32767.0f) sum = 32767.0f;
        if (sum < -32767.0f) sum = -32767.0f;
        mix[i] = static_cast<int16_t>(sum);
    }
}

// Requests and commands are copied and cleared in one locked step, so a request made during the
// rest of the pass waits for the next one.
bool OggSyncGroup::Pass() {
    bool play, stop, pause, resume, finished, stopRequest;
    {
        MutexLock l(*m_lock);
        play = m_requestPlay;
        stop = m_requestStop;
        pause = m_requestPause;
        resume = m_requestResume;
        m_requestPlay = m_requestStop = m_requestPause = m_requestResume = false;
        finished = m_finished;
        stopRequest = m_stopRequest;
        for (int c = 0; c < m_capacity; ++c) {
            SOggChannel& ch = m_channels[c];
            m_snapshot[c] = ch.command;
            if (ch.pending) ch.current = ch.pending;
            ch.seekMs = static_cast<int>(ch.seekSeconds * 1000.0f);
            ch.command = 0;
        }
    }
    // A failed start or a shutdown stops the source, closes every open channel and ends the
    // thread's loop.
    if (finished || stopRequest) {
        alSourceStop(m_source);
        UnqueueAll();
        for (int c = 0; c < m_capacity; ++c)
            if (m_channels[c].open) CloseChannel(m_channels[c]);
        return true;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    bool started = false;
    if (play) {
        // A play request while the source plays is dropped, not kept for later.
        if (state == AL_PLAYING) {
            Message("OggSyncThread already playing, ignoring new play request\n");
            return false;
        }
        // Both blocks are cleared because MixIn adds into whatever they hold.
        std::memset(m_mix[0], 0, kOggBlockBytes);
        std::memset(m_mix[1], 0, kOggBlockBytes);
        m_syncLength = 0;
        m_open = 0;
        for (int c = 0; c < m_capacity; ++c)
            if (m_channels[c].pending) m_open = c + 1;
        m_mixToggle = 0;
        if (!OpenChannels(m_open)) {
            MutexLock l(*m_lock);
            m_finished = true;
            return false;
        }
        // The format and rate come from channel 0 alone; if it is not open, 16-bit stereo at 44100
        // Hz is used.
        const vorbis_info* info = m_open > 0 && m_channels[0].open ? m_channels[0].info : nullptr;
        const int channels = info && info->channels == 1 ? 1 : 2;
        m_format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        m_rate = info ? static_cast<int>(info->rate) : 44100;
        alBufferData(m_buffers[0], m_format, m_mix[0], kOggBlockBytes, m_rate);
        // Stereo gives 16384 / 4 = 4096 frames per block, mono 8192.
        m_framesPerBlock = kOggBlockBytes / (2 * channels);
        m_mixToggle = 1;
        m_syncLength += m_framesPerBlock;
        m_blockEnd = m_syncLength;
        // Block 0 holds frames 0 to 4095 (stereo); m_syncLength is now 4096, so MixBlock fills
        // block 1 from frame 4096 modulo each track's length.
        MixBlock();
        alBufferData(m_buffers[1], m_format, m_mix[1], kOggBlockBytes, m_rate);
        m_syncLength += m_framesPerBlock;
        alSourceQueueBuffers(m_source, 2, m_buffers);
        m_blockEnd = m_syncLength;
        alSourcePlay(m_source);
        alSourcef(m_source, AL_GAIN, 1.0f);
        m_mixToggle = 0;
        started = true;
    }
    if (stop) {
        alSourceStop(m_source);
        UnqueueAll();
        // With m_open at 0, a stopped source is no longer refilled and restarted by later passes.
        m_open = 0;
    }
    // The state read before a play in this pass is stale: the fresh blocks need no refill yet.
    if (!started && !stop && (state == AL_PLAYING || (m_open >= 1 && state == AL_STOPPED))) {
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(m_source, 1, &b);
            // Worked example (stereo): with m_syncLength 8192, m_blockEnd becomes 12288 and
            // MixBlock reads each track from 8192 modulo its length.
            m_blockEnd = m_syncLength + m_framesPerBlock;
            std::memset(MixTarget(), 0, kOggBlockBytes);
            MixBlock();
            alBufferData(b, m_format, MixTarget(), kOggBlockBytes, m_rate);
            m_mixToggle ^= 1;
            m_syncLength = m_blockEnd;
            alSourceQueueBuffers(m_source, 1, &b);
        }
        if (state == AL_STOPPED) {
            alSourcePlay(m_source);
            ++m_restarts;
        }
    }
    // Pause and resume act on the state read earlier in the pass.
    if (pause && state == AL_PLAYING) alSourcePause(m_source);
    if (resume && state == AL_PAUSED) alSourcePlay(m_source);
    return false;
}

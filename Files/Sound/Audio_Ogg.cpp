/*
 * Plays Ogg Vorbis sounds by spreading source indices over G channel groups: source s belongs to
 * group s % G, as that group's channel s / G. Play, pause, stop and seek only post commands to a
 * group. The group's own thread, or StepPasses each frame on the stepped device, runs the decoding
 * passes. Tick flushes group messages, resets voices whose channels ended and destroys finished
 * sync groups. Sync groups sit in a growable slot array whose index is their id, and DecompressOgg
 * instead decodes a whole sound into one buffer, optionally answering repeat decodes from a
 * process-wide list.
 */
#include "Sound/Audio_Ogg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Debug/Debug_Overlay.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_OggSync.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Platform/Thread.h"

using namespace zkal;

namespace {
// Set by FailThreadStarts and read at each later thread start in GetChannelGroup and
// CreateSyncGroup.
bool g_failThreadStarts = false;

}  // namespace

// No group thread runs with the stepped device: the frame's sound update runs the passes.
bool Audio_SteppedOutput() {
    // A missing device counts as not stepped.
    ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
    return d && d->AsStepped();
}

void COggAudio::FailThreadStarts(bool fail) { g_failThreadStarts = fail; }

void COggAudio::Init(int groups, int sources) {
    // Frees any earlier groups and sync groups, so Init may be called again.
    Shutdown();
    m_groupCount = groups;
    // Channels per group is sources / groups, rounded down, so leftover sources go unused: 4
    // groups over 30 sources give 7 each, 28 channels in all. groups must be above zero for this
    // division.
    m_channelCount = groups * (sources / groups);
    m_groups = new OggChannelGroup*[static_cast<size_t>(groups)];
    // Groups are made idle; GetChannelGroup starts each one's thread on first use.
    for (int g = 0; g < groups; ++g) m_groups[g] = new OggChannelGroup;
}

void COggAudio::Shutdown() {
    // Slots below the high-water mark may be empty; DestroySyncGroup skips those.
    for (int i = 0; i < m_syncHigh; ++i) DestroySyncGroup(i);
    delete[] m_sync;
    m_sync = nullptr;
    m_syncHigh = m_syncCapacity = 0;
    for (int g = 0; g < m_groupCount; ++g) delete m_groups[g];
    delete[] m_groups;
    m_groups = nullptr;
    m_groupCount = 0;
    m_channelCount = 0;
}

OggChannelGroup* COggAudio::GetChannelGroup(int s) {
    // The guard keeps the modulo below from dividing by zero or indexing with a negative value.
    if (m_groupCount <= 0 || s < 0) return nullptr;
    OggChannelGroup* g = m_groups[s % m_groupCount];
    // Group g serves sources g, g+G, g+2G and so on, so first is g, stride is G and count is
    // channels per group; with G = 4, source 10 is channel 2 of group 2. A failed start leaves the
    // group not running, so the next call tries again.
    if (!g->Running() &&
        !g->StartThread(s % m_groupCount, m_groupCount, m_channelCount / m_groupCount, !Audio_SteppedOutput(), g_failThreadStarts))
        return nullptr;
    return g;
}

SOggChannel* COggAudio::FindChannel(int s, int syncGroup) {
    if (syncGroup >= 0) {
        // A sync group's channels are searched linearly for the one bound to source s; an unknown
        // id gives null.
        OggSyncGroup* g = SyncGroup(syncGroup);
        for (int c = 0; g && c < g->ChannelsInUse(); ++c)
            if (g->Channel(c)->sourceIndex == s) return g->Channel(c);
        return nullptr;
    }
    if (m_groupCount <= 0 || s < 0) return nullptr;
    OggChannelGroup* g = m_groups[s % m_groupCount];
    // The channel array exists only while the group runs.
    return g->Running() ? g->Channel(s / m_groupCount) : nullptr;
}

// A group whose thread cannot start would leave the voice playing for ever: the play is refused.
int COggAudio::PlaySound(int s, AudioSound* sound, bool loop, float start, uint32_t mask, int syncGroup) {
    // A streamed sound needs a resolved path, which EnsureInfo fills in.
    if (sound->streamed && !sound->filePath) {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name ? sound->name : "");
        return -1;
    }
    if (syncGroup >= 0) {
        OggSyncGroup* g = SyncGroup(syncGroup);
        // An id with no live sync group returns 0 here, not -1.
        return g ? g->Add(sound, loop, start, mask) : 0;
    }
    if (m_groupCount <= 0) return -1;
    OggChannelGroup* g = GetChannelGroup(s);
    if (!g) return -1;
    // The group only records the command; the sound starts on the group's next pass.
    g->Play(s / m_groupCount, sound, loop, start, mask);
    return s / m_groupCount;
}

void COggAudio::PauseSound(int s) {
    // A source already playing or paused is handled by the layer directly; otherwise the play may
    // still be pending in the group's command, and the paused bit is set on that instead.
    const ALuint src = Audio_SourceName(s);
    ALint st = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) alSourcePause(src);
    else if (st != AL_PAUSED && m_groupCount > 0 && m_groups[s % m_groupCount]->Running())
        m_groups[s % m_groupCount]->SetPaused(s / m_groupCount, true);
}

void COggAudio::ResumeSound(int s) {
    // Mirror of PauseSound: a paused source resumes at once, and a pending play loses its paused
    // bit.
    const ALuint src = Audio_SourceName(s);
    ALint st = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &st);
    if (st == AL_PAUSED) alSourcePlay(src);
    else if (st != AL_PLAYING && m_groupCount > 0 && m_groups[s % m_groupCount]->Running())
        m_groups[s % m_groupCount]->SetPaused(s / m_groupCount, false);
}

void COggAudio::StopSound(int s) {
    // Goes through GetChannelGroup, so a stop or seek may start the group's thread.
    if (OggChannelGroup* g = GetChannelGroup(s)) g->Stop(s / m_groupCount);
}

void COggAudio::SetTrackPos(int s, float seconds) {
    if (OggChannelGroup* g = GetChannelGroup(s)) g->Seek(s / m_groupCount, seconds);
}

void COggAudio::EnsureInfo(AudioSound* sound) {
    if (!sound) return;
    // Resolves a streamed sound's path before Ogg_ReadInfo opens it to fill length, rate and
    // channels.
    if (sound->streamed && !sound->filePath) sound->filePath = Audio_ResolveGameFile(sound->name);
    Ogg_ReadInfo(sound);
}

float COggAudio::GetTrackPos(const AudioVoice& v, AudioSound* sound) {
    if (v.stopped) return 0.0f;
    // The rate is read lazily; a sound whose info cannot be read reports 0.
    if (sound->sampleRate <= 0) EnsureInfo(sound);
    if (sound->sampleRate <= 0) return 0.0f;
    SOggChannel* ch = FindChannel(v.sourceIndex, v.syncGroup);
    if (!ch) return 0.0f;
    ALint samples = 0, processed = 0;
    // The sample offset counts within the buffer now playing; whole buffers already played are
    // counted separately.
    alGetSourcei(ch->source, AL_SAMPLE_OFFSET, &samples);
    Audio_CheckError("Audio_GetTrackPos");
    alGetSourcei(ch->source, AL_BUFFERS_PROCESSED, &processed);
    // Anything but mono counts as stereo, 4 bytes per frame, matching the format the buffers are
    // given.
    const int channels = sound->channels == 1 ? 1 : 2;
    const int framesPerBuffer = kOggBlockBytes / (channels * 2);
    int played;
    {
        // Play resets buffersPlayed under this lock, so it is read under it too.
        MutexLock l(*m_groups[v.sourceIndex % m_groupCount]->Lock());
        played = ch->buffersPlayed;
    }
    // Position = ((played + processed) × frames per buffer + offset) / rate + the start offset.
    // With 1024 frames per buffer, 3 played, 1 processed, offset 500 at 44100 Hz and no seek: (4 ×
    // 1024 + 500) / 44100 ≈ 0.104 s.
    float pos = static_cast<float>(static_cast<double>((played + processed) * framesPerBuffer + samples) / sound->sampleRate) +
                ch->seekSeconds;
    // Past the end a looping sound wraps and others clamp: length 10 and position 23.5 give 3.5
    // looping, 10 otherwise. A length of 0 means unknown, so nothing is clamped.
    if (pos > sound->length && sound->length > 0) pos = v.loop ? std::fmod(pos, sound->length) : sound->length;
    return pos;
}

void COggAudio::Tick() {
    for (int g = 0; g < m_groupCount; ++g) {
        OggChannelGroup* group = m_groups[g];
        if (!group->Running()) continue;
        // Messages queued by the pass side are printed here, outside the group thread.
        group->FlushMessages();
        for (int c = 0; c < group->ChannelCount(); ++c) {
            const int v = group->Channel(c)->sourceIndex;
            // Channels sit in rising source order (first + i × stride), so once one is past the
            // voice count all later ones are too.
            if (v >= Audio_VoiceCount()) break;
            AudioVoice* voice = Audio_VoiceAt(v);
            // A channel that stopped playing, whether by ending, failing to open or being stopped,
            // frees its voice here.
            if (voice->active && voice->isOgg && !group->ChannelPlaying(c)) Audio_ResetVoice(voice);
        }
    }
    // The predicate answers true while a running channel still plays the given stream, checking
    // each channel under its group's lock.
    Audio_FreeDestroyedStreams([](const AudioSound* stream) {
        COggAudio& ogg = Audio_OggPlayer();
        for (int g = 0; g < ogg.GroupCount(); ++g) {
            OggChannelGroup* group = ogg.Group(g);
            if (!group->Running()) continue;
            for (int c = 0; c < group->ChannelCount(); ++c) {
                MutexLock l(*group->Lock());
                if (group->Channel(c)->current == stream && group->Channel(c)->playing) return true;
            }
        }
        return false;
    });
    // Finished sync groups are shut down and their slots emptied for reuse.
    for (int i = 0; i < m_syncHigh; ++i)
        if (m_sync[i] && m_sync[i]->PollFinished()) DestroySyncGroup(i);
}

// At most kOggMaxSyncGroups live groups, each with its own thread.
int COggAudio::CreateSyncGroup(bool looping) {
    // Counts live groups and finds the lowest empty slot below the high-water mark, which is
    // reused before the array grows.
    int live = 0, slot = -1;
    for (int i = 0; i < m_syncHigh; ++i) {
        if (m_sync[i]) ++live;
        else if (slot < 0) slot = i;
    }
    if (live >= kOggMaxSyncGroups) {
        dbg_csol->Output("Too many sync groups, not creating another one.\n");
        return -1;
    }
    if (slot < 0) {
        if (m_syncHigh == m_syncCapacity) {
            // Grows by 8 slots; the value-initialized array starts all null. With capacity and
            // high water both 8, the array grows to 16 and the new group takes slot 8.
            auto** grown = new OggSyncGroup*[static_cast<size_t>(m_syncCapacity + 8)]();
            for (int i = 0; i < m_syncHigh; ++i) grown[i] = m_sync[i];
            delete[] m_sync;
            m_sync = grown;
            m_syncCapacity += 8;
        }
        slot = m_syncHigh++;
    }
    auto* g = new OggSyncGroup(looping);
    const int perGroup = m_groupCount > 0 ? m_channelCount / m_groupCount : 0;
    // A group that fails to start is deleted and its slot stays null, free for the next call.
    if (!g->StartThread(slot, m_groupCount, perGroup, true, !Audio_SteppedOutput() && !g_failThreadStarts)) {
        delete g;
        return -1;
    }
    m_sync[slot] = g;
    return slot;
}

void COggAudio::DestroySyncGroup(int id) {
    OggSyncGroup* g = SyncGroup(id);
    if (!g) return;
    // The group is shut down before it is deleted.
    g->Shutdown();
    delete g;
    m_sync[id] = nullptr;
}

// Ids outside 0 up to the high-water mark, and empty slots, give null.
OggSyncGroup* COggAudio::SyncGroup(int id) { return id >= 0 && id < m_syncHigh ? m_sync[id] : nullptr; }

float COggAudio::GetSyncGroupTrackPos(int id) {
    OggSyncGroup* g = SyncGroup(id);
    if (!g) return -1.0f;
    ALint samples = 0;
    alGetSourcei(g->Source(), AL_SAMPLE_OFFSET, &samples);
    // The rate comes from the first channel's current sound, else its pending one, else 44100 Hz.
    AudioSound* s = g->ChannelsInUse() > 0 ? g->Channel(0)->current : nullptr;
    if (!s && g->ChannelsInUse() > 0) s = g->Channel(0)->pending;
    int rate = 44100;
    if (s) {
        if (s->sampleRate <= 0) EnsureInfo(s);
        if (s->sampleRate > 0) rate = s->sampleRate;
    }
    // The source's sample offset plus BlockEnd, over the rate: 22050 + 441000 samples at 44100 Hz
    // give 10.5 s.
    return static_cast<float>(static_cast<double>(samples + g->BlockEnd()) / rate);
}

void COggAudio::DrawSyncGroupDebug() {
    // -1 turns the report off; an id with no group prints only the high-water count.
    if (m_debugSyncGroup == -1) return;
    constexpr unsigned kOutline = 0x0FF00000u;
    OggSyncGroup* g = SyncGroup(m_debugSyncGroup);
    if (!g) {
        DebugOverlay_PrintOutlined(10, 100, kOutline, 0xFFFFFFFFu, "Audio Sync Count %d", m_syncHigh);
        return;
    }
    const float H = DebugOverlay_LineHeight();
    DebugOverlay_PrintOutlined(10, 100, kOutline, 0xFFFFFFFFu, "Audio Sync Count %d Debug %d, %d channels, %d fails",
                               m_syncHigh, m_debugSyncGroup, g->ChannelsInUse(), g->RestartCount());
    float y = 2 * H + 100;
    ALint queued = 0, samples = 0, state = AL_INITIAL;
    alGetSourcei(g->Source(), AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->Source(), AL_SAMPLE_OFFSET, &samples);
    alGetSourcei(g->Source(), AL_SOURCE_STATE, &state);
    AudioSound* first = g->ChannelsInUse() > 0 ? g->Channel(0)->current : nullptr;
    const int firstChannels = first ? first->channels : 1;
    // Each queued buffer is a box 100 wide at 105-unit steps; the first gets a marker at its
    // played fraction, offset × 2 bytes × channels / block bytes × 100.
    for (ALint i = 0; i < queued; ++i) {
        DebugOverlay_FillRect(10.0f + 105.0f * static_cast<float>(i), y, 100, H, 0xFFFFFFFFu);
        if (i == 0)
            DebugOverlay_FillRect(10.0f + static_cast<float>(samples) * 100.0f * 2.0f * static_cast<float>(firstChannels) /
                                              static_cast<float>(kOggBlockBytes),
                                  y, 1, H, 0xFF0000FFu);
    }
    DebugOverlay_PrintOutlined(10, y, kOutline, 0xFFFFFFFFu, "%d buffers queued", static_cast<int>(queued));
    y += 2 * H;
    for (int c = 0; c < g->ChannelsInUse(); ++c) {
        SOggChannel* ch = g->Channel(c);
        AudioSound* s = ch->current ? ch->current : ch->pending;
        long long total = 0;
        // The decoded total is asked only of an open decoder on a source that has started.
        if (state != AL_INITIAL && ch->open) total = static_cast<long long>(ov_pcm_total(&ch->decoder, -1));
        int rate = 44100;
        if (s) {
            if (s->sampleRate <= 0) EnsureInfo(s);
            rate = s->sampleRate;
        }
        const long long length = ch->length;
        // at is the group's sync length wrapped to this channel's length.
        const long long at = length > 0 ? static_cast<long long>(g->SyncLength() % length) : 0;
        // The colour is chosen by the sound's gain, then replaced by one for an initial, paused or
        // stopped source.
        unsigned colour = s && s->gain > 0.01f ? 0xFF00FF00u : 0xFF0000FFu;
        if (state == AL_INITIAL) colour = 0xFF00FFFFu;
        else if (state == AL_PAUSED) colour = 0xFFFF0000u;
        else if (state == AL_STOPPED) colour = 0xFFFF00FFu;
        DebugOverlay_PrintOutlined(10, y, kOutline, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                                   c, s && s->name ? s->name : "NULL", total, s ? s->channels : 1, rate, length, at);
        y += H;
    }
}

void COggAudio::StepPasses() {
    // Only groups without their own thread are stepped here.
    for (int g = 0; g < m_groupCount; ++g)
        if (m_groups[g]->Running() && !m_groups[g]->Threaded()) m_groups[g]->Pass();
    for (int i = 0; i < m_syncHigh; ++i)
        if (m_sync[i] && m_sync[i]->Running() && !m_sync[i]->Threaded()) m_sync[i]->Pass();
}

namespace {
// Decodes kept by their streams' bytes for the rest of the process, when asked for: a process that
// starts the same game again and again decodes each sound once. Loader threads decode too.
struct KeptPcm {
    // stream keeps the whole compressed data as the key, matched by size and then bytes; pcm holds
    // its full decode.
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pcm;
    int channels;
    int rate;
};
// The flag and the list are read and written only under g_keptPcmLock.
bool g_keepPcm = false;
std::mutex g_keptPcmLock;
std::vector<KeptPcm>& KeptPcms() {
    // A function-local list, built on first use.
    static std::vector<KeptPcm> kept;
    return kept;
}

// A layer buffer holding the 16-bit samples of the block, which it takes (freed here when no buffer
// is made), or 0.
ALuint BufferOfSamples(uint8_t* block, int64_t bytes, int channels, int rate) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // Anything but mono is handed over as stereo 16-bit.
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const ALenum err = alBufferDataResult(buffer, format, block, static_cast<ALsizei>(bytes), static_cast<ALsizei>(rate));
    Audio_CheckError("DecompressOgg: alBufferData");
    // On failure any made buffer is deleted and the block freed, so the caller never frees the
    // block after this call.
    if (err != AL_NO_ERROR || buffer == 0) {
        if (buffer) alDeleteBuffers(1, &buffer);
        MemoryManager::Free(block);
        return 0;
    }
    return buffer;
}
}  // namespace

void Audio_KeepDecodes(bool keep) {
    std::lock_guard<std::mutex> lock(g_keptPcmLock);
    g_keepPcm = keep;
    // Turning keeping off drops every kept decode at once.
    if (!keep) KeptPcms() = {};
}

// The stream's claimed length is checked before anything is allocated: nothing, or more than the
// largest decoded size, gives no buffer; so does a stream that decodes to nothing.
uint32_t DecompressOgg(AudioSound* sound) {
    // Nothing to decode gives buffer 0.
    if (!sound || !sound->compressedData || sound->compressedSize <= 0) return 0;
    const char* name = sound->name ? sound->name : "";
    dbg_csol->Output("Decoding ogg %s ...\n", name);
    const uint8_t* stream = sound->compressedData;
    const auto streamSize = static_cast<size_t>(sound->compressedSize);
    {
        std::lock_guard<std::mutex> lock(g_keptPcmLock);
        if (g_keepPcm) {
            for (const KeptPcm& k : KeptPcms()) {
                // A kept decode matches only a stream with the same size and identical bytes.
                if (k.stream.size() != streamSize || std::memcmp(k.stream.data(), stream, streamSize) != 0) continue;
                if (k.channels > 2) dbg_csol->Output("Ogg %s has %d channels: decoded as stereo\n", name, k.channels);
                // The buffer takes the block it is given, so the kept samples are copied into a
                // fresh one; the buffer is made while the lock is still held.
                auto* block = static_cast<uint8_t*>(MM_Alloc(k.pcm.size()));
                if (!block) return 0;
                std::memcpy(block, k.pcm.data(), k.pcm.size());
                return BufferOfSamples(block, static_cast<int64_t>(k.pcm.size()), k.channels, k.rate);
            }
        }
    }
    // A local channel whose current sound is this one, so the memory callbacks read its compressed
    // data from offset 0; its destructor clears the decoder on every return below.
    SOggChannel ch;
    ch.current = sound;
    const ov_callbacks cb = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};
    const int r = ov_open_callbacks(&ch, &ch.decoder, nullptr, 0, cb);
    if (r != 0) {
        dbg_csol->Output("Error %d opening ogg stream for %s\n", r, name);
        return 0;
    }
    ch.open = true;
    const vorbis_info* vi = ov_info(&ch.decoder, -1);
    const int channels = vi ? vi->channels : 0;
    if (channels > 2) dbg_csol->Output("Ogg %s has %d channels: decoded as stereo\n", name, channels);
    // Mono frames are 2 bytes and all others 4: 1,000,000 stereo frames need 4,000,000 bytes.
    const int64_t bytesPerFrame = channels == 1 ? 2 : 4;
    const ogg_int64_t frames = ov_pcm_total(&ch.decoder, -1);
    const int64_t total = frames > 0 ? frames * bytesPerFrame : 0;
    // An unknown length, no info or no rate gives no buffer before any allocation.
    if (total <= 0 || !vi || vi->rate <= 0) return 0;
    // The limit is 256 MiB of samples.
    if (total > kOggMaxDecodedBytes) {
        dbg_csol->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n", static_cast<long long>(total), name);
        return 0;
    }
    auto* block = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(total)));
    if (!block) {
        dbg_csol->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n", static_cast<long long>(total), name);
        return 0;
    }
    int64_t decoded = 0;
    while (decoded < total) {
        int bitstream = 0;
        // At most 1 MiB is asked per call; ov_read may return less, so the loop runs until the
        // total, end of data or an error.
        const int want = static_cast<int>(std::min<int64_t>(total - decoded, 1 << 20));
        const long n = ov_read(&ch.decoder, reinterpret_cast<char*>(block + decoded), want, &bitstream);
        if (n < 0) {
            dbg_csol->Output("ov_read error: %d\n", static_cast<int>(n));
            break;
        }
        if (n == 0) break;
        decoded += n;
    }
    // A short decode still becomes a buffer of the bytes it got, but only a full one is kept
    // below.
    if (decoded != total)
        dbg_csol->Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n", static_cast<long long>(decoded),
                         static_cast<long long>(total));
    if (decoded <= 0) {
        MemoryManager::Free(block);
        return 0;
    }
    const ALuint buffer = BufferOfSamples(block, decoded, channels, static_cast<int>(vi->rate));
    if (buffer && decoded == total) {
        std::lock_guard<std::mutex> lock(g_keptPcmLock);
        // The flag is checked again, as it may have changed while decoding.
        if (g_keepPcm)
            KeptPcms().push_back(KeptPcm{std::vector<uint8_t>(stream, stream + streamSize),
                                         std::vector<uint8_t>(block, block + decoded), channels, static_cast<int>(vi->rate)});
    }
    return buffer;
}

// Streamed sounds are the game's own files: the name resolves into the game's folder (names that
// climb out of it or point elsewhere are refused) and must be a regular file.
char* Audio_ResolveGameFile(const char* name) {
    // An empty or missing name resolves to nothing.
    if (!name || !*name) return nullptr;
    char path[4096];
    // A name the bundle path rules refuse, or one naming no file, gives null; the result is a heap
    // copy of the path.
    if (!LoadSave_ResolveBundlePath(path, sizeof(path), name) || !File_Exists(path)) return nullptr;
    return ZKStrDup(path);
}

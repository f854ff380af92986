#include "Sound/Audio_Ogg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "IO/IO_LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Support/Support_Thread.h"

using namespace zkal;

namespace {
bool g_failThreadStarts = false;

// No group thread runs with the stepped device: the frame's sound update runs the passes.
bool SteppedOutput() {
    ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
    return d && d->AsStepped();
}
}  // namespace

void COggAudio::FailThreadStarts(bool fail) { g_failThreadStarts = fail; }

void COggAudio::Init(int groups, int sources) {
    Shutdown();
    m_groupCount = groups;
    m_channelCount = groups * (sources / groups);
    m_groups = new OggChannelGroup*[static_cast<size_t>(groups)];
    for (int g = 0; g < groups; ++g) m_groups[g] = new OggChannelGroup;
}

void COggAudio::Shutdown() {
    for (int g = 0; g < m_groupCount; ++g) delete m_groups[g];
    delete[] m_groups;
    m_groups = nullptr;
    m_groupCount = 0;
    m_channelCount = 0;
}

OggChannelGroup* COggAudio::GetChannelGroup(int s) {
    if (m_groupCount <= 0 || s < 0) return nullptr;
    OggChannelGroup* g = m_groups[s % m_groupCount];
    if (!g->Running() &&
        !g->StartThread(s % m_groupCount, m_groupCount, m_channelCount / m_groupCount, !SteppedOutput(), g_failThreadStarts))
        return nullptr;
    return g;
}

SOggChannel* COggAudio::FindChannel(int s) {
    if (m_groupCount <= 0 || s < 0) return nullptr;
    OggChannelGroup* g = m_groups[s % m_groupCount];
    return g->Running() ? g->Channel(s / m_groupCount) : nullptr;
}

// A group whose thread cannot start would leave the voice playing for ever: the play is refused.
int COggAudio::PlaySound(int s, AudioSound* sound, bool loop, float start, uint32_t mask, int) {
    if (sound->streamed && !sound->filePath) {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name ? sound->name : "");
        return -1;
    }
    if (m_groupCount <= 0) return -1;
    OggChannelGroup* g = GetChannelGroup(s);
    if (!g) return -1;
    g->Play(s / m_groupCount, sound, loop, start, mask);
    return s / m_groupCount;
}

void COggAudio::PauseSound(int s) {
    const ALuint src = Audio_SourceName(s);
    ALint st = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) alSourcePause(src);
    else if (st != AL_PAUSED && m_groupCount > 0 && m_groups[s % m_groupCount]->Running())
        m_groups[s % m_groupCount]->SetPaused(s / m_groupCount, true);
}

void COggAudio::ResumeSound(int s) {
    const ALuint src = Audio_SourceName(s);
    ALint st = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &st);
    if (st == AL_PAUSED) alSourcePlay(src);
    else if (st != AL_PLAYING && m_groupCount > 0 && m_groups[s % m_groupCount]->Running())
        m_groups[s % m_groupCount]->SetPaused(s / m_groupCount, false);
}

void COggAudio::StopSound(int s) {
    if (OggChannelGroup* g = GetChannelGroup(s)) g->Stop(s / m_groupCount);
}

void COggAudio::SetTrackPos(int s, float seconds) {
    if (OggChannelGroup* g = GetChannelGroup(s)) g->Seek(s / m_groupCount, seconds);
}

void COggAudio::EnsureInfo(AudioSound* sound) {
    if (!sound) return;
    if (sound->streamed && !sound->filePath) sound->filePath = Audio_ResolveGameFile(sound->name);
    Ogg_ReadInfo(sound);
}

float COggAudio::GetTrackPos(const AudioVoice& v, AudioSound* sound) {
    if (v.stopped) return 0.0f;
    if (sound->sampleRate <= 0) EnsureInfo(sound);
    if (sound->sampleRate <= 0) return 0.0f;
    SOggChannel* ch = FindChannel(v.sourceIndex);
    if (!ch) return 0.0f;
    ALint samples = 0, processed = 0;
    alGetSourcei(ch->source, AL_SAMPLE_OFFSET, &samples);
    Audio_CheckError("Audio_GetTrackPos");
    alGetSourcei(ch->source, AL_BUFFERS_PROCESSED, &processed);
    const int channels = sound->channels == 1 ? 1 : 2;
    const int framesPerBuffer = kOggBlockBytes / (channels * 2);
    int played;
    {
        MutexLock l(*m_groups[v.sourceIndex % m_groupCount]->Lock());
        played = ch->buffersPlayed;
    }
    float pos = static_cast<float>(static_cast<double>((played + processed) * framesPerBuffer + samples) / sound->sampleRate) +
                ch->seekSeconds;
    if (pos > sound->length && sound->length > 0) pos = v.loop ? std::fmod(pos, sound->length) : sound->length;
    return pos;
}

void COggAudio::Tick() {
    for (int g = 0; g < m_groupCount; ++g) {
        OggChannelGroup* group = m_groups[g];
        if (!group->Running()) continue;
        group->FlushMessages();
        for (int c = 0; c < group->ChannelCount(); ++c) {
            const int v = group->Channel(c)->sourceIndex;
            if (v >= Audio_VoiceCount()) break;
            AudioVoice* voice = Audio_VoiceAt(v);
            if (voice->active && voice->isOgg && !group->ChannelPlaying(c)) Audio_ResetVoice(voice);
        }
    }
}

void COggAudio::StepPasses() {
    for (int g = 0; g < m_groupCount; ++g)
        if (m_groups[g]->Running() && !m_groups[g]->Threaded()) m_groups[g]->Pass();
}

// The stream's claimed length is checked before anything is allocated: nothing, or more than the
// largest decoded size, gives no buffer; so does a stream that decodes to nothing.
uint32_t DecompressOgg(AudioSound* sound) {
    if (!sound || !sound->compressedData || sound->compressedSize <= 0) return 0;
    const char* name = sound->name ? sound->name : "";
    dbg_csol->Output("Decoding ogg %s ...\n", name);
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
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const int64_t bytesPerFrame = channels == 1 ? 2 : 4;
    const ogg_int64_t frames = ov_pcm_total(&ch.decoder, -1);
    const int64_t total = frames > 0 ? frames * bytesPerFrame : 0;
    if (total <= 0 || !vi || vi->rate <= 0) return 0;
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
        const int want = static_cast<int>(std::min<int64_t>(total - decoded, 1 << 20));
        const long n = ov_read(&ch.decoder, reinterpret_cast<char*>(block + decoded), want, &bitstream);
        if (n < 0) {
            dbg_csol->Output("ov_read error: %d\n", static_cast<int>(n));
            break;
        }
        if (n == 0) break;
        decoded += n;
    }
    if (decoded != total)
        dbg_csol->Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n", static_cast<long long>(decoded),
                         static_cast<long long>(total));
    if (decoded <= 0) {
        MemoryManager::Free(block);
        return 0;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum err = alBufferDataResult(buffer, format, block, static_cast<ALsizei>(decoded), static_cast<ALsizei>(vi->rate));
    Audio_CheckError("DecompressOgg: alBufferData");
    if (err != AL_NO_ERROR || buffer == 0) {
        if (buffer) alDeleteBuffers(1, &buffer);
        MemoryManager::Free(block);
        return 0;
    }
    return buffer;
}

// Streamed sounds are the game's own files: the name resolves into the game's folder (names that
// climb out of it or point elsewhere are refused) and must be a regular file.
char* Audio_ResolveGameFile(const char* name) {
    if (!name || !*name) return nullptr;
    char path[4096];
    if (!LoadSave_ResolveBundlePath(path, sizeof(path), name) || !File_Exists(path)) return nullptr;
    return ZKStrDup(path);
}

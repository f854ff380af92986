#include "Sound/Audio_Main.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Sound/ZKOpenAL/ALCdevice.h"

using namespace zkal;

namespace {

constexpr float kPitchMin = 0.0039f;
constexpr float kPitchMax = 256.0f;
constexpr float kStoppingPriority = -1000000000.0f;
constexpr size_t kSondEntrySize = 36;

struct AudioState {
    bool inUse = false;
    bool ticked = false;
    long long startTime = 0;
    int voiceLimit = 127;
    int sourceCount = 0;
    std::vector<ALuint> sources;
    std::vector<AudioSound*> sounds;
    std::vector<char*> names;
    std::vector<AudioSound*> bufferSounds;
    std::vector<AudioSound*> queues;
    std::vector<AudioSound*> streams;
    std::vector<AudioVoice*> voices;
    AudioListener* listener = nullptr;
    uint32_t listenerMask = 1;
    int nextVoiceId = kAudioFirstVoiceId;
    bool hasGroups = false;  // the data file lists audio groups (their loading is not built yet)
    AudioObserver observer = nullptr;
    void* observerData = nullptr;
};

AudioState g_audio;
COggAudio g_ogg;

bool NoAudio() { return g_OptNoAudio || !g_audio.inUse; }

void Notify(AudioEvent e, const AudioVoice& v) {
    if (g_audio.observer) g_audio.observer(e, v, g_audio.observerData);
}

ALuint SourceOf(const AudioVoice* v) {
    return v->sourceIndex >= 0 && v->sourceIndex < g_audio.sourceCount ? g_audio.sources[static_cast<size_t>(v->sourceIndex)] : 0;
}

ALint SourceState(const AudioVoice* v) {
    ALint state = AL_INITIAL;
    alGetSourcei(SourceOf(v), AL_SOURCE_STATE, &state);
    return state;
}

char* DupText(const char* s) { return s ? ZKStrDup(s) : nullptr; }

// Frames per second for fades: the rate the run loop paces to, 30 without one.
int FadeFps() {
    const int f = g_RunLoop.targetFps;
    return f > 0 ? f : 30;
}

int FadeSteps(int timeMs) {
    int frameLength = 1000 / FadeFps();
    if (frameLength < 1) frameLength = 1;
    int steps = timeMs / frameLength;
    return steps < 1 ? 1 : steps;
}

float Clamp01(float g) { return g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g); }

float ComposedGain(const AudioVoice* v) {
    const AudioSound* s = Audio_GetSound(v->sound);
    return v->gain * (s ? s->gain : 1.0f);
}

void ReleaseTable(std::vector<AudioSound*>& table) {
    for (AudioSound*& s : table) {
        if (!s) continue;
        s->Release();
        delete s;
        s = nullptr;
    }
    table.clear();
}

void DeleteSourcesAndVoices() {
    for (ALuint s : g_audio.sources) alSourcei(s, AL_BUFFER, 0);
    if (!g_audio.sources.empty()) alDeleteSources(static_cast<ALsizei>(g_audio.sources.size()), g_audio.sources.data());
    g_audio.sources.clear();
    g_audio.sourceCount = 0;
    for (AudioVoice* v : g_audio.voices) delete v;
    g_audio.voices.clear();
}

void FadeTable(std::vector<AudioSound*>& table) {
    for (AudioSound* s : table) {
        if (!s || s->gainStepsLeft <= 0) continue;
        s->gain = Clamp01(s->gain + s->gainStep);
        --s->gainStepsLeft;
    }
}

}  // namespace

COggAudio& Audio_OggPlayer() { return g_ogg; }

// ---- AudioSound ----

void AudioSound::DeleteBuffer() {
    if (alBuffer > 0) {
        const ALuint b = static_cast<ALuint>(alBuffer);
        alDeleteBuffers(1, &b);
    }
    alBuffer = -1;
}

void AudioSound::Release() {
    MemoryManager::Free(name);
    name = nullptr;
    MemoryManager::Free(filePath);
    filePath = nullptr;
    DeleteBuffer();
}

uint32_t AudioSound::DataSize() const {
    if (!data) return 0;
    uint32_t n;
    std::memcpy(&n, data, 4);
    return n;
}

// ---- Start-up, loading, shut-down ----

void Audio_Init(SoundHardware*) {
    g_audio.ticked = false;
    g_audio.startTime = 0;
    g_audio.inUse = !g_OptNoAudio && Option_UseNewAudio();
    if (!g_audio.inUse) return;
    if (!g_audio.listener) g_audio.listener = new AudioListener;
    g_audio.voiceLimit = 127;
    Audio_CreateSources(g_audio.voiceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    alListener3f(AL_POSITION, 0, 0, 0);
    const ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int n) {
    g_audio.voiceLimit = n;
    g_audio.sourceCount = n;
    g_audio.sources.assign(static_cast<size_t>(n), 0);
    alGenSources(n, g_audio.sources.data());
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR) dbg_csol->Output("Error creating audio sources %d\n", err);
    g_ogg.Init(4, n);
    Audio_CheckError("Audio_CreateSources");
}

bool Audio_Load(const DataView& v, size_t offset, size_t length) {
    dbg_csol->Output("Audio_Load()\n");
    for (char* n : g_audio.names) MemoryManager::Free(n);
    g_audio.names.clear();
    ReleaseTable(g_audio.sounds);
    uint32_t count;
    if (length < 4 || !v.U32(offset, &count)) return false;
    if (count > (length - 4) / 4) return false;
    g_audio.sounds.assign(count, nullptr);
    g_audio.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry;
        if (!v.U32(offset + 4 + 4 * size_t{i}, &entry)) return false;
        if (entry == 0) continue;
        if (!v.Has(entry, kSondEntrySize)) return false;
        uint32_t nameRef, flags, fileRef, group, fileIndex;
        float volume;
        v.U32(entry, &nameRef);
        v.U32(entry + 4, &flags);
        v.U32(entry + 12, &fileRef);
        v.F32(entry + 20, &volume);
        v.U32(entry + 28, &group);
        v.U32(entry + 32, &fileIndex);
        const char* name = nameRef ? v.String(nameRef) : "";
        const char* file = fileRef ? v.String(fileRef) : "";
        if (!name || !file) return false;
        auto* s = new AudioSound;
        s->name = DupText(file);
        s->gain = volume;
        s->group = static_cast<int>(group);
        s->audioFileIndex = static_cast<int>(fileIndex);
        s->alBuffer = 0;
        if (flags < 100) {
            s->streamed = s->compressed = static_cast<int32_t>(flags) > 0;
        } else if (flags == 100) {
            s->streamed = s->compressed = true;
        } else if (flags == 102) {
            s->compressed = true;
        } else if (flags == 103) {
            s->decodeOnLoad = true;
        }
        g_audio.sounds[i] = s;
        g_audio.names[i] = DupText(name);
    }
    return true;
}

// Every entry is checked to lie inside the block; a file index past the table leaves the sound
// without data.
bool Audio_WAVs(const DataView& v, size_t offset, size_t length) {
    dbg_csol->Output("Audio_WAVs()\n");
    uint32_t count;
    if (length < 4 || !v.U32(offset, &count) || count > (length - 4) / 4) return false;
    std::vector<uint32_t> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        v.U32(offset + 4 + 4 * size_t{i}, &table[i]);
        if (table[i] == 0) continue;
        uint32_t size;
        if (!v.U32(table[i], &size) || !v.Has(size_t{table[i]} + 4, size)) return false;
    }
    for (AudioSound* s : g_audio.sounds) {
        if (!s) continue;
        if (!g_audio.hasGroups) s->group = 0;
        if (s->group != 0) continue;
        const uint32_t idx = static_cast<uint32_t>(s->audioFileIndex);
        s->data = idx < count && table[idx] != 0 ? v.base + table[idx] : nullptr;
    }
    return true;
}

void Audio_PrepareGroups() {
    if (NoAudio()) return;
    for (AudioSound* s : g_audio.sounds)
        if (s) Audio_PrepareSound(s, 0);
}

void Audio_PrepareSound(AudioSound* s, int group) {
    if (g_OptNoAudio || !s || !s->data) return;
    if (g_audio.hasGroups) {
        if (s->group != group) return;
    } else {
        s->group = 0;
    }
    if (s->streamed) {
        MemoryManager::Free(s->filePath);
        s->filePath = nullptr;
        return;
    }
    if (s->decodeOnLoad || s->compressed) {
        s->compressedData = s->DataBytes();
        s->compressedSize = static_cast<int>(s->DataSize());
        if (s->decodeOnLoad) {
            const uint32_t b = DecompressOgg(s);
            s->alBuffer = static_cast<int>(b);
            if (b) alBufferOwnData(b);
        }
        return;
    }
    // A WAV image the layer refused leaves the sound without a buffer.
    const ALuint b = alCreateBufferFromWAV(s->DataBytes(), s->DataSize());
    const ALenum err = alGetError();
    if (b != 0 && err == AL_NO_ERROR) {
        s->alBuffer = static_cast<int>(b);
    } else if (b != 0) {
        alDeleteBuffers(1, &b);
    }
}

void Audio_Shutdown() {
    if (g_audio.inUse) {
        Audio_StopAll(true);
        g_ogg.Shutdown();
        DeleteSourcesAndVoices();
    }
    ReleaseTable(g_audio.sounds);
    for (char* n : g_audio.names) MemoryManager::Free(n);
    g_audio.names.clear();
    ReleaseTable(g_audio.bufferSounds);
    ReleaseTable(g_audio.queues);
    ReleaseTable(g_audio.streams);
    delete g_audio.listener;
    g_audio.listener = nullptr;
    g_audio.inUse = false;
    g_audio.nextVoiceId = kAudioFirstVoiceId;
    g_audio.listenerMask = 1;
}

void Audio_SetChannelCount(int n) {
    if (NoAudio()) return;
    if (n < 2) n = 2;
    if (n > kAudioMaxSources) n = kAudioMaxSources;
    n = n + (n % 4);
    if (n == g_audio.sourceCount) return;
    dbg_csol->Output("Audio setting channel count to %d\n", n);
    Audio_StopAll(true);
    g_ogg.Shutdown();
    DeleteSourcesAndVoices();
    Audio_CreateSources(n);
}

void Audio_CheckError(const char* text) {
    const ALenum err = alGetError();
    if (err == AL_NO_ERROR) return;
    if (text) dbg_csol->Output("OpenAL error: %d (%s)\n", err, text);
    else dbg_csol->Output("OpenAL error: %d\n", err);
}

const char* Audio_GetOutputDeviceName() {
    const char* name = alcGetString(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

int Audio_IsNewSystem() { return g_audio.inUse ? 1 : 0; }
bool Audio_InUse() { return g_audio.inUse && !g_OptNoAudio; }
long long Audio_StartTime() { return g_audio.startTime; }

// ---- Lookups ----

AudioSound* Audio_GetSound(int id) {
    auto pick = [](std::vector<AudioSound*>& t, int i) -> AudioSound* {
        return i >= 0 && static_cast<size_t>(i) < t.size() ? t[static_cast<size_t>(i)] : nullptr;
    };
    if (id < 0) return nullptr;
    if (id < kAudioBufferSoundBase) return pick(g_audio.sounds, id);
    if (id < kAudioQueueBase) return pick(g_audio.bufferSounds, id - kAudioBufferSoundBase);
    if (id < kAudioStreamBase) return pick(g_audio.queues, id - kAudioQueueBase);
    if (id < kAudioVoiceBase) {
        AudioSound* s = pick(g_audio.streams, id - kAudioStreamBase);
        return s && !s->destroyed ? s : nullptr;
    }
    return nullptr;
}

AudioVoice* Audio_FindVoice(int id) {
    for (AudioVoice* v : g_audio.voices)
        if (v->active && v->stopCountdown == 0 && v->id == id) return v;
    return nullptr;
}

AudioVoice* Audio_FindQueueVoice(int queueId) {
    for (AudioVoice* v : g_audio.voices)
        if (v->stopCountdown == 0 && v->sound == queueId) return v;
    return nullptr;
}

bool Audio_VoiceIsPlaying(const AudioVoice* v) {
    if (!v || !v->active) return false;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (!s) return false;
    if (s->IsOgg()) return true;
    const ALint st = SourceState(v);
    return st == AL_PLAYING || st == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* v) { return v && v->active && SourceState(v) == AL_PAUSED; }

bool Audio_Exists(int id) {
    if (g_OptNoAudio) return false;
    if (id >= kAudioVoiceBase) {
        for (AudioVoice* v : g_audio.voices)
            if (v->active && v->id == id && Audio_VoiceIsPlaying(v)) return true;
        return false;
    }
    if (id >= kAudioQueueBase) return true;
    if (id >= kAudioBufferSoundBase) return false;
    return id >= 0 && static_cast<size_t>(id) < g_audio.sounds.size() && g_audio.sounds[static_cast<size_t>(id)];
}

int Audio_GetType(int id) {
    if (NoAudio()) return -1;
    const AudioSound* s = Audio_GetSound(id);
    if (!s) return -1;
    return s->streamed ? 1 : 0;
}

const char* Audio_GetName(int id) {
    if (NoAudio()) return "<undefined>";
    if (id >= kAudioVoiceBase) {
        const AudioVoice* v = nullptr;
        for (AudioVoice* c : g_audio.voices)
            if (c->active && c->id == id) { v = c; break; }
        id = v ? v->sound : -1;
    }
    if (id >= 0 && static_cast<size_t>(id) < g_audio.names.size() && g_audio.names[static_cast<size_t>(id)])
        return g_audio.names[static_cast<size_t>(id)];
    return "<undefined>";
}

int Audio_Find(const char* name) {
    int found = -1;
    if (!name) return -1;
    for (size_t i = 0; i < g_audio.names.size(); ++i)
        if (g_audio.names[i] && std::strcmp(g_audio.names[i], name) == 0) found = static_cast<int>(i);
    return found;
}

int Audio_GetNameCount() { return static_cast<int>(g_audio.names.size()); }
const char* Audio_GetNameByIndex(int i) {
    return i >= 0 && i < Audio_GetNameCount() ? g_audio.names[static_cast<size_t>(i)] : nullptr;
}

// ---- Voices ----

AudioVoice* Audio_AllocVoice(int soundId, float priority) {
    if (NoAudio()) return nullptr;
    const AudioSound* sound = Audio_GetSound(soundId);
    const bool ogg = sound && sound->IsOgg();
    const bool queue = soundId >= kAudioQueueBase && soundId < kAudioStreamBase;
    if (queue) {
        if (AudioVoice* q = Audio_FindQueueVoice(soundId)) return q;
    }
    for (AudioVoice* v : g_audio.voices) {
        if (v->sound >= kAudioQueueBase && v->sound < kAudioStreamBase) {
            ALint queued = 0;
            alGetSourcei(SourceOf(v), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->active) return v;
        if (!v->isOgg) {
            const ALint st = SourceState(v);
            if (st == AL_STOPPED || st == AL_INITIAL) {
                Audio_ResetVoice(v);
                return v;
            }
        } else if (v->stopped && v->stopCountdown == 0 && ogg) {
            v->emitter = nullptr;
            return v;
        }
    }
    if (static_cast<int>(g_audio.voices.size()) < g_audio.voiceLimit) {
        auto* v = new AudioVoice;
        v->sourceIndex = static_cast<int>(g_audio.voices.size());
        v->listenerMask = g_audio.listenerMask;
        g_audio.voices.push_back(v);
        return v;
    }
    float lowest = priority;
    AudioVoice* victim = nullptr;
    for (AudioVoice* v : g_audio.voices) {
        if (v->priority < lowest && (!v->isOgg || ogg)) {
            lowest = v->priority;
            victim = v;
        }
    }
    if (!victim) return nullptr;
    Audio_StopVoice(victim, true);
    return victim;
}

bool Audio_StartVoice(AudioSound* sound, AudioVoice* v) {
    if (NoAudio() || !sound || !v) return false;
    const ALuint src = SourceOf(v);
    bool started = false;
    if (sound->isQueue) {
        alSourcePlay(src);
        started = true;
    } else if (sound->IsOgg()) {
        if (sound->streamed && !sound->filePath) sound->filePath = Audio_ResolveGameFile(sound->name);
        started = g_ogg.PlaySound(v->sourceIndex, sound, v->loop, sound->startPosition, v->listenerMask, -1) != -1;
    } else if (sound->alBuffer > 0) {
        alSourcei(src, AL_BUFFER, sound->alBuffer);
        alBufferSetName(static_cast<ALuint>(sound->alBuffer), sound->name ? sound->name : "");
        if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error setting sample buffer\n");
        alSourcei(src, AL_LOOPING, v->loop ? 1 : 0);
        if (sound->startPosition > 0) {
            alSourcef(src, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckError("set track position offset failed");
        }
        alSourcePlayWithMask(src, v->listenerMask);
        started = true;
    }
    if (started) {
        v->stopped = false;
        v->isOgg = sound->IsOgg();
        v->active = true;
    } else {
        v->emitter = nullptr;
    }
    return started;
}

void Audio_StopVoice(AudioVoice* v, bool immediate) {
    if (NoAudio() || !v) return;
    if (!v->active && !(v->sound >= kAudioQueueBase && v->sound < kAudioStreamBase)) return;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (immediate) {
        v->stopped = true;
        Notify(AudioEvent::Stop, *v);
        if (s && s->IsOgg()) {
            g_ogg.StopSound(v->sourceIndex);
        } else {
            alSourceStop(SourceOf(v));
            const ALenum err = alGetError();
            if (err != AL_NO_ERROR) dbg_csol->Output("Error stopping sound %d error code %d\n", v->sound, err);
            Audio_ResetVoice(v);
        }
    } else if (v->stopCountdown == 0) {
        v->stopCountdown = 1;
        v->gain = 0.0f;
        v->priority = kStoppingPriority;
        alSourcef(SourceOf(v), AL_GAIN, 0.0f);
    }
}

void Audio_ResetVoice(AudioVoice* v) {
    if (!v) return;
    if (v->active) Notify(AudioEvent::VoiceEnd, *v);
    v->active = false;
    v->stopCountdown = 0;
    v->stopped = false;
    v->emitter = nullptr;
    // Play queues' buffers are unqueued here once queues exist.
    alSourcei(SourceOf(v), AL_BUFFER, 0);
}

void Audio_PauseVoice(AudioVoice* v) {
    if (!v || !v->active) return;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (!s) return;
    if (s->IsOgg()) {
        g_ogg.PauseSound(v->sourceIndex);
    } else if (SourceState(v) == AL_PLAYING) {
        alSourcePause(SourceOf(v));
        const ALenum err = alGetError();
        if (err != AL_NO_ERROR) dbg_csol->Output("Error pausing sound %d error code %d\n", v->sound, err);
    }
}

void Audio_ResumeVoice(AudioVoice* v) {
    if (!v || !v->active) return;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (!s) return;
    if (s->IsOgg()) {
        g_ogg.ResumeSound(v->sourceIndex);
    } else if (SourceState(v) == AL_PAUSED) {
        alSourcePlayWithMask(SourceOf(v), v->listenerMask);
        const ALenum err = alGetError();
        if (err != AL_NO_ERROR) dbg_csol->Output("Error resuming sound %d error code %d\n", v->sound, err);
    }
}

void Audio_UpdateVoiceGain(AudioVoice* v) {
    if (!v || !v->active || v->stopCountdown != 0 || v->sourceIndex < 0) return;
    alSourcef(SourceOf(v), AL_GAIN, ComposedGain(v));
}

void Audio_UpdateSoundGains(int soundId) {
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == soundId) Audio_UpdateVoiceGain(v);
}

void Audio_VoiceGain(AudioVoice* v, float gain, int timeMs) {
    if (!v) return;
    if (timeMs != 0) {
        const int steps = FadeSteps(timeMs);
        v->gainStep = (gain - v->gain) / static_cast<float>(steps);
        v->gainStepsLeft = steps;
        return;
    }
    if (gain == v->gain && v->gainStepsLeft == 0) return;
    v->gain = gain;
    v->gainStepsLeft = 0;
    Audio_UpdateVoiceGain(v);
}

// ---- Script-level operations ----

int Audio_PlaySound(int soundId, double priority, int loop) {
    if (NoAudio()) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    AudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
    if (!v) return -1;
    if (sound->isQueue && SourceState(v) == AL_PLAYING) return -1;
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error before playing sample %d\n", soundId);
    // The counter never runs into the other id ranges: past the largest id it starts again, skipping
    // the ids of live voices.
    for (;;) {
        v->id = g_audio.nextVoiceId;
        g_audio.nextVoiceId = g_audio.nextVoiceId == INT32_MAX ? kAudioFirstVoiceId : g_audio.nextVoiceId + 1;
        bool live = false;
        for (const AudioVoice* o : g_audio.voices)
            if (o != v && o->active && o->id == v->id) live = true;
        if (!live) break;
    }
    v->sound = soundId;
    v->gain = 1.0f;
    v->gainStepsLeft = 0;
    v->listenerMask = g_audio.listenerMask;
    v->loop = loop > 0;
    v->priority = static_cast<float>(priority);
    v->pitch = 1.0f;
    const ALuint src = SourceOf(v);
    alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(src, AL_GAIN, sound->gain);
    alSourcef(src, AL_PITCH, sound->pitch);
    alSourcei(src, AL_SOURCE_RELATIVE, 1);
    alSource3f(src, AL_POSITION, 0, 0, 0);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    const bool started = Audio_StartVoice(sound, v);
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error playing simple sound %d\n", soundId);
    // A sound whose channel group cannot run would never end: it is refused instead.
    if (!started && sound->IsOgg()) return -1;
    if (started) Notify(AudioEvent::Play, *v);
    return v->id;
}

void Audio_StopSound(int id) {
    if (NoAudio()) return;
    if (id >= kAudioVoiceBase) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id && v->active && !v->stopped) Audio_StopVoice(v, false);
}

void Audio_StopAll(bool immediate) {
    if (NoAudio()) return;
    for (AudioVoice* v : g_audio.voices) Audio_StopVoice(v, immediate);
}

void Audio_PauseSound(int id) {
    if (NoAudio()) return;
    if (id >= kAudioVoiceBase) return Audio_PauseVoice(Audio_FindVoice(id));
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id) Audio_PauseVoice(v);
}

void Audio_ResumeSound(int id) {
    if (NoAudio()) return;
    if (id >= kAudioVoiceBase) return Audio_ResumeVoice(Audio_FindVoice(id));
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id) Audio_ResumeVoice(v);
}

void Audio_PauseAll() {
    if (NoAudio()) return;
    for (AudioVoice* v : g_audio.voices) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
    if (NoAudio()) return;
    for (AudioVoice* v : g_audio.voices) Audio_ResumeVoice(v);
}

// A voice that is fading out still counts as playing until its source stops.
bool Audio_IsPlaying(int id) {
    if (NoAudio()) return false;
    for (const AudioVoice* v : g_audio.voices) {
        if (!v->active) continue;
        if (id >= kAudioVoiceBase ? v->id == id : v->sound == id) {
            if (Audio_VoiceIsPlaying(v)) return true;
        }
    }
    return false;
}

bool Audio_IsPaused(int id) {
    if (NoAudio()) return false;
    for (const AudioVoice* v : g_audio.voices) {
        if (!v->active) continue;
        if (id >= kAudioVoiceBase ? v->id == id : v->sound == id) {
            if (Audio_VoiceIsPaused(v)) return true;
        }
    }
    return false;
}

void Audio_SoundGain(int id, float gain, int timeMs) {
    if (NoAudio()) return;
    if (gain < 0) gain = 0;
    if (id >= kAudioVoiceBase) return Audio_VoiceGain(Audio_FindVoice(id), gain, timeMs);
    AudioSound* s = Audio_GetSound(id);
    if (!s) return;
    if (timeMs != 0) {
        const int steps = FadeSteps(timeMs);
        s->gainStep = (gain - s->gain) / static_cast<float>(steps);
        s->gainStepsLeft = steps;
    } else if (gain != s->gain || s->gainStepsLeft > 0) {
        s->gain = gain;
        s->gainStepsLeft = 0;
        Audio_UpdateSoundGains(id);
    }
}

float Audio_SoundGetGain(int id) {
    if (NoAudio()) return 0.0f;
    if (id >= kAudioVoiceBase) {
        const AudioVoice* v = Audio_FindVoice(id);
        return v ? v->gain : 0.0f;
    }
    const AudioSound* s = Audio_GetSound(id);
    return s ? s->gain : 0.0f;
}

void Audio_SoundPitch(int id, float pitch) {
    if (NoAudio()) return;
    if (!(pitch >= kPitchMin)) pitch = kPitchMin;
    if (pitch > kPitchMax) pitch = kPitchMax;
    if (id >= kAudioVoiceBase) {
        AudioVoice* v = Audio_FindVoice(id);
        if (!v) return;
        v->pitch = pitch;
        if (v->sourceIndex >= 0) alSourcef(SourceOf(v), AL_PITCH, pitch);
        return;
    }
    AudioSound* s = Audio_GetSound(id);
    if (!s) return;
    s->pitch = pitch;
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id && v->active && v->stopCountdown == 0) alSourcef(SourceOf(v), AL_PITCH, pitch);
}

float Audio_SoundGetPitch(int id) {
    if (NoAudio()) return 1.0f;
    if (id >= kAudioVoiceBase) {
        const AudioVoice* v = Audio_FindVoice(id);
        return v ? v->pitch : 1.0f;
    }
    const AudioSound* s = Audio_GetSound(id);
    return s ? s->pitch : 1.0f;
}

// A missing or empty buffer, or one whose properties cannot be read, has no length (-1).
float Audio_SoundLength(int id) {
    if (NoAudio()) return -1.0f;
    if (id >= kAudioVoiceBase) {
        const AudioVoice* v = Audio_FindVoice(id);
        id = v ? v->sound : -1;
    }
    AudioSound* s = Audio_GetSound(id);
    if (!s) return -1.0f;
    if (s->length >= 0) return s->length;
    if (s->IsOgg()) {
        g_ogg.EnsureInfo(s);
        return s->length;
    }
    if (s->alBuffer <= 0) return -1.0f;
    ALint size = 0, bits = 0, channels = 0, freq = 0;
    const ALuint b = static_cast<ALuint>(s->alBuffer);
    alGetError();
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_BITS, &bits);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_FREQUENCY, &freq);
    if (alGetError() != AL_NO_ERROR || alGetContextError() == AL_INVALID_NAME) return -1.0f;
    if (channels <= 0 || bits < 8 || freq <= 0) return -1.0f;
    const int samples = size / channels / (bits / 8);
    return static_cast<float>(samples) / static_cast<float>(freq);
}

void Audio_SetTrackPos(int id, float seconds) {
    if (NoAudio()) return;
    if (!(seconds > 0)) seconds = 0;
    if (id >= kAudioQueueBase && id < kAudioStreamBase) {
        dbg_csol->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < kAudioVoiceBase) {
        AudioSound* s = Audio_GetSound(id);
        if (s && seconds < Audio_SoundLength(id)) s->startPosition = seconds;
        return;
    }
    AudioVoice* v = Audio_FindVoice(id);
    if (!v) return;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (s && s->IsOgg()) {
        g_ogg.SetTrackPos(v->sourceIndex, seconds);
    } else if (Audio_VoiceIsPlaying(v)) {
        alSourcef(SourceOf(v), AL_SEC_OFFSET, seconds);
        Audio_CheckError("Set track position failed");
    }
}

float Audio_GetTrackPos(int id) {
    if (NoAudio()) return 0.0f;
    AudioVoice* v = nullptr;
    if (id >= kAudioVoiceBase) {
        v = Audio_FindVoice(id);
    } else if (id >= kAudioQueueBase && id < kAudioStreamBase) {
        v = Audio_FindQueueVoice(id);
    } else {
        const AudioSound* s = Audio_GetSound(id);
        return s ? s->startPosition : 0.0f;
    }
    if (!v) return 0.0f;
    AudioSound* s = Audio_GetSound(v->sound);
    if (!s) return 0.0f;
    if (s->IsOgg()) return g_ogg.GetTrackPos(*v, s);
    ALfloat pos = 0;
    alGetSourcef(SourceOf(v), AL_SEC_OFFSET, &pos);
    return pos;
}

uint32_t Audio_SoundGetListenerMask(int id) {
    const AudioVoice* v = id >= kAudioVoiceBase ? Audio_FindVoice(id) : nullptr;
    return v ? v->listenerMask : 1u;
}

void Audio_SoundSetListenerMask(int id, uint32_t mask) {
    AudioVoice* v = id >= kAudioVoiceBase ? Audio_FindVoice(id) : nullptr;
    if (!v) return;
    v->listenerMask = mask;
    alSourceSetMask(SourceOf(v), mask);
}

// ---- The frame ----

void Audio_Tick() {
    if (NoAudio()) return;
    // 1. Audio time.
    const int64_t now = alAudioClock();
    if (!g_audio.ticked) {
        g_audio.ticked = true;
        g_audio.startTime = now;
    }
    alSetAudioTickTime(now);
    // 2. Audio groups: none are loaded separately yet.
    // 3. Listener.
    if (AudioListener* l = g_audio.listener) {
        alListener3f(AL_POSITION, l->x, l->y, l->z);
        alListener3f(AL_VELOCITY, l->vx, l->vy, l->vz);
        const ALfloat o[6] = {l->lookX, l->lookY, l->lookZ, l->upX, l->upY, l->upZ};
        alListenerfv(AL_ORIENTATION, o);
    }
    // 4.
    Audio_CheckError("Audio_Tick Start");
    // 5. Voices of ended Ogg channels.
    g_ogg.Tick();
    // 6. Sound fades.
    FadeTable(g_audio.sounds);
    FadeTable(g_audio.bufferSounds);
    FadeTable(g_audio.queues);
    FadeTable(g_audio.streams);
    // 7. Voices.
    for (AudioVoice* v : g_audio.voices) {
        if (!v->active) continue;
        if (v->stopCountdown != 0) {
            ++v->stopCountdown;
            if (v->stopCountdown > 3) v->stopCountdown = 0;
            else if (v->stopCountdown == 3) Audio_StopVoice(v, true);
            continue;
        }
        if (v->gainStepsLeft > 0) {
            v->gain = Clamp01(v->gain + v->gainStep);
            --v->gainStepsLeft;
        }
        if (v->sourceIndex >= 0) alSourcef(SourceOf(v), AL_GAIN, ComposedGain(v));
    }
    // 8-10. Emitters, recorders and play queues come with their own parts.
    // 11.
    Audio_CheckError("Audio_Tick End");
}

// ---- Shared state ----

int Audio_VoiceCount() { return static_cast<int>(g_audio.voices.size()); }
AudioVoice* Audio_VoiceAt(int i) {
    return i >= 0 && i < Audio_VoiceCount() ? g_audio.voices[static_cast<size_t>(i)] : nullptr;
}
int Audio_SourceCount() { return g_audio.sourceCount; }
uint32_t Audio_SourceName(int i) {
    return i >= 0 && i < g_audio.sourceCount ? g_audio.sources[static_cast<size_t>(i)] : 0;
}
AudioListener* Audio_Listener() { return g_audio.listener; }

void Audio_SetObserver(AudioObserver observer, void* data) {
    g_audio.observer = observer;
    g_audio.observerData = data;
}

void Audio_SetNextVoiceId(int id) { g_audio.nextVoiceId = id; }

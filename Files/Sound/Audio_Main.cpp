/*
 * Runs the audio system over the zkal layer's al and alc calls. One shared state holds the
 * sources, the sound tables (data-file sounds, buffer sounds, play queues and streams), the voices
 * that bind a playing sound to a source, the listener, the emitters and the recorders. Ids are
 * split into ranges by base, with voice ids from kAudioVoiceBase up. Audio_Load and Audio_WAVs
 * fill the sound table from the data file, Audio_PrepareGroups builds buffers, and scripts play
 * through Audio_AllocVoice and Audio_StartVoice. Audio_Tick advances fades, soft stops, emitters,
 * recorders and queues each frame; Ogg sounds are handed to the COggAudio player.
 */
#include "Sound/Audio_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Constant.h"
#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/RunLoop.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_OggSync.h"
#include "Sound/ZKOpenAL/AL.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Support/Support_Data_Structures.h"

using namespace zkal;

namespace {

// Pitches are clamped to this range; a NaN pitch falls to the minimum.
constexpr float kPitchMin = 0.0039f;
constexpr float kPitchMax = 256.0f;
// A voice that is fading out takes this priority, so Audio_AllocVoice picks it first when it has
// to steal.
constexpr float kStoppingPriority = -1000000000.0f;
// Bytes each SOND entry must have: the last field read is the 32-bit file index at offset 32.
constexpr size_t kSondEntrySize = 36;

// Async event types for recorded data and for queue playback.
constexpr int kEventAudioRecording = 73;
constexpr int kEventAudioPlayback = 74;

// One open capture device. Only device and deviceName are set when it is opened; the open call
// itself uses 16 kHz mono 16-bit.
struct AudioRecorder {
    int sampleRate = 16000;
    ALenum format = AL_FORMAT_MONO16;
    char* deviceName = nullptr;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// Everything the file shares. sounds and names are parallel, both indexed by data-file sound id.
// bufferSounds, queues and streams are indexed by id minus their base, and they keep null slots
// for reuse. Voice i always uses source i, because a voice's sourceIndex is its position when it
// is made and voices are only ever appended or all cleared.
struct AudioState {
    bool inUse = false;
    bool ticked = false;
    long long startTime = 0;
    // Voices never outnumber this; Audio_CreateSources sets it to the number of sources.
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
    // The listener mask each new voice and each reset emitter starts with.
    uint32_t listenerMask = 1;
    int nextVoiceId = kAudioFirstVoiceId;
    std::vector<AudioEmitter*> emitters;
    int falloffModel = 0;
    std::vector<AudioRecorder*> recorders;
    std::vector<char*> recorderNames;
    AudioObserver observer = nullptr;
    void* observerData = nullptr;
};

AudioState g_audio;
COggAudio g_ogg;

// True when audio is switched off by option or the new audio system is not in use; most entry
// points return at once then.
bool NoAudio() { return g_OptNoAudio || !g_audio.inUse; }

// The observer is told of plays, stops and voice ends; it is optional.
void Notify(AudioEvent e, const AudioVoice& v) {
    if (g_audio.observer) g_audio.observer(e, v, g_audio.observerData);
}

// An index outside the created sources gives name 0, which the al calls then receive.
ALuint SourceOf(const AudioVoice* v) {
    return v->sourceIndex >= 0 && v->sourceIndex < g_audio.sourceCount ? g_audio.sources[static_cast<size_t>(v->sourceIndex)] : 0;
}

// Starts at AL_INITIAL, so a query that writes nothing reads as a source that never started.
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

// Number of frames a fade spans, at least 1. At 60 fps a frame is 1000 / 60 = 16 ms, so 500 ms
// gives 31 steps. Above 1,000 fps the frame length is floored to 1 ms.
int FadeSteps(int timeMs) {
    int frameLength = 1000 / FadeFps();
    if (frameLength < 1) frameLength = 1;
    int steps = timeMs / frameLength;
    return steps < 1 ? 1 : steps;
}

float Clamp01(float g) { return g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g); }

// The gain sent to the source: voice gain times sound gain times emitter gain, with a missing
// sound or emitter counting as 1. For example, 0.5 × 0.8 × 1 gives 0.4.
float ComposedGain(const AudioVoice* v) {
    const AudioSound* s = Audio_GetSound(v->sound);
    return v->gain * (s ? s->gain : 1.0f) * (v->emitter ? v->emitter->gain : 1.0f);
}

// Queue ids lie from kAudioQueueBase up to, not including, kAudioStreamBase.
bool IsQueueId(int id) { return id >= kAudioQueueBase && id < kAudioStreamBase; }

// The voice gets the next id; the counter never runs into the other id ranges: past the largest id
// it starts again, skipping the ids of live voices.
void AssignVoiceId(AudioVoice* v) {
    for (;;) {
        v->id = g_audio.nextVoiceId;
        g_audio.nextVoiceId = g_audio.nextVoiceId == INT32_MAX ? kAudioFirstVoiceId : g_audio.nextVoiceId + 1;
        bool live = false;
        for (const AudioVoice* o : g_audio.voices)
            if (o != v && o->active && o->id == v->id) live = true;
        if (!live) break;
    }
}

// Emitters and queues point at voices: they let go before the voices are deleted.
void DetachVoices() {
    for (AudioEmitter* e : g_audio.emitters) {
        if (!e) continue;
        for (AudioVoice* v : e->voices)
            if (v) v->emitter = nullptr;
        e->voices.clear();
    }
    for (AudioSound* q : g_audio.queues)
        if (q) q->queueVoice = nullptr;
}

// Releases and deletes every sound in the table, then empties it.
void ReleaseTable(std::vector<AudioSound*>& table) {
    for (AudioSound*& s : table) {
        if (!s) continue;
        s->Release();
        delete s;
        s = nullptr;
    }
    table.clear();
}

// Order matters: links into voices are cut first, every source drops its buffer, the sources are
// deleted, and only then are the voices freed.
void DeleteSourcesAndVoices() {
    DetachVoices();
    for (ALuint s : g_audio.sources) alSourcei(s, AL_BUFFER, 0);
    if (!g_audio.sources.empty()) alDeleteSources(static_cast<ALsizei>(g_audio.sources.size()), g_audio.sources.data());
    g_audio.sources.clear();
    g_audio.sourceCount = 0;
    for (AudioVoice* v : g_audio.voices) delete v;
    g_audio.voices.clear();
}

// One fade step per frame for each sound with steps left: the gain moves by gainStep and is kept
// within 0 to 1.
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

// Frees the owned strings, closes a stream's file and deletes the buffer. data and compressedData
// are left alone, because they point into loaded files.
void AudioSound::Release() {
    MemoryManager::Free(name);
    name = nullptr;
    MemoryManager::Free(filePath);
    filePath = nullptr;
    if (streamFile >= 0) close(streamFile);
    streamFile = -1;
    DeleteBuffer();
}

// A sound's data starts with a 4-byte byte count in host order; with no data the size is 0.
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
    alListenerf(AL_GAIN, g_audio.listener->gain);
    Audio_CheckError("Audio_Init");
}

// Creates n sources and sets both the voice limit and the source count to n. A failed generation
// is logged, but the counts stay at n. The Ogg player is initialised again for the same n, with 4
// as its first argument.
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

// Reads the SOND step: a 32-bit count, then count offsets to 36-byte entries (name at 0, flags at
// 4, file at 12, volume at 20, group at 28, file index at 32). An offset of 0 leaves a null slot.
// Earlier tables are released first. A failing read returns false with the tables partly filled.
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
        // A zero reference means an empty string; a reference that does not resolve fails the
        // whole step.
        const char* name = nameRef ? v.String(nameRef) : "";
        const char* file = fileRef ? v.String(fileRef) : "";
        if (!name || !file) return false;
        auto* s = new AudioSound;
        // The sound's own name holds the file name; the name scripts see goes into names at the
        // same index.
        s->name = DupText(file);
        s->gain = volume;
        s->group = static_cast<int>(group);
        s->audioFileIndex = static_cast<int>(fileIndex);
        s->alBuffer = 0;
        // Flags 1 to 99 and 100 mean streamed and compressed, 102 compressed only, and 103 decoded
        // at load. 0, 101 and anything above 103 leave all three off, so the sound gets a WAV
        // buffer.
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
    return Audio_WAVsForGroup(v, offset, length, 0);
}

// Two passes. First every non-zero table entry is checked: its 32-bit size, and that many bytes
// after it, must lie in the view. So a damaged file changes no sound. Then each sound of the given
// group points at its entry. Without a group table, every sound is moved into group 0 here.
bool Audio_WAVsForGroup(const DataView& v, size_t offset, size_t length, int group) {
    const bool hasGroups = AudioGroups_Count() > 0;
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
        if (!hasGroups) s->group = 0;
        if (s->group != group) continue;
        const uint32_t idx = static_cast<uint32_t>(s->audioFileIndex);
        // data points at the entry's size word. An index past the table, or a zero entry, leaves
        // data null, and Audio_PrepareSound then skips the sound.
        s->data = idx < count && table[idx] != 0 ? v.base + table[idx] : nullptr;
    }
    return true;
}

// Sorts the group lists, then prepares the sounds of group 0 (every sound when there are no
// groups); other groups are prepared by their loads.
void Audio_PrepareGroups() {
    if (NoAudio()) return;
    if (AudioGroupSet* set = AudioGroups_Set()) set->SortSounds();
    for (AudioSound* s : g_audio.sounds)
        if (s) Audio_PrepareSound(s, 0);
}

// Makes a sound playable. A streamed sound keeps no buffer and drops any resolved path, so its
// next play resolves the path again. A compressed sound keeps a pointer to its bytes for the Ogg
// player, and a decode-on-load sound is also decoded into a buffer now. A plain sound becomes a
// buffer built from its WAV image.
void Audio_PrepareSound(AudioSound* s, int group) {
    if (g_OptNoAudio || !s || !s->data) return;
    if (AudioGroups_Count() > 0) {
        // With groups, only sounds of the group being prepared are touched.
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

// Order: loader threads end, recorders stop and go, and voices stop and sources go (this last only
// while in use). Then emitters are freed, data-file sounds released, group files freed, and
// finally buffer sounds, queues and streams. The swaps at the end free the vectors' memory, not
// just their contents.
void Audio_Shutdown() {
    // A loader thread may still be preparing sounds: it ends before anything it uses is freed.
    AudioGroups_JoinLoaders();
    for (size_t i = 0; i < g_audio.recorders.size(); ++i) Audio_StopRecording(static_cast<int>(i));
    for (AudioRecorder* r : g_audio.recorders) delete r;
    g_audio.recorders.clear();
    for (char* n : g_audio.recorderNames) MemoryManager::Free(n);
    g_audio.recorderNames.clear();
    if (g_audio.inUse) {
        Audio_StopAll(true);
        g_ogg.Shutdown();
        DeleteSourcesAndVoices();
    }
    // Emitters and queues let go of voices here too, before the emitters are deleted, even when
    // the in-use branch did not run.
    DetachVoices();
    for (AudioEmitter* e : g_audio.emitters) delete e;
    g_audio.emitters.clear();
    g_audio.falloffModel = 0;
    ReleaseTable(g_audio.sounds);
    for (char* n : g_audio.names) MemoryManager::Free(n);
    g_audio.names.clear();
    // Group sounds' buffers point into the group files: the files go after the buffers.
    AudioGroups_Destroy();
    ReleaseTable(g_audio.bufferSounds);
    ReleaseTable(g_audio.queues);
    ReleaseTable(g_audio.streams);
    delete g_audio.listener;
    g_audio.listener = nullptr;
    g_audio.inUse = false;
    g_audio.nextVoiceId = kAudioFirstVoiceId;
    g_audio.listenerMask = 1;
    std::vector<AudioSound*>().swap(g_audio.sounds);
    std::vector<char*>().swap(g_audio.names);
    std::vector<AudioVoice*>().swap(g_audio.voices);
    std::vector<ALuint>().swap(g_audio.sources);
    std::vector<AudioEmitter*>().swap(g_audio.emitters);
}

// The count is clamped to 2 through kAudioMaxSources, then n % 4 is added: 6 becomes 8, 5 becomes
// 6. If that equals the current count, nothing happens. Otherwise every voice stops, the Ogg
// player, sources and voices are torn down and n new sources are made, so earlier voice ids no
// longer resolve.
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

// Reads, and so clears, the layer's pending error; it logs only when one is set.
void Audio_CheckError(const char* text) {
    const ALenum err = alGetError();
    if (err == AL_NO_ERROR) return;
    if (text) dbg_csol->Output("OpenAL error: %d (%s)\n", err, text);
    else dbg_csol->Output("OpenAL error: %d\n", err);
}

// Gives an empty string when the layer returns no device name.
const char* Audio_GetOutputDeviceName() {
    const char* name = alcGetString(alcGetContextsDevice(alcGetCurrentContext()), ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

int Audio_IsNewSystem() { return g_audio.inUse ? 1 : 0; }
// Unlike Audio_IsNewSystem, this also answers false under the no-audio option.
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

// Finds by voice id only active voices that are not in a soft stop.
AudioVoice* Audio_FindVoice(int id) {
    for (AudioVoice* v : g_audio.voices)
        if (v->active && v->stopCountdown == 0 && v->id == id) return v;
    return nullptr;
}

// A queue keeps one voice, found by the queue's id whether active or not, unless it is fading out.
AudioVoice* Audio_FindQueueVoice(int queueId) {
    for (AudioVoice* v : g_audio.voices)
        if (v->stopCountdown == 0 && v->sound == queueId) return v;
    return nullptr;
}

// An active Ogg voice counts as playing without a source query, because the Ogg player, not the
// source, runs it.
bool Audio_VoiceIsPlaying(const AudioVoice* v) {
    if (!v || !v->active) return false;
    const AudioSound* s = Audio_GetSound(v->sound);
    if (!s) return false;
    if (s->IsOgg()) return true;
    const ALint st = SourceState(v);
    return st == AL_PLAYING || st == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* v) { return v && v->active && SourceState(v) == AL_PAUSED; }

// A voice id exists only while its voice plays. Every queue or stream id is reported as existing,
// every buffer-sound id as not existing, and a data-file id when its slot holds a sound.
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

// 1 for streamed sounds, 0 for others, -1 for no sound.
int Audio_GetType(int id) {
    if (NoAudio()) return -1;
    const AudioSound* s = Audio_GetSound(id);
    if (!s) return -1;
    return s->streamed ? 1 : 0;
}

// A voice id is turned into its sound's id first. Only data-file sounds have names; any other id
// gives <undefined>.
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

// With duplicate names, the highest index wins, because the loop does not stop at the first match.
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
            if (v->emitter) v->emitter->RemoveVoice(v);
            return v;
        }
    }
    // A new voice takes the next source index, which is its position in the list.
    if (static_cast<int>(g_audio.voices.size()) < g_audio.voiceLimit) {
        auto* v = new AudioVoice;
        v->sourceIndex = static_cast<int>(g_audio.voices.size());
        v->listenerMask = g_audio.listenerMask;
        g_audio.voices.push_back(v);
        return v;
    }
    // lowest starts at the requested priority, so only strictly lower voices qualify: a request of
    // 5 never steals a voice of priority 5.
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

// Starts the source by the sound's kind. A queue just plays what is queued. An Ogg sound goes to
// the Ogg player on the voice's channel, resolving a streamed file on first play. A buffered sound
// binds its buffer, loop flag and start offset. A sound of none of these kinds does not start.
// Success makes the voice active; failure unlinks it from its emitter.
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
    } else if (v->emitter) {
        v->emitter->RemoveVoice(v);
    }
    return started;
}

// Immediate: the voice is marked stopped and observers hear Stop. Ogg voices are stopped in the
// player; others stop their source and are reset. Otherwise a soft stop: the voice is muted, takes
// the lowest priority and gets a countdown. Audio_Tick raises the countdown each frame and stops
// the voice immediately two frames later.
void Audio_StopVoice(AudioVoice* v, bool immediate) {
    if (NoAudio() || !v) return;
    // Inactive voices are skipped, except queue voices, so a queue's source still stops and gives
    // back its processed buffers.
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

// Returns the voice to the free state. VoiceEnd is reported only if it was active, the emitter
// link is cut, and a queue's processed buffers are unqueued and reported with shutdown set. The
// source then drops its buffer.
void Audio_ResetVoice(AudioVoice* v) {
    if (!v) return;
    if (v->active) Notify(AudioEvent::VoiceEnd, *v);
    v->active = false;
    v->stopCountdown = 0;
    v->stopped = false;
    if (v->emitter) v->emitter->RemoveVoice(v);
    v->emitter = nullptr;
    if (IsQueueId(v->sound)) Audio_ProcessQueue(v, v->sound, true);
    alSourcei(SourceOf(v), AL_BUFFER, 0);
}

// Ogg voices pause in the player; others pause only while their source is playing.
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

// Ogg voices resume in the player; others replay their source with the voice's mask, and only when
// paused.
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

// Fading-out voices are skipped, so their mute holds until the stop.
void Audio_UpdateVoiceGain(AudioVoice* v) {
    if (!v || !v->active || v->stopCountdown != 0 || v->sourceIndex < 0) return;
    alSourcef(SourceOf(v), AL_GAIN, ComposedGain(v));
}

void Audio_UpdateSoundGains(int soundId) {
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == soundId) Audio_UpdateVoiceGain(v);
}

// With a time, only the step is set, and Audio_Tick applies it frame by frame. For example, 1.0 to
// 0.0 over 500 ms at 60 fps is 31 steps of about -0.032. Without a time, the gain is set now and
// any running fade ends.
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
    if (!Audio_SoundGroupLoaded(sound)) return -1;
    AudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
    if (!v) return -1;
    if (sound->isQueue && SourceState(v) == AL_PLAYING) return -1;
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error before playing sample %d\n", soundId);
    AssignVoiceId(v);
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

// A voice id soft-stops that voice; any other id soft-stops every active, unstopped voice of that
// sound.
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
        // A voice id matches one voice; a sound id matches any active voice of that sound.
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

// Negative gains become 0. A voice id fades that voice. A sound id fades the sound itself, and
// Audio_Tick steps the sound and recomposes each voice's gain every frame. Without a time, the
// sound's voices are updated at once.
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
    // The negated test catches NaN as well as values below the minimum.
    if (!(pitch >= kPitchMin)) pitch = kPitchMin;
    if (pitch > kPitchMax) pitch = kPitchMax;
    // A voice id changes only that voice's source; a sound id stores the pitch for later plays
    // too.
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
    // A voice on an emitter plays at the sound's pitch scaled by the emitter's, as it started.
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id && v->active && v->stopCountdown == 0)
            alSourcef(SourceOf(v), AL_PITCH, v->emitter ? pitch * v->emitter->pitch : pitch);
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
    // A length already known is returned as is; buffer sounds set theirs at creation. Ogg lengths
    // come from the player's stream info.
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
    // Samples are bytes divided by channels and sample bytes: 176,400 bytes of 16-bit stereo at
    // 44,100 Hz is 44,100 samples, or 1 second.
    const int samples = size / channels / (bits / 8);
    return static_cast<float>(samples) / static_cast<float>(freq);
}

// Negative and NaN positions become 0. A sound id sets where its next plays start, but only before
// the sound's end; a length of -1 refuses every position. A voice id seeks the live voice, and
// queues are refused.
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

// A sound id gives its start position. A voice or queue id reads its voice's live position, and
// Ogg voices ask the player.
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

// Non-voice ids and unknown voices report mask 1.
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

namespace {
int QueueId(const AudioSound* q) {
    for (size_t i = 0; i < g_audio.queues.size(); ++i)
        if (g_audio.queues[i] == q) return kAudioQueueBase + static_cast<int>(i);
    return -1;
}
void TickEmitters();
void TickRecorders();
}  // namespace

void Audio_Tick() {
    if (NoAudio()) return;
    // 1. Audio time.
    const int64_t now = alAudioClock();
    // The first tick's audio clock becomes the start time that Audio_StartTime reports.
    if (!g_audio.ticked) {
        g_audio.ticked = true;
        g_audio.startTime = now;
    }
    alSetAudioTickTime(now);
    // 2. Audio groups.
    if (AudioGroupSet* set = AudioGroups_Set()) set->Tick();
    // 3. Listener.
    if (AudioListener* l = g_audio.listener) l->Apply();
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
        // A soft stop counts 2 and then 3; at 3 the voice is stopped immediately. A voice still
        // active after that, such as an Ogg voice, which is not reset, clears its count at 4.
        if (v->stopCountdown != 0) {
            ++v->stopCountdown;
            if (v->stopCountdown > 3) v->stopCountdown = 0;
            else if (v->stopCountdown == 3) Audio_StopVoice(v, true);
            continue;
        }
        // Voice fades step only when no soft stop runs. The gain is recomposed every frame, so
        // sound and emitter gain changes also reach the source.
        if (v->gainStepsLeft > 0) {
            v->gain = Clamp01(v->gain + v->gainStep);
            --v->gainStepsLeft;
        }
        if (v->sourceIndex >= 0) alSourcef(SourceOf(v), AL_GAIN, ComposedGain(v));
    }
    // 8. Emitters.
    TickEmitters();
    // 9. Recorders.
    TickRecorders();
    // 10. Play queues.
    for (AudioSound* q : g_audio.queues) {
        // Only a queue whose voice still plays that queue is processed, because the voice may have
        // been reused for another sound.
        if (!q || !q->queueVoice) continue;
        const int id = QueueId(q);
        if (q->queueVoice->sound == id) Audio_ProcessQueue(q->queueVoice, id, false);
    }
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

// ---- Listener ----

void AudioListener::Apply() const {
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, x, y, z);
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) dbg_csol->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, vx, vy, vz);
    e = alGetError();
    if (e != AL_NO_ERROR) dbg_csol->Output("Error setting listener velocity %d\n", e);
    const ALfloat o[6] = {lookX, lookY, lookZ, upX, upY, upZ};
    alListenerfv(AL_ORIENTATION, o);
    e = alGetError();
    if (e != AL_NO_ERROR) dbg_csol->Output("Error setting listener orientation %d\n", e);
}

namespace {
// Only listener 0 exists, and only while audio is in use.
AudioListener* ListenerAt(int index) { return index == 0 && !NoAudio() ? g_audio.listener : nullptr; }
}  // namespace

void Audio_ListenerSetPosition(int listener, float x, float y, float z) {
    if (AudioListener* l = ListenerAt(listener)) {
        l->x = x;
        l->y = y;
        l->z = z;
    }
}

void Audio_ListenerSetVelocity(int listener, float x, float y, float z) {
    if (AudioListener* l = ListenerAt(listener)) {
        l->vx = x;
        l->vy = y;
        l->vz = z;
    }
}

void Audio_ListenerSetOrientation(int listener, float lx, float ly, float lz, float ux, float uy, float uz) {
    if (AudioListener* l = ListenerAt(listener)) {
        l->lookX = lx;
        l->lookY = ly;
        l->lookZ = lz;
        l->upX = ux;
        l->upY = uy;
        l->upZ = uz;
    }
}

// A new map of the twelve listener fields; -1 for any listener other than 0.
int Audio_ListenerGetData(int listener) {
    const AudioListener* l = ListenerAt(listener);
    if (!l) return -1;
    const char* none = nullptr;
    return DS_CreateMapFromPairs(12, "x", double{l->x}, none, "y", double{l->y}, none, "z", double{l->z}, none, "vx",
                                 double{l->vx}, none, "vy", double{l->vy}, none, "vz", double{l->vz}, none, "lookat_x",
                                 double{l->lookX}, none, "lookat_y", double{l->lookY}, none, "lookat_z",
                                 double{l->lookZ}, none, "up_x", double{l->upX}, none, "up_y", double{l->upY}, none,
                                 "up_z", double{l->upZ}, none);
}

// A gain that is not a number keeps the previous one, so the mixer never multiplies by NaN.
void Audio_SetMasterGain(int listener, float gain) {
    AudioListener* l = ListenerAt(listener);
    if (!l || !std::isfinite(gain)) return;
    // Negative gains become 0.
    if (gain < 0) gain = 0;
    l->gain = gain;
    alListenerf(AL_GAIN, gain);
}

float Audio_GetMasterGain(int listener) {
    const AudioListener* l = ListenerAt(listener);
    return l ? l->gain : 0.0f;
}

uint32_t Audio_GetListenerMask() { return g_audio.listenerMask; }
void Audio_SetListenerMask(uint32_t mask) { g_audio.listenerMask = mask; }

// Fixed info for the one listener: name "default", mask 1, index 0.
int Audio_GetListenerInfo(int index) {
    if (index != 0) return -1;
    return DS_CreateMapFromPairs(3, "name", 0.0, "default", "mask", 1.0, static_cast<const char*>(nullptr), "index",
                                 0.0, static_cast<const char*>(nullptr));
}

int Audio_GetListenerCount() { return 1; }

// ---- Emitters ----

void AudioEmitter::AddVoice(AudioVoice* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (AudioVoice*& slot : voices) {
        if (!slot || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

// Clears every slot that holds the voice.
void AudioEmitter::RemoveVoice(AudioVoice* voice) {
    for (AudioVoice*& slot : voices) {
        if (slot == voice) {
            slot = nullptr;
            voice->emitter = nullptr;
        }
    }
}

// Cuts only links that still point at this emitter, then restores the defaults with the current
// global listener mask.
void AudioEmitter::Reset() {
    for (AudioVoice* v : voices)
        if (v && v->emitter == this) v->emitter = nullptr;
    *this = AudioEmitter();
    listenerMask = g_audio.listenerMask;
}

namespace {

// Null for out-of-range, empty or inactive slots.
AudioEmitter* EmitterAt(int index) {
    if (g_OptNoAudio || index < 0 || static_cast<size_t>(index) >= g_audio.emitters.size()) return nullptr;
    AudioEmitter* e = g_audio.emitters[static_cast<size_t>(index)];
    return e && e->active ? e : nullptr;
}

AudioEmitter* UsableEmitter(int index) { return NoAudio() ? nullptr : EmitterAt(index); }

// A voice that can still be changed: active, not fading out, and with a source.
bool VoiceUsable(const AudioVoice* v) { return v && v->active && v->stopCountdown == 0 && v->sourceIndex >= 0; }

// Each frame, every active emitter moves its playing or paused voices to its own position and
// velocity. An Ogg voice counts as playing while active.
void TickEmitters() {
    for (AudioEmitter* e : g_audio.emitters) {
        if (!e || !e->active) continue;
        for (AudioVoice*& v : e->voices) {
            if (!v) continue;
            const AudioSound* s = v->active ? Audio_GetSound(v->sound) : nullptr;
            bool playing = false;
            if (s) {
                const ALint st = s->IsOgg() ? AL_PLAYING : SourceState(v);
                playing = st == AL_PLAYING || st == AL_PAUSED;
            }
            if (playing) {
                alSource3f(SourceOf(v), AL_POSITION, e->x, e->y, e->z);
                alSource3f(SourceOf(v), AL_VELOCITY, e->vx, e->vy, e->vz);
                if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error updating emitter\n");
            } else {
                // The voice ended: it is let go without touching its source.
                v->active = false;
                v->stopCountdown = 0;
                v->stopped = false;
                v->emitter = nullptr;
                v = nullptr;
            }
        }
    }
}

}  // namespace

// Reuses the first inactive slot, filling null slots on the way, or grows the table by 8. With 8
// emitters all active, the new one gets index 8 and slots 9 to 15 stay null until needed.
int Audio_EmitterCreate() {
    if (NoAudio()) return -1;
    std::vector<AudioEmitter*>& t = g_audio.emitters;
    size_t taken = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i]) t[i] = new AudioEmitter;
        if (!t[i]->active) {
            taken = i;
            break;
        }
    }
    if (taken == t.size()) {
        t.resize(t.size() + 8, nullptr);
        t[taken] = new AudioEmitter;
    }
    AudioEmitter* e = t[taken];
    e->Reset();
    e->active = true;
    return static_cast<int>(taken);
}

// Soft-stops every usable voice on the emitter and marks the emitter free; TickEmitters skips it
// from then on.
void Audio_EmitterFree(int emitter) {
    AudioEmitter* e = UsableEmitter(emitter);
    if (!e) return;
    for (AudioVoice* v : e->voices)
        if (VoiceUsable(v)) Audio_StopSound(v->id);
    e->active = false;
}

bool Audio_EmitterExists(int emitter) { return EmitterAt(emitter) != nullptr; }

void Audio_EmitterSetPosition(int emitter, float x, float y, float z) {
    if (AudioEmitter* e = UsableEmitter(emitter)) {
        e->x = x;
        e->y = y;
        e->z = z;
    }
}

void Audio_EmitterSetVelocity(int emitter, float x, float y, float z) {
    if (AudioEmitter* e = UsableEmitter(emitter)) {
        e->vx = x;
        e->vy = y;
        e->vz = z;
    }
}

void Audio_EmitterGetPosition(int emitter, float* x, float* y, float* z) {
    const AudioEmitter* e = UsableEmitter(emitter);
    *x = e ? e->x : 0.0f;
    *y = e ? e->y : 0.0f;
    *z = e ? e->z : 0.0f;
}

void Audio_EmitterGetVelocity(int emitter, float* x, float* y, float* z) {
    const AudioEmitter* e = UsableEmitter(emitter);
    *x = e ? e->vx : 0.0f;
    *y = e ? e->vy : 0.0f;
    *z = e ? e->vz : 0.0f;
}

// The settings are stored for later plays and pushed to voices already playing on the emitter.
void Audio_EmitterSetFalloff(int emitter, float referenceDistance, float maxDistance, float factor) {
    AudioEmitter* e = UsableEmitter(emitter);
    if (!e) return;
    e->referenceDistance = referenceDistance;
    e->maxDistance = maxDistance;
    e->falloffFactor = factor;
    for (AudioVoice* v : e->voices) {
        if (!Audio_VoiceIsPlaying(v)) continue;
        const ALuint src = SourceOf(v);
        alSourcef(src, AL_MAX_DISTANCE, maxDistance);
        alSourcef(src, AL_REFERENCE_DISTANCE, referenceDistance);
        alSourcef(src, AL_ROLLOFF_FACTOR, factor);
        if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error updating emitter\n");
    }
}

// Negative gains are ignored. The new gain reaches voices through Audio_Tick's recomposition.
void Audio_EmitterSetGain(int emitter, float gain) {
    AudioEmitter* e = UsableEmitter(emitter);
    if (e && gain >= 0) e->gain = gain;
}

float Audio_EmitterGetGain(int emitter) {
    const AudioEmitter* e = UsableEmitter(emitter);
    return e ? e->gain : 0.0f;
}

// Negative and NaN pitches are ignored; usable voices get sound pitch times emitter pitch at once.
void Audio_EmitterSetPitch(int emitter, float pitch) {
    AudioEmitter* e = UsableEmitter(emitter);
    if (!e || !(pitch >= 0)) return;
    e->pitch = pitch;
    for (AudioVoice* v : e->voices) {
        if (!VoiceUsable(v)) continue;
        if (const AudioSound* s = Audio_GetSound(v->sound)) alSourcef(SourceOf(v), AL_PITCH, s->pitch * pitch);
    }
}

float Audio_EmitterGetPitch(int emitter) {
    const AudioEmitter* e = UsableEmitter(emitter);
    return e ? e->pitch : 1.0f;
}

uint32_t Audio_EmitterGetListenerMask(int emitter) {
    const AudioEmitter* e = UsableEmitter(emitter);
    return e ? e->listenerMask : 1u;
}

void Audio_EmitterSetListenerMask(int emitter, uint32_t mask) {
    if (AudioEmitter* e = UsableEmitter(emitter)) e->listenerMask = mask;
}

int Audio_EmitterTableSize() { return static_cast<int>(g_audio.emitters.size()); }

// ---- Falloff ----

void Audio_SetFalloffModel(int model) {
    if (g_OptNoAudio) return;
    g_audio.falloffModel = model;
    if (model >= 0 && model <= 6) {
        alDistanceModel(model == 0 ? AL_NONE : AL_INVERSE_DISTANCE + (model - 1));
    } else {
        dbg_csol->Output("Attempting to set audio falloff to unknown model\n");
    }
}

// Translated the same way as when set; an unknown stored model is logged and gives -1.
int Audio_GetFalloffModel() {
    const int m = g_audio.falloffModel;
    if (m == 0) return AL_NONE;
    if (m >= 1 && m <= 6) return AL_INVERSE_DISTANCE + (m - 1);
    dbg_csol->Output("Audio falloff is an unknown model\n");
    return -1;
}

// ---- Positional plays ----

namespace {

// The sound to play, or null with the result already in *result.
AudioSound* PlayableSound(int soundId, int* result) {
    // result is 0 for an unknown id and also for an unloaded group, where Audio_PlaySound gives -1
    // instead.
    AudioSound* sound = Audio_GetSound(soundId);
    *result = 0;
    if (!sound) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        return nullptr;
    }
    return Audio_SoundGroupLoaded(sound) ? sound : nullptr;
}

// The shared start of a positional or queued play: a fresh id, the sound, loop and priority, and
// unit gain and pitch with no fade.
void StartVoiceFields(AudioVoice* v, int soundId, int loop, double priority) {
    AssignVoiceId(v);
    v->sound = soundId;
    v->loop = loop > 0;
    v->priority = static_cast<float>(priority);
    v->gain = 1.0f;
    v->gainStepsLeft = 0;
    v->pitch = 1.0f;
}

}  // namespace

// Plays at a fixed world position. The source is not listener-relative and takes the given falloff
// distances and the current falloff model. The return values are as in Audio_PlaySound, apart from
// unloaded groups.
int Audio_PlaySoundAt(int soundId, float x, float y, float z, float referenceDistance, float maxDistance, float factor,
                      int loop, double priority) {
    if (NoAudio()) return -1;
    int result;
    AudioSound* sound = PlayableSound(soundId, &result);
    if (!sound) return result;
    AudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
    if (!v) return -1;
    StartVoiceFields(v, soundId, loop, priority);
    v->listenerMask = g_audio.listenerMask;
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error prior to playing sample\n");
    const ALuint src = SourceOf(v);
    alSourcei(src, AL_SOURCE_RELATIVE, 0);
    alSourcef(src, AL_GAIN, sound->gain);
    alSourcef(src, AL_PITCH, sound->pitch);
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error setting sample buffer\n");
    alSourcef(src, AL_MAX_DISTANCE, maxDistance);
    alSourcei(src, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error playing sample\n");
    alSourcef(src, AL_REFERENCE_DISTANCE, referenceDistance);
    alSourcef(src, AL_ROLLOFF_FACTOR, factor);
    alSource3f(src, AL_POSITION, x, y, z);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error updating sample position\n");
    const bool started = Audio_StartVoice(sound, v);
    // As for plain plays: a sound whose channel group cannot run would never end.
    if (!started && sound->IsOgg()) return -1;
    if (started) Notify(AudioEvent::Play, *v);
    return v->id;
}

// Plays on an emitter. The voice is linked before it starts, so its source takes the emitter's
// falloff, gain, pitch, position and velocity. TickEmitters then keeps it following the emitter.
// Inactive or out-of-range emitters give -1.
int Audio_PlaySoundOn(int emitterId, int soundId, int loop, double priority) {
    if (NoAudio()) return -1;
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error prior to playing sample 2 %d\n", soundId);
    if (emitterId < 0 || static_cast<size_t>(emitterId) >= g_audio.emitters.size()) return -1;
    AudioEmitter* e = EmitterAt(emitterId);
    if (!e) {
        dbg_csol->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    int result;
    AudioSound* sound = PlayableSound(soundId, &result);
    if (!sound) return result;
    AudioVoice* v = Audio_AllocVoice(soundId, static_cast<float>(priority));
    if (!v) return -1;
    StartVoiceFields(v, soundId, loop, priority);
    e->AddVoice(v);
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error prior to playing sample %d\n", soundId);
    const ALuint src = SourceOf(v);
    alSourcei(src, AL_SOURCE_RELATIVE, 0);
    alSourcef(src, AL_MAX_DISTANCE, e->maxDistance);
    alSourcei(src, AL_DISTANCE_MODEL, Audio_GetFalloffModel());
    alSourcef(src, AL_GAIN, sound->gain * e->gain);
    alSourcef(src, AL_PITCH, e->pitch * sound->pitch);
    alSourcef(src, AL_REFERENCE_DISTANCE, e->referenceDistance);
    alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
    alSource3f(src, AL_POSITION, e->x, e->y, e->z);
    alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
    const bool started = Audio_StartVoice(sound, v);
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("Error playing sample %d\n", soundId);
    if (!started && sound->IsOgg()) return -1;
    if (started) Notify(AudioEvent::Play, *v);
    return v->id;
}

// ---- Audio groups seen from the sound table ----

bool Audio_SoundGroupLoaded(const AudioSound* sound) {
    if (!sound || AudioGroups_IsLoaded(sound->group)) return true;
    dbg_csol->Output("%s: Audio Group %d is not loaded\n", sound->name ? sound->name : "", sound->group);
    return false;
}

// Soft-stops active voices of data-file sounds in the group; the id test leaves out buffer sounds,
// queues and streams.
void Audio_GroupStopAll(int group) {
    if (NoAudio()) return;
    for (AudioVoice* v : g_audio.voices) {
        if (!v->active) continue;
        const AudioSound* s = Audio_GetSound(v->sound);
        if (s && s->group == group && v->sound < kAudioBufferSoundBase) Audio_StopVoice(v, false);
    }
}

// Applies Audio_SoundGain to every data-file sound of the group, with the same time.
void Audio_GroupSetGain(int group, float gain, int timeMs) {
    for (size_t i = 0; i < g_audio.sounds.size(); ++i) {
        const AudioSound* s = g_audio.sounds[i];
        if (s && s->group == group) Audio_SoundGain(static_cast<int>(i), gain, timeMs);
    }
}

// The group is idle when no active voice plays one of its data-file sounds. Fading-out voices
// still count, so an unloading group keeps its image until they end.
bool Audio_GroupIsIdle(int group) {
    for (const AudioVoice* v : g_audio.voices) {
        if (!v->active || v->sound >= kAudioBufferSoundBase) continue;
        const AudioSound* s = Audio_GetSound(v->sound);
        if (s && s->group == group) return false;
    }
    return true;
}

int Audio_SoundCount() { return static_cast<int>(g_audio.sounds.size()); }
AudioSound* Audio_SoundAt(int index) {
    return index >= 0 && index < Audio_SoundCount() ? g_audio.sounds[static_cast<size_t>(index)] : nullptr;
}

// ---- Buffer sounds ----

namespace {

// The first empty slot of the table, else the table grows by `step` and the old length is taken.
size_t TakeSlot(std::vector<AudioSound*>& table, size_t step) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t at = table.size();
    table.resize(at + step, nullptr);
    return at;
}

// The difference is taken in 64 bits, so extreme ids cannot overflow it.
AudioSound* SlotOf(std::vector<AudioSound*>& table, int id, int base) {
    const int64_t i = int64_t{id} - base;
    return i >= 0 && static_cast<uint64_t>(i) < table.size() ? table[static_cast<size_t>(i)] : nullptr;
}

// Format 1 is 8-bit and any other format 16-bit; channel value 1 is the two-channel one.
ALenum PcmFormat(int format, int channels) {
    const bool stereo = channels == 1;
    if (format == 1) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The event holds the queue id, the buffer id (-1 when the piece was not found) and whether the
// queue is shutting down.
void PostPlayback(int queueId, int bufferId, bool shutdown) {
    const char* none = nullptr;
    Async_PostEvent(DS_CreateMapFromPairs(3, "queue_id", double{static_cast<double>(queueId)}, none, "buffer_id",
                                          static_cast<double>(bufferId), none, "queue_shutdown", shutdown ? 1.0 : 0.0,
                                          none),
                    kEventAudioPlayback);
}

// Unqueues the processed buffers of the source, frees their pieces and reports each one.
void UnqueueProcessed(ALuint src, int queueId, bool report, bool shutdown) {
    ALint processed = -1;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(src, 1, &b);
        int bufferId = -1;
        // Pieces are found by buffer name in the buffer-sound table, and each piece found is
        // freed.
        for (size_t k = 0; k < g_audio.bufferSounds.size(); ++k) {
            const AudioSound* piece = g_audio.bufferSounds[k];
            if (piece && piece->alBuffer > 0 && static_cast<ALuint>(piece->alBuffer) == b) {
                bufferId = piece->bufferIndex;
                Audio_FreeBufferSound(kAudioBufferSoundBase + static_cast<int>(k));
                break;
            }
        }
        if (report) PostPlayback(queueId, bufferId, shutdown);
    }
}

}  // namespace

// Offsets and lengths are script integers: sums are taken in 64 bits, negative lengths and offsets
// at or past the data are refused, and the byte count is cut to whole frames so the layer never
// receives a partial frame.
int Audio_CreateBufferSound(int buffer, int format, int rate, int offset, int length, int channels) {
    if (NoAudio()) return -1;
    if (format != 1 && format != 4) {
        Error_Report("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* b = Buffer_Find(buffer);
    if (!b) {
        dbg_csol->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    if (b->usedSize <= 0 || !b->data) {
        dbg_csol->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
        return -1;
    }
    if (rate < 1000) rate = 1000;
    if (rate > 48000) rate = 48000;
    if (channels < 0 || channels > 2) {
        Error_Report("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (offset < 0) offset = 0;
    const int64_t used = b->usedSize;
    // Frame size is the channel count (2 for channel value 1) times the sample bytes (2 for format
    // 4). For 16-bit stereo it is 4, so 10 bytes are cut to 8.
    const int frameBytes = (channels == 1 ? 2 : 1) * (format == 4 ? 2 : 1);
    // A length of 0 means the rest of the buffer after the offset.
    int64_t bytes = length == 0 ? used - offset : length;
    if (length < 0 || offset >= used || int64_t{offset} + bytes > used) bytes = 0;
    bytes -= bytes % frameBytes;
    if (bytes <= 0) {
        dbg_csol->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
        return -1;
    }
    // The buffer-sound table grows 16 slots at a time.
    const size_t slot = TakeSlot(g_audio.bufferSounds, 16);
    ALuint al = 0;
    alGenBuffers(1, &al);
    Audio_CheckError("Audio_CreateBufferSound(1)");
    alBufferData(al, PcmFormat(format, channels), b->data + offset, static_cast<ALsizei>(bytes), rate);
    Audio_CheckError("Audio_CreateBufferSound(2)");
    auto* s = new AudioSound;
    s->alBuffer = static_cast<int>(al);
    s->channels = channels == 1 ? 2 : 1;
    s->sampleRate = rate;
    // Length in seconds: 88,200 bytes of 16-bit stereo at 22,050 Hz gives 88200 / 4 / 22050 = 1.
    s->length = static_cast<float>(static_cast<double>(bytes) / (s->channels * (format == 4 ? 2 : 1)) / rate);
    s->bufferIndex = buffer;
    // The script buffer's user count rises for each sound made from it and falls in
    // Audio_FreeBufferSound.
    ++b->userCount;
    g_audio.bufferSounds[slot] = s;
    return kAudioBufferSoundBase + static_cast<int>(slot);
}

// Voices playing the piece stop at once before its buffer is deleted. It returns 1 when a piece
// was freed, and 0 for ids outside the table or empty slots.
int Audio_FreeBufferSound(int id) {
    AudioSound* s = SlotOf(g_audio.bufferSounds, id, kAudioBufferSoundBase);
    if (!s) return 0;
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id) Audio_StopVoice(v, true);
    if (IBuffer* b = Buffer_Find(s->bufferIndex))
        if (b->userCount > 0) --b->userCount;
    s->Release();
    delete s;
    g_audio.bufferSounds[static_cast<size_t>(id - kAudioBufferSoundBase)] = nullptr;
    return 1;
}

// ---- Play queues ----

int Audio_CreatePlayQueue(int format, int rate, int channels) {
    if (NoAudio()) return -1;
    if (channels < 0 || channels > 2) {
        Error_Report("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (rate < 1000) rate = 1000;
    if (rate > 48000) rate = 48000;
    if (format != 1 && format != 4) {
        Error_Report("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    const size_t slot = TakeSlot(g_audio.queues, 1);
    auto* q = new AudioSound;
    q->isQueue = true;
    q->alBuffer = -1;
    q->channels = 1;
    q->length = 0.0f;
    q->sampleRate = rate;
    q->queueFormat = format;
    q->queueChannels = channels;
    g_audio.queues[slot] = q;
    const int id = kAudioQueueBase + static_cast<int>(slot);
    dbg_csol->Output("create queue %d\n", id);
    return id;
}

// Copies the buffer range into a new buffer sound and appends its buffer to the queue's source.
// The queue's voice is made on first use, with priority 10, head-relative and no distance model.
// It is not started here; playing the queue id starts it. Returns the voice id.
int Audio_QueueSound(int queue, int buffer, int offset, int length) {
    if (NoAudio()) return -1;
    AudioSound* q = SlotOf(g_audio.queues, queue, kAudioQueueBase);
    if (!q) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue);
        return -1;
    }
    const int piece = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset, length, q->queueChannels);
    AudioSound* ps = Audio_GetSound(piece);
    if (!ps) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", piece);
        return -1;
    }
    AudioVoice* v = q->queueVoice && q->queueVoice->sound == queue ? q->queueVoice : nullptr;
    if (!v) {
        v = Audio_AllocVoice(queue, 10.0f);
        if (!v) {
            // Nothing will ever play or free the piece: it goes now.
            Audio_FreeBufferSound(piece);
            dbg_csol->Output("audio_queue_buffer_sound : no voice for queue %d\n", queue);
            return -1;
        }
        StartVoiceFields(v, queue, 0, 10.0);
        v->listenerMask = g_audio.listenerMask;
        const ALuint src = SourceOf(v);
        alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(src, AL_GAIN, q->gain);
        alSourcef(src, AL_PITCH, q->pitch);
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
        q->queueVoice = v;
    }
    if (ps->alBuffer > 0) {
        const ALuint b = static_cast<ALuint>(ps->alBuffer);
        alSourceQueueBuffers(SourceOf(v), 1, &b);
        if (alGetError() != AL_NO_ERROR) dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        alSourcei(SourceOf(v), AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->id;
}

// Unqueues the buffers the source has finished. They are reported only while the voice still plays
// a queue.
void Audio_ProcessQueue(AudioVoice* voice, int id, bool shutdown) {
    if (!voice) return;
    UnqueueProcessed(SourceOf(voice), id, IsQueueId(voice->sound), shutdown);
}

// Returns 1 when a queue was freed and 0 for unknown ids. Its pieces are freed and reported with
// shutdown set before the voice stops.
int Audio_FreePlayQueue(int queue) {
    AudioSound* q = SlotOf(g_audio.queues, queue, kAudioQueueBase);
    if (!q) return 0;
    AudioVoice* v = q->queueVoice && q->queueVoice->sound == queue ? q->queueVoice : nullptr;
    if (v) {
        const ALuint src = SourceOf(v);
        // Playing then stopping marks every queued buffer as processed.
        alSourcePlay(src);
        alSourceStop(src);
        UnqueueProcessed(src, queue, true, true);
        Audio_StopVoice(v, true);
    }
    q->Release();
    delete q;
    g_audio.queues[static_cast<size_t>(queue - kAudioQueueBase)] = nullptr;
    return 1;
}

// ---- Streams ----

int Audio_CreateStream(const char* fileName) {
    if (NoAudio()) return -1;
    char* path = nullptr;
    if (fileName && *fileName && LoadSave_SaveFileExists(fileName)) {
        char resolved[4096];
        if (LoadSave_ResolveSavePath(resolved, sizeof resolved, fileName)) path = ZKStrDup(resolved);
    }
    if (!path) path = Audio_ResolveGameFile(fileName);
    // Opened here, once, with links followed only while they stay inside the file's folder.
    int file = path ? LoadSave_OpenResolved(path, O_RDONLY | O_NONBLOCK) : -1;
    struct stat st;
    if (file >= 0 && (fstat(file, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(file);
        file = -1;
    }
    if (file < 0) {
        MemoryManager::Free(path);
        dbg_csol->Output("audio_create_stream : could not file file '%s'\n", fileName ? fileName : "");
        return -1;
    }
    const size_t slot = TakeSlot(g_audio.streams, 1);
    auto* s = new AudioSound;
    s->streamed = s->compressed = true;
    s->alBuffer = 0;
    s->channels = 1;
    s->name = path;
    s->filePath = ZKStrDup(path);
    s->streamFile = file;
    g_audio.streams[slot] = s;
    const int id = kAudioStreamBase + static_cast<int>(slot);
    dbg_csol->Output("create stream %d\n", id);
    return id;
}

// Stops the stream's voices at once and marks it destroyed, which hides it from Audio_GetSound.
// The memory goes later, in Audio_FreeDestroyedStreams. Ids outside the range, unknown streams and
// streams already destroyed give -1.
int Audio_DestroyStream(int id) {
    if (id < kAudioStreamBase || id >= kAudioVoiceBase) {
        dbg_csol->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    AudioSound* s = SlotOf(g_audio.streams, id, kAudioStreamBase);
    if (!s || s->destroyed) return -1;
    for (AudioVoice* v : g_audio.voices)
        if (v->sound == id) Audio_StopVoice(v, true);
    s->destroyed = true;
    return 1;
}

// Frees destroyed streams that the callback no longer reports as playing; their slots become
// reusable.
void Audio_FreeDestroyedStreams(bool (*stillPlaying)(const AudioSound*)) {
    for (size_t i = g_audio.streams.size(); i-- > 0;) {
        AudioSound* s = g_audio.streams[i];
        if (!s || !s->destroyed || stillPlaying(s)) continue;
        s->Release();
        delete s;
        g_audio.streams[i] = nullptr;
    }
}

// ---- Recording ----

namespace {

AudioRecorder* RecorderAt(int channel) {
    return channel >= 0 && static_cast<size_t>(channel) < g_audio.recorders.size()
               ? g_audio.recorders[static_cast<size_t>(channel)]
               : nullptr;
}

// The device's name, or null when the index names no listed device.
const char* RecorderName(int device) {
    return device >= 0 && static_cast<size_t>(device) < g_audio.recorderNames.size()
               ? g_audio.recorderNames[static_cast<size_t>(device)]
               : nullptr;
}

// Each frame, a device holding more than 0.1 s of samples (over 1,600 at 16 kHz) hands them over.
// They go into a new buffer of 2 bytes per sample, posted with the recording event and the
// recorder's index.
void TickRecorders() {
    for (size_t i = 0; i < g_audio.recorders.size(); ++i) {
        AudioRecorder* r = g_audio.recorders[i];
        if (!r || !r->recording) continue;
        ALint samples = -1;
        alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &samples);
        if (static_cast<double>(samples) / r->sampleRate <= 0.1) continue;
        const int index = Buffer_Create(samples * 2, 3 /* buffer_fast */, 1);
        IBuffer* b = Buffer_Find(index);
        if (!b) continue;
        alcCaptureSamples(r->device, b->data, samples);
        b->usedSize = std::min(samples * 2, b->size);
        const char* none = nullptr;
        Async_PostEventWithBuffer(DS_CreateMapFromPairs(3, "buffer_id", static_cast<double>(index), none, "channel_index",
                                                        static_cast<double>(i), none, "data_len",
                                                        static_cast<double>(samples * 2), none),
                                  index, kEventAudioRecording);
    }
}

}  // namespace

// Rebuilds the name list from the layer's capture device list, a run of NUL-terminated names ended
// by an empty one. Device indices in the other recorder calls refer to this list.
int Audio_GetRecorderCount() {
    for (char* n : g_audio.recorderNames) MemoryManager::Free(n);
    g_audio.recorderNames.clear();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    while (list && *list) {
        g_audio.recorderNames.push_back(ZKStrDup(list));
        list += std::strlen(list) + 1;
    }
    return static_cast<int>(g_audio.recorderNames.size());
}

// A map with the device's name and index and the fixed format: data format 4, 16000 Hz, channels
// 0.
int Audio_GetRecorderInfo(int device) {
    const int count = static_cast<int>(g_audio.recorderNames.size());
    if (device < 0 || device > count) {
        dbg_csol->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    const char* name = RecorderName(device);
    if (!name) {
        dbg_csol->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    const char* none = nullptr;
    return DS_CreateMapFromPairs(5, "name", 0.0, name, "index", static_cast<double>(device), none, "data_format", 4.0,
                                 none, "sample_rate", 16000.0, none, "channels", 0.0, none);
}

// A device already open under that name is restarted unless it is still recording. Otherwise it is
// opened at 16 kHz mono 16-bit with a 32,000-sample buffer and put in the last empty slot or a new
// one. Returns the recorder's slot index.
int Audio_StartRecording(int device) {
    const int count = static_cast<int>(g_audio.recorderNames.size());
    if (device < 0 || device > count) {
        dbg_csol->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const char* name = RecorderName(device);
    if (!name) {
        dbg_csol->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    AudioRecorder* r = nullptr;
    for (AudioRecorder* c : g_audio.recorders)
        if (c && c->deviceName && std::strcmp(c->deviceName, name) == 0) r = c;
    if (r && r->recording) {
        dbg_csol->Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (!r) {
        size_t slot = g_audio.recorders.size();
        for (size_t i = 0; i < g_audio.recorders.size(); ++i)
            if (!g_audio.recorders[i]) slot = i;
        ALCdevice_struct* d = alcCaptureOpenDevice(name, 16000, AL_FORMAT_MONO16, 32000);
        Audio_CheckError("alcCaptureOpenDevice");
        if (!d) {
            dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
            return -1;
        }
        r = new AudioRecorder;
        r->device = d;
        r->deviceName = ZKStrDup(name);
        if (slot == g_audio.recorders.size()) g_audio.recorders.push_back(r);
        else g_audio.recorders[slot] = r;
    }
    alcCaptureStart(r->device);
    Audio_CheckError("alcCaptureStart");
    r->recording = true;
    for (size_t i = 0; i < g_audio.recorders.size(); ++i)
        if (g_audio.recorders[i] == r) return static_cast<int>(i);
    dbg_csol->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

// Stops and closes the device and empties its slot; 0 on success, -1 when that channel is not
// recording.
int Audio_StopRecording(int channel) {
    AudioRecorder* r = RecorderAt(channel);
    if (!r || !r->recording) {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", channel);
        return -1;
    }
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    MemoryManager::Free(r->deviceName);
    delete r;
    g_audio.recorders[static_cast<size_t>(channel)] = nullptr;
    return 0;
}

// ---- Sync groups and the debug displays ----

int Audio_CreateSyncGroup(bool looping) {
    if (NoAudio()) return -1;
    const int id = g_ogg.CreateSyncGroup(looping);
    Audio_CheckError("Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int id) {
    if (!NoAudio()) g_ogg.DestroySyncGroup(id);
}

// Only Ogg sounds of loaded groups can join. They are played on no fixed voice channel (-1),
// without looping, from the start, with mask 1, and the player's result is returned.
int Audio_PlayInSyncGroup(int id, int soundId) {
    if (NoAudio()) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOgg()) {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!Audio_SoundGroupLoaded(sound)) return -1;
    if (sound->streamed && !sound->filePath) sound->filePath = Audio_ResolveGameFile(sound->name);
    return g_ogg.PlaySound(-1, sound, false, 0.0f, 1, id);
}

namespace {
OggSyncGroup* SyncGroupOf(int id) { return NoAudio() ? nullptr : g_ogg.SyncGroup(id); }
}  // namespace

void Audio_StartSyncGroup(int id) {
    if (OggSyncGroup* g = SyncGroupOf(id)) g->Start();
}
void Audio_StopSyncGroup(int id) {
    if (OggSyncGroup* g = SyncGroupOf(id)) g->Stop();
}
void Audio_PauseSyncGroup(int id) {
    if (OggSyncGroup* g = SyncGroupOf(id)) g->Pause();
}
void Audio_ResumeSyncGroup(int id) {
    if (OggSyncGroup* g = SyncGroupOf(id)) g->Resume();
}
bool Audio_SyncGroupIsPlaying(int id) {
    OggSyncGroup* g = SyncGroupOf(id);
    return g && g->Playing();
}
float Audio_SyncGroupGetTrackPos(int id) { return NoAudio() ? -1.0f : g_ogg.GetSyncGroupTrackPos(id); }

// Both debug switches replace the whole overlay word, turning its other displays off.
void Audio_SyncGroupDebug(int id) {
    g_ogg.SetDebugSyncGroup(id);
    g_OptDebugOverlayFlags = id == -1 ? 0 : 0x20;
}

void Audio_Debug(bool on) { g_OptDebugOverlayFlags = on ? 0x10 : 0; }

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_AUDIO, Audio_Find), true);
}  // namespace

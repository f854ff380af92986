#pragma once
// The audio system: sounds read from the data file, the pool of layer sources and the voices that
// play sounds on them. One voice is one playing instance of a sound on one source; voice i always
// uses source i. Everything here runs on the main thread, except the preparation of group sounds.
#include <cstddef>
#include <cstdint>
#include <vector>

class SoundHardware;
struct DataView;
struct AudioEmitter;

// Id ranges: sounds from 0, buffer sounds, play queues, streams, then voices.
constexpr int kAudioBufferSoundBase = 100000;
constexpr int kAudioQueueBase = 200000;
constexpr int kAudioStreamBase = 300000;
constexpr int kAudioVoiceBase = 400000;
constexpr int kAudioFirstVoiceId = 400001;
constexpr int kAudioMaxSources = 1024;

struct AudioSound {
    char* name = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr;  // AUDO entry: 32-bit size, then the bytes
    int bufferIndex = 0;
    int audioFileIndex = 0;
    int alBuffer = -1;
    float gainStep = 0.0f;
    int gainStepsLeft = 0;
    bool streamed = false;
    bool compressed = false;
    bool decodeOnLoad = false;
    bool destroyed = false;
    const uint8_t* compressedData = nullptr;
    int compressedSize = 0;
    char* filePath = nullptr;
    // A created stream's file, opened once when the stream is made, beneath the folder it lies in:
    // every play reads this file, so swapping the name for a link afterwards changes nothing. -1 else.
    int streamFile = -1;
    float length = -1.0f;
    int sampleRate = 0;
    int channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0.0f;
    int group = 0;
    int queueFormat = 0;
    int queueChannels = 0;
    struct AudioVoice* queueVoice = nullptr;
    bool isQueue = false;

    bool IsOgg() const { return streamed || compressed; }
    void Release();
    void DeleteBuffer();
    // Size of the sound's data entry (0 without one).
    uint32_t DataSize() const;
    const uint8_t* DataBytes() const { return data ? data + 4 : nullptr; }
};

struct AudioVoice {
    bool loop = false;
    bool active = false;
    int stopCountdown = 0;
    bool isOgg = false;
    bool stopped = false;
    int sourceIndex = -1;
    int id = 0;
    int sound = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int gainStepsLeft = 0;
    int syncGroup = -1;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
};

// The listener whose position, velocity and orientation go to the layer every tick.
struct AudioListener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float lookX = 0, lookY = 0, lookZ = 1;
    float upX = 0, upY = 1, upZ = 0;
    float gain = 1.0f;  // the master gain

    // Sends position, velocity and orientation to the layer (when a context is current).
    void Apply() const;
};

// A movable point that voices play on. Emitters are never freed while the game runs: freeing one
// only marks it inactive, and the next create reuses it.
struct AudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<AudioVoice*> voices;

    void AddVoice(AudioVoice* voice);
    void RemoveVoice(AudioVoice* voice);
    void Reset();
};

// Start-up, loading and shut-down.
void Audio_Init(SoundHardware* hardware);
void Audio_CreateSources(int n);
bool Audio_Load(const DataView& block, size_t offset, size_t length);   // SOND
bool Audio_WAVs(const DataView& block, size_t offset, size_t length);   // AUDO of the data file (group 0)
void Audio_PrepareGroups();
void Audio_PrepareSound(AudioSound* sound, int group);
void Audio_Shutdown();
void Audio_SetChannelCount(int n);
void Audio_CheckError(const char* text);
const char* Audio_GetOutputDeviceName();
int Audio_IsNewSystem();
// True when the audio system is in use (new-audio option on and audio not switched off).
bool Audio_InUse();
// The microsecond audio time of the first tick (0 before it).
long long Audio_StartTime();

// Lookups.
AudioSound* Audio_GetSound(int id);
AudioVoice* Audio_FindVoice(int id);
AudioVoice* Audio_FindQueueVoice(int queueId);
bool Audio_VoiceIsPlaying(const AudioVoice* voice);
bool Audio_VoiceIsPaused(const AudioVoice* voice);
bool Audio_Exists(int id);
int Audio_GetType(int id);
const char* Audio_GetName(int id);
int Audio_Find(const char* name);
int Audio_GetNameCount();
const char* Audio_GetNameByIndex(int index);

// Voices.
AudioVoice* Audio_AllocVoice(int soundId, float priority);
bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice);
void Audio_StopVoice(AudioVoice* voice, bool immediate);
void Audio_ResetVoice(AudioVoice* voice);
void Audio_PauseVoice(AudioVoice* voice);
void Audio_ResumeVoice(AudioVoice* voice);
void Audio_UpdateSoundGains(int soundId);
void Audio_UpdateVoiceGain(AudioVoice* voice);
void Audio_VoiceGain(AudioVoice* voice, float gain, int timeMs);

// Script-level operations.
int Audio_PlaySound(int soundId, double priority, int loop);
void Audio_StopSound(int id);
void Audio_StopAll(bool immediate);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int id);
bool Audio_IsPaused(int id);
void Audio_SoundGain(int id, float gain, int timeMs);
float Audio_SoundGetGain(int id);
void Audio_SoundPitch(int id, float pitch);
float Audio_SoundGetPitch(int id);
float Audio_SoundLength(int id);
void Audio_SetTrackPos(int id, float seconds);
float Audio_GetTrackPos(int id);
uint32_t Audio_SoundGetListenerMask(int id);
void Audio_SoundSetListenerMask(int id, uint32_t mask);

// Once per frame before the step.
void Audio_Tick();

// Listener (only index 0 exists), master gain and listener masks.
void Audio_ListenerSetPosition(int listener, float x, float y, float z);
void Audio_ListenerSetVelocity(int listener, float x, float y, float z);
void Audio_ListenerSetOrientation(int listener, float lx, float ly, float lz, float ux, float uy, float uz);
int Audio_ListenerGetData(int listener);   // a new ds_map, or -1
void Audio_SetMasterGain(int listener, float gain);
float Audio_GetMasterGain(int listener);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
int Audio_GetListenerInfo(int index);      // a new ds_map, or -1
int Audio_GetListenerCount();

// Emitters (the id is the table index).
int Audio_EmitterCreate();
void Audio_EmitterFree(int emitter);
bool Audio_EmitterExists(int emitter);
void Audio_EmitterSetPosition(int emitter, float x, float y, float z);
void Audio_EmitterSetVelocity(int emitter, float x, float y, float z);
void Audio_EmitterGetPosition(int emitter, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int emitter, float* x, float* y, float* z);
void Audio_EmitterSetFalloff(int emitter, float referenceDistance, float maxDistance, float factor);
void Audio_EmitterSetGain(int emitter, float gain);
float Audio_EmitterGetGain(int emitter);
void Audio_EmitterSetPitch(int emitter, float pitch);
float Audio_EmitterGetPitch(int emitter);
uint32_t Audio_EmitterGetListenerMask(int emitter);
void Audio_EmitterSetListenerMask(int emitter, uint32_t mask);
int Audio_EmitterTableSize();

// Falloff model (0..6; anything else is kept and reported as unknown).
void Audio_SetFalloffModel(int model);
int Audio_GetFalloffModel();

// Positional plays.
int Audio_PlaySoundAt(int sound, float x, float y, float z, float referenceDistance, float maxDistance, float factor,
                      int loop, double priority);
int Audio_PlaySoundOn(int emitter, int sound, int loop, double priority);

// Buffer sounds, play queues, streams and recording.
int Audio_CreateBufferSound(int buffer, int format, int rate, int offset, int length, int channels);
int Audio_FreeBufferSound(int id);
int Audio_CreatePlayQueue(int format, int rate, int channels);
int Audio_QueueSound(int queue, int buffer, int offset, int length);
int Audio_FreePlayQueue(int queue);
void Audio_ProcessQueue(AudioVoice* voice, int id, bool shutdown);
int Audio_CreateStream(const char* fileName);
int Audio_DestroyStream(int id);
// Frees the streams marked destroyed that no channel plays any more (the Ogg player's tick).
void Audio_FreeDestroyedStreams(bool (*stillPlaying)(const AudioSound*));
int Audio_GetRecorderCount();
int Audio_GetRecorderInfo(int device);
int Audio_StartRecording(int device);
int Audio_StopRecording(int channel);

// Audio groups as seen by the plays: true when the sound's group is loaded.
bool Audio_SoundGroupLoaded(const AudioSound* sound);
void Audio_GroupStopAll(int group);
void Audio_GroupSetGain(int group, float gain, int timeMs);
bool Audio_GroupIsIdle(int group);
// Points the sounds of the group at their entries of an AUDO payload (offsets relative to the view).
bool Audio_WAVsForGroup(const DataView& block, size_t offset, size_t length, int group);
int Audio_SoundCount();
AudioSound* Audio_SoundAt(int index);

// Sync groups and the debug displays.
int Audio_CreateSyncGroup(bool looping);
void Audio_DestroySyncGroup(int id);
int Audio_PlayInSyncGroup(int id, int sound);
void Audio_StartSyncGroup(int id);
void Audio_StopSyncGroup(int id);
void Audio_PauseSyncGroup(int id);
void Audio_ResumeSyncGroup(int id);
bool Audio_SyncGroupIsPlaying(int id);
float Audio_SyncGroupGetTrackPos(int id);
void Audio_SyncGroupDebug(int id);
void Audio_Debug(bool on);

// State shared with the Ogg player and the tests.
int Audio_VoiceCount();
AudioVoice* Audio_VoiceAt(int index);
int Audio_SourceCount();
uint32_t Audio_SourceName(int index);
AudioListener* Audio_Listener();

// Watches plays, stops and voice ends (tests).
enum class AudioEvent { Play, Stop, VoiceEnd };
using AudioObserver = void (*)(AudioEvent event, const AudioVoice& voice, void* data);
void Audio_SetObserver(AudioObserver observer, void* data);
// Sets the next voice id (tests of the counter's wrap).
void Audio_SetNextVoiceId(int id);

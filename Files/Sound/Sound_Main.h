#pragma once
// The older sound system: the sound list read from the SOND and AUDO chunks (or added at run time),
// the sound slots and the hardware sounds that play them through four sources each, and the music
// routed by file name to the MP3 player. Also the sound hardware that opens and closes the audio
// layer for both audio systems, and the per-frame audio call.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Sound/Audio_Main.h"

struct DataView;
class CStream;

// A sound of the older system.
class CSound {
public:
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Clear();
    // From the SOND entry at `entry`: false (and cleared) when any field or text leaves the block.
    bool InitFromEntry(const DataView& block, size_t entry);
    // Reads the file through the save area or the game folder; false when neither has it.
    bool LoadFromFile(const char* file, int kind, bool preload);
    void PrepareIfPreload();
    // The slot, made on first use.
    int GetSoundId();
    // Makes the slot and hardware sound.
    void Prepare();

    int32_t kind = -1;
    std::string extension;       // with its dot
    std::string fileName;        // without folders
    CStream* data = nullptr;     // file image of a sound added at run time
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t slot = -1;
    const uint8_t* wave = nullptr;  // file image in the game data (not owned), checked to fit
    uint32_t waveSize = 0;
    int32_t audioIndex = 0;
};

// Sound list.
void Sound_ClearAll();
bool Sound_Exists(int index);
const char* Sound_GetName(int index);         // "<undefined>" when the index names no sound
int Sound_Find(const char* name);             // lowest index with exactly the name, else -1
CSound* Sound_Data(int index);
int Sound_Add(const char* file, int kind, bool preload);  // new index, -1 when the load fails
bool Sound_Replace(int index, const char* file, int kind, bool preload);
bool Sound_Delete(int index);
int Sound_GetCount();
// At runner shut-down: deletes every record.
void Sound_FreeAll();

// Chunk loaders (block, payload offset, payload length); the legacy pair runs without the new-audio
// option, the audio pair with it. The legacy readers answer false for a damaged chunk.
bool Sound_Init(const DataView& block, size_t offset, size_t length);       // SOND, legacy
bool Wave_Init(const DataView& block, size_t offset, size_t length);        // AUDO, legacy
bool AudioGroup_Load(const DataView& block, size_t offset, size_t length);  // AGRP

// What plays a sound: a buffer and four sources taking turns.
struct HardwareSound {
    uint32_t buffer = 0;
    uint32_t sources[4] = {};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t stepsLeft = 0;
};

// The audio layer's owner for the older sound system; every operation does nothing under -noaudio.
class SoundHardware {
public:
    // Starts the music player and the audio layer (output device and current context). Answers 0.
    int Init();
    // Shuts the audio system and the layer down again when Init ran.
    void Quit();
    // Once per frame: reports a pending layer error and moves the running fades on by one step.
    void Tick();

    HardwareSound* Load(const void* data, size_t size);
    void Play(HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);
    void PlayMP3(const char* file, bool loop);
    void PlayMIDI(const char* file, bool loop);
    void StopMusic();
    bool PlayingMP3();
    // The target is the music when `music`, else the hardware sound (none: nothing).
    void SetVolume(bool music, HardwareSound* sound, float volume, int timeMs);
    void SetMasterVolume(float volume);

    float masterVolume = 1.0f;
    bool initialised = false;
};

// The music player's state as the sound hardware keeps it.
struct SoundMusicState {
    std::string file;  // the file last asked to play, "" after a stop
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t stepsLeft = 0;
};
const SoundMusicState& Sound_Music();

// Sound slots.
int Sound_AllocSlot(int kind);
int Sound_CreateFromWave(const uint8_t* wave, size_t size, int kind);
int Sound_CreateFromStream(CStream* stream, int kind);
int Sound_SlotCount();
HardwareSound* Sound_SlotHardware(int slot);
void Sound_Play(const char* file, int slot, bool loop);
void Sound_Stop(const char* file, int slot);
bool Sound_IsPlaying(const char* file, int slot);
void Sound_StopAll();
void Sound_SetVolume(int slot, double volume, int timeMs);
void Sound_SetMasterVolume(double volume);

// For the sound_* built-ins: true when the older system answers them (sound on and, when
// `newAudioCounts`, the new-audio option clear).
bool Sound_LegacyActive(bool newAudioCounts);
// The record of an existing sound with its slot made, or none after "Sound does not exist.".
CSound* Sound_Checked(int index);
// Plays the record's sound at its volume.
void Sound_PlayRecord(CSound* sound, bool loop);

// Receives the options ini at start-up; nothing in it concerns this system.
void SoundHardware_ReadIniOptions(void* ini);

// Makes the sound hardware, opens the audio layer and starts the audio system.
void Sound_InitHardware();
bool Sound_Prepare();
// Once per frame before the step (not under -noaudio): the hardware's tick, then the audio system's;
// on the stepped device it then mixes the frame's share of samples.
void Sound_Tick();
// After the main loop: shuts the hardware down and releases it.
void Sound_ShutdownHardware();
// Writes a pending layer error to the debug console: "AL Error : %08x(%d)\n".
void SoundHardware_CheckError();
// The sound hardware, or none before Sound_InitHardware and after Sound_ShutdownHardware.
SoundHardware* Sound_Hardware();

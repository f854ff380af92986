#pragma once
// Sounds and audio assets from the data file, and the sound hardware that opens the audio layer for
// both audio systems. The registries do not exist yet, so the loaders accept their chunks and keep
// nothing.
#include <cstddef>

struct DataView;

class CSound;

// Empties the legacy sound registry.
void Sound_ClearAll();

// Lookups of the two sound registries. First forms: no sound or audio asset is kept yet, so no
// index names one.
bool Sound_Exists(int index);                 // false
const char* Sound_GetName(int index);         // "<undefined>"
int Sound_Find(const char* name);             // -1
CSound* Sound_Data(int index);                // null
bool Audio_Exists(int id);                    // false
const char* Audio_GetName(int index);         // "<undefined>"
int Audio_Find(const char* name);             // -1

// Chunk loaders (block, payload offset, payload length); the legacy pair runs without the new-audio
// option, the audio pair with it.
bool Sound_Init(const DataView& block, size_t offset, size_t length);       // SOND, legacy
bool Wave_Init(const DataView& block, size_t offset, size_t length);        // AUDO, legacy
bool Audio_Load(const DataView& block, size_t offset, size_t length);       // SOND
bool AudioGroup_Load(const DataView& block, size_t offset, size_t length);  // AGRP
bool Audio_WAVs(const DataView& block, size_t offset, size_t length);       // AUDO

// The audio layer's owner for the older sound system; every operation does nothing under -noaudio.
class SoundHardware {
public:
    // Starts the music player and the audio layer (output device and current context). Answers 0.
    int Init();
    // Shuts the audio system and the layer down again when Init ran.
    void Quit();
    // Once per frame: reports a pending layer error.
    void Tick();

    float masterVolume = 1.0f;
    bool initialised = false;
};

// Makes the sound hardware, opens the audio layer and starts the audio system.
void Sound_InitHardware();
bool Sound_Prepare();
void Audio_PrepareGroups();
// Once per frame before the step (not under -noaudio): the hardware's tick, then the audio system's;
// on the stepped device it then mixes the frame's share of samples.
void Sound_Tick();
// After the main loop: shuts the hardware down and releases it.
void Sound_ShutdownHardware();
// Writes a pending layer error to the debug console: "AL Error : %08x(%d)\n".
void SoundHardware_CheckError();
// The sound hardware, or none before Sound_InitHardware and after Sound_ShutdownHardware.
SoundHardware* Sound_Hardware();

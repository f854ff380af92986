#pragma once
// Sounds and audio assets from the data file, and the sound hardware that opens the audio layer for
// both audio systems. The registries do not exist yet, so the loaders accept their chunks and keep
// nothing.
#include <cstddef>

#include "Sound/Audio_Main.h"

struct DataView;

class CSound;

// Empties the legacy sound registry.
void Sound_ClearAll();

// Lookups of the legacy sound registry (first forms: it keeps no sound yet, so no index names one).
// The audio assets' lookups (Audio_Exists, Audio_GetName, Audio_Find) are the audio system's.
bool Sound_Exists(int index);                 // false
const char* Sound_GetName(int index);         // "<undefined>"
int Sound_Find(const char* name);             // -1
CSound* Sound_Data(int index);                // null

// Chunk loaders (block, payload offset, payload length); the legacy pair runs without the new-audio
// option, the audio pair with it.
bool Sound_Init(const DataView& block, size_t offset, size_t length);       // SOND, legacy
bool Wave_Init(const DataView& block, size_t offset, size_t length);        // AUDO, legacy
bool AudioGroup_Load(const DataView& block, size_t offset, size_t length);  // AGRP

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
// Once per frame before the step (not under -noaudio): the hardware's tick, then the audio system's;
// on the stepped device it then mixes the frame's share of samples.
void Sound_Tick();
// After the main loop: shuts the hardware down and releases it.
void Sound_ShutdownHardware();
// Writes a pending layer error to the debug console: "AL Error : %08x(%d)\n".
void SoundHardware_CheckError();
// The sound hardware, or none before Sound_InitHardware and after Sound_ShutdownHardware.
SoundHardware* Sound_Hardware();

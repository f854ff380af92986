#pragma once
// Sounds and audio assets from the data file. This is the first form: the registries do not exist
// yet, so the loaders accept their chunks and keep nothing.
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

// Start-up and shut-down of the audio system. First forms: there is no audio system yet, so the
// hardware starts and stops as nothing and preparing succeeds.
void Sound_InitHardware();
bool Sound_Prepare();
void Audio_PrepareGroups();
void SoundHardware_Quit();

#include "Sound/Sound_Main.h"

void Sound_ClearAll() {}

bool Sound_Init(const DataView&, size_t, size_t) { return true; }
bool Wave_Init(const DataView&, size_t, size_t) { return true; }
bool Audio_Load(const DataView&, size_t, size_t) { return true; }
bool AudioGroup_Load(const DataView&, size_t, size_t) { return true; }
bool Audio_WAVs(const DataView&, size_t, size_t) { return true; }

void Sound_InitHardware() {}
bool Sound_Prepare() { return true; }
void Audio_PrepareGroups() {}
void SoundHardware_Quit() {}

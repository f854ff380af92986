#include "Sound/Sound_Main.h"

void Sound_ClearAll() {}

bool Sound_Exists(int) { return false; }
const char* Sound_GetName(int) { return "<undefined>"; }
int Sound_Find(const char*) { return -1; }
CSound* Sound_Data(int) { return nullptr; }
bool Audio_Exists(int) { return false; }
const char* Audio_GetName(int) { return "<undefined>"; }
int Audio_Find(const char*) { return -1; }

bool Sound_Init(const DataView&, size_t, size_t) { return true; }
bool Wave_Init(const DataView&, size_t, size_t) { return true; }
bool Audio_Load(const DataView&, size_t, size_t) { return true; }
bool AudioGroup_Load(const DataView&, size_t, size_t) { return true; }
bool Audio_WAVs(const DataView&, size_t, size_t) { return true; }

void Sound_InitHardware() {}
bool Sound_Prepare() { return true; }
void Audio_PrepareGroups() {}
void SoundHardware_Quit() {}

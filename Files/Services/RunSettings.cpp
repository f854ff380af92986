#include "Services/RunSettings.h"

// The settings themselves; the general chunk's reader (Runner/Runner_General.cpp) fills them at load.
GeneralInfo g_General;
uint8_t* g_pGameFile = nullptr;
size_t g_GameFileSize = 0;

const char* General_Caption() { return g_General.caption ? g_General.caption : kDefaultCaption; }

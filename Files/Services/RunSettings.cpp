#include "Services/RunSettings.h"

// The settings themselves; the general chunk's reader (Runner/Runner_General.cpp) fills them at load.
GeneralInfo g_General;

const char* General_Caption() { return g_General.caption ? g_General.caption : kDefaultCaption; }

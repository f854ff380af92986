#include "Script/Script_Options.h"

bool g_OptionAbortOnError = false;

void Option_Init() { g_OptionAbortOnError = false; }

#include "Script/Script_Options.h"

bool g_OptionAbortOnError = false;

namespace {
bool g_newAudio = false;
}

void Option_Init() {
    g_OptionAbortOnError = false;
    g_newAudio = false;
}

bool Option_Load(const DataView&, size_t, size_t) { return true; }

bool Language_Load(const DataView&, size_t, size_t) { return true; }

bool Option_UseNewAudio() { return g_newAudio; }

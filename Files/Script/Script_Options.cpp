#include "Script/Script_Options.h"

#include <cstdint>

#include "Code/Code_DataView.h"

bool g_OptionAbortOnError = false;

namespace {
bool g_newAudio = false;
}

void Option_Init() {
    g_OptionAbortOnError = false;
    g_newAudio = false;
}

// Only the new-audio flag is read yet. The newer chunk form starts with 0x80000000 and a version
// word, then 64-bit option flags whose bit 2 asks for it; the older form has it as its third word.
// Both put the word at payload offset 8.
bool Option_Load(const DataView& block, size_t offset, size_t length) {
    uint32_t first = 0, flags = 0;
    if (length < 12 || !block.U32(offset, &first) || !block.U32(offset + 8, &flags)) return true;
    g_newAudio = first == 0x80000000u ? (flags & 4u) != 0 : flags != 0;
    return true;
}

bool Language_Load(const DataView&, size_t, size_t) { return true; }

bool Option_UseNewAudio() { return g_newAudio; }

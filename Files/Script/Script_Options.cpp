#include "Script/Script_Options.h"

#include <cstdint>

#include "Code/Code_DataView.h"
#include "Graphics_API/Graphics_Options.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Collision.h"
#include "Runner/Runner_General.h"
#include "Runner/Runner_Options.h"

bool g_OptionAbortOnError = false;
GameOptions g_GameOptions;
LanguageTable g_Languages;

namespace {
bool g_newAudio = false;
}

void Option_Init() {
    g_OptionAbortOnError = false;
    g_newAudio = false;
    Collision_SetOptions(0, false);
    g_GameOptions = GameOptions{};
    g_GameOptions.showErrorDialogs = !g_OptNoErrors;
    g_GROptions.showCursorOption = true;
    g_GROptions.fullscreenKeyOption = true;
}

// Only the new-audio and collision flags are read yet. The newer chunk form starts with 0x80000000
// and a version word, then 64-bit option flags: bit 2 asks for new audio, 0x4000000 for the
// collision tree and 0x8000000 for its rounding. The older form has the new-audio switch as its
// third word and no collision flags. Both put the word at payload offset 8.
bool Option_Load(const DataView& block, size_t offset, size_t length) {
    uint32_t first = 0, flags = 0;
    if (length < 12 || !block.U32(offset, &first) || !block.U32(offset + 8, &flags)) return true;
    const bool newer = first == 0x80000000u;
    g_newAudio = newer ? (flags & 4u) != 0 : flags != 0;
    Collision_SetOptions(newer ? flags : 0u, g_General.layerMode);
    return true;
}

bool Option_UseNewAudio() { return g_newAudio; }

void Language_Free() {
    for (int32_t l = 0; l < g_Languages.languageCount; ++l) MM_Free(g_Languages.languages[l].texts);
    MM_Free(g_Languages.languages);
    MM_Free(g_Languages.entryNames);
    g_Languages = LanguageTable{};
}

bool Language_Load(const DataView& block, size_t offset, size_t length) {
    Language_Free();
    DataCursor c(block, offset, offset + length);
    c.U32();
    const int32_t languages = c.S32();
    const int32_t entries = c.S32();
    if (!c.ok) return false;
    if (languages <= 0 || entries <= 0) return true;
    // Every language takes 8 + 4E bytes after the 4E of the entry names; sized in 64 bits.
    const uint64_t need = 4ull * static_cast<uint64_t>(entries) +
                          static_cast<uint64_t>(languages) * (8ull + 4ull * static_cast<uint64_t>(entries));
    if (need > c.Left()) return false;
    const size_t e = static_cast<size_t>(entries);
    g_Languages.entryNames = static_cast<const char**>(MM_Alloc(sizeof(const char*) * e));
    g_Languages.entryCount = entries;
    for (size_t i = 0; i < e; ++i) g_Languages.entryNames[i] = c.String();
    g_Languages.languages = static_cast<Language*>(MM_Alloc(sizeof(Language) * static_cast<size_t>(languages)));
    g_Languages.languageCount = languages;
    for (int32_t l = 0; l < languages; ++l) {
        Language& lang = g_Languages.languages[l];
        lang.name = c.String();
        lang.region = c.String();
        lang.texts = static_cast<const char**>(MM_Alloc(sizeof(const char*) * e));
        for (size_t i = 0; i < e; ++i) lang.texts[i] = c.String();
    }
    if (!c.ok) return false;
    g_Languages.current = 0;
    return true;
}

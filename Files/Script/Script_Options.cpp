#include "Script/Script_Options.h"

#include <cstdint>
#include <cstring>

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

struct OptionConstantList {
    const char** names = nullptr;
    const char** values = nullptr;
    int32_t count = 0;
};
OptionConstantList g_optionConstants;

// Reads the constant list: count at `word`, then name and value references in pairs. The two names
// the options act on at once are left out of the list.
bool ReadOptionConstants(const DataView& block, size_t offset, size_t length, size_t word) {
    DataCursor c(block, offset + 4 * word, offset + length);
    const uint32_t count = c.U32();
    if (!c.ok) return true;
    if (count > c.Left() / 8) return false;
    g_optionConstants.names = static_cast<const char**>(MM_Alloc(sizeof(const char*) * (count + 1)));
    g_optionConstants.values = static_cast<const char**>(MM_Alloc(sizeof(const char*) * (count + 1)));
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = c.String();
        const char* value = c.String();
        if (!c.ok) return false;
        if (name != nullptr && (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0))
            continue;
        g_optionConstants.names[g_optionConstants.count] = name;
        g_optionConstants.values[g_optionConstants.count] = value;
        ++g_optionConstants.count;
    }
    return true;
}
}  // namespace

void Option_FreeConstants() {
    MM_Free(g_optionConstants.names);
    MM_Free(g_optionConstants.values);
    g_optionConstants = OptionConstantList{};
}

int32_t Option_GetConstantCount() { return g_optionConstants.count; }
const char* Option_GetConstantName(int32_t index) {
    return index >= 0 && index < g_optionConstants.count ? g_optionConstants.names[index] : nullptr;
}
const char* Option_GetConstantValue(int32_t index) {
    return index >= 0 && index < g_optionConstants.count ? g_optionConstants.values[index] : nullptr;
}

void Option_Init() {
    g_OptionAbortOnError = false;
    g_newAudio = false;
    Option_FreeConstants();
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
    // The constant count is word 15 of the newer form and word 35 of the older.
    return ReadOptionConstants(block, offset, length, newer ? 15 : 35);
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

#include "Script/Script_Options.h"

#include "Code/Code_DataView.h"
#include "Graphics_API/Graphics_Options.h"
#include "Platform/MemoryManager.h"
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
    g_GameOptions = GameOptions{};
    g_GameOptions.showErrorDialogs = !g_OptNoErrors;
    g_GROptions.showCursorOption = true;
    g_GROptions.fullscreenKeyOption = true;
}

bool Option_Load(const DataView&, size_t, size_t) { return true; }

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

/*
 * Reads the options chunk into g_GameOptions and a few graphics, window and collision settings,
 * keeps the option constants it lists, and reads the language table. Option_Init must run before
 * Option_Load, because a short chunk leaves in place whatever Option_Init set. Both chunk forms
 * end the same way: a flag word goes through Apply, which spreads its bits over the settings, and
 * then LoadConstants reads the name and value pairs at the cursor. The language table stores
 * pointers that c.String returns for its names and texts instead of copying them.
 */
#include "Script/Script_Options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Graphics_API/Graphics_Options.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Collision.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"

GameOptions g_GameOptions;
LanguageTable g_Languages;

namespace {
bool g_newAudio = false;
// The kept constants grow one slot at a time; g_constantCount is the number of valid slots in both
// arrays.
char** g_constantNames = nullptr;
char** g_constantValues = nullptr;
int g_constantCount = 0;

// New-form flag bits and their defaults.
enum : uint64_t {
    OPT_FULLSCREEN = 0x1,
    OPT_NEW_AUDIO = 0x4,
    OPT_CURSOR = 0x10,
    OPT_CHANGE_DISPLAY = 0x80,
    OPT_FULLSCREEN_KEY = 0x200,
    OPT_FREEZE = 0x8000,
    OPT_ABORT_ON_ERROR = 0x200000,
    OPT_COLLISION_BITS = 0x4000000 | 0x8000000,
    OPT_DEFAULTS = 0x10 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000,
};

// Old-form word of each new-form bit (-1: no word).
constexpr int kOldWord[32] = {0,  1,  2,  3,  4,  6,  7,  9,  13, 15, 16, 17, 18, 19, 20, 22,
                              23, 27, 29, -1, 31, 32, 33, 34, -1, -1, -1, -1, -1, -1, -1, -1};

// Each call overwrites every setting it touches from the given flags. Full screen also needs
// -inawindow to be absent. Collision takes the whole flag word along with the layer mode.
void Apply(uint64_t flags) {
    g_GameOptions.flags = flags;
    // g_OptInAWindow overrides the full-screen bit, so the window stays windowed with -inawindow.
    g_GameOptions.fullscreen = (flags & OPT_FULLSCREEN) != 0 && !g_OptInAWindow;
    g_newAudio = (flags & OPT_NEW_AUDIO) != 0;
    g_GROptions.showCursorOption = (flags & OPT_CURSOR) != 0;
    g_GameOptions.changeDisplayMode = (flags & OPT_CHANGE_DISPLAY) != 0;
    g_GROptions.fullscreenKeyOption = (flags & OPT_FULLSCREEN_KEY) != 0;
    g_GameOptions.freezeOnLostFocus = (flags & OPT_FREEZE) != 0;
    g_OptionAbortOnError = (flags & OPT_ABORT_ON_ERROR) != 0;
    Collision_SetOptions(flags, g_General.layerMode);
}

// The constants of the chunk: the two that act at once are applied, the others kept as copies.
bool LoadConstants(DataCursor& c) {
    const int32_t count = c.S32();
    // Every pair takes 8 bytes: a count the chunk cannot hold is damage.
    if (!c.ok || count < 0 || static_cast<uint64_t>(count) * 8 > c.Left()) return false;
    // Each pair needs at least 8 bytes, so 10 constants need 80 bytes left; a negative count is
    // refused before this point.
    const char** names = static_cast<const char**>(MM_Alloc(sizeof(char*) * (static_cast<size_t>(count) + 1)));
    const char** values = static_cast<const char**>(MM_Alloc(sizeof(char*) * (static_cast<size_t>(count) + 1)));
    for (int32_t i = 0; i < count; ++i) {
        names[i] = c.String();
        values[i] = c.String();
    }
    // A text reference outside the file clears c.ok. The scratch arrays are then freed and no
    // constant is kept.
    if (!c.ok) {
        MM_Free(names);
        MM_Free(values);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const char* name = names[i] ? names[i] : "";
        const char* value = values[i];
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            // A null value gives a margin of 0.
            g_OptSleepMargin = value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
            continue;
        }
        if (std::strcmp(name, "@@DrawColour") == 0) {
            // Base 0 lets strtoul read hexadecimal with 0x, so "0x10" gives 16.
            uint32_t colour = value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : 0;
            g_GameOptions.startDrawColour = colour;
            GR_Draw_SetColour(colour);
            continue;
        }
        // Unlike the two constants above, the version constants are also kept as ordinary
        // constants.
        if (std::strcmp(name, "VersionMajor") == 0 && value) g_GameOptions.versionMajor = std::atoi(value);
        if (std::strcmp(name, "VersionMinor") == 0 && value) g_GameOptions.versionMinor = std::atoi(value);
        // The arrays are reallocated for each kept constant, one slot larger each time.
        g_constantNames = static_cast<char**>(MM_Realloc(g_constantNames, sizeof(char*) * (g_constantCount + 1)));
        g_constantValues = static_cast<char**>(MM_Realloc(g_constantValues, sizeof(char*) * (g_constantCount + 1)));
        g_constantNames[g_constantCount] = ZKStrDup(name);
        g_constantValues[g_constantCount] = ZKStrDup(value);
        ++g_constantCount;
    }
    MM_Free(names);
    MM_Free(values);
    return true;
}
}  // namespace

void Option_Free() {
    for (int i = 0; i < g_constantCount; ++i) {
        MM_Free(g_constantNames[i]);
        MM_Free(g_constantValues[i]);
    }
    MM_Free(g_constantNames);
    MM_Free(g_constantValues);
    // The pointers are reset so that a later Free or Init does not free them again.
    g_constantNames = g_constantValues = nullptr;
    g_constantCount = 0;
}

int Option_ConstantCount() { return g_constantCount; }
const char* Option_ConstantName(int n) { return n >= 0 && n < g_constantCount ? g_constantNames[n] : nullptr; }
const char* Option_ConstantValue(int n) { return n >= 0 && n < g_constantCount ? g_constantValues[n] : nullptr; }

void Option_Init() {
    Option_Free();
    g_OptionAbortOnError = false;
    g_newAudio = false;
    Collision_SetOptions(0, false);
    // GameOptions returns to its member defaults, and only error dialogs then depend on -noerrors.
    g_GameOptions = GameOptions{};
    g_GameOptions.showErrorDialogs = !g_OptNoErrors;
    g_GROptions.showCursorOption = true;
    g_GROptions.fullscreenKeyOption = true;
    // These flags stand until a chunk's Apply replaces them.
    g_GameOptions.flags = OPT_DEFAULTS;
    GR_Window_SetColour(0xFFFFFF);
}

// A chunk that simply ends early keeps the defaults of what it does not reach and has no constants;
// a constant list that does not fit, or a text outside the file, is damage.
bool Option_Load(const DataView& block, size_t offset, size_t length) {
    // The cursor cannot read past the chunk's end.
    DataCursor c(block, offset, offset + length);
    if (!c.ok) return false;
    // A chunk with fewer than 8 bytes keeps every default and has no constants.
    if (c.Left() < 8) return true;
    const int32_t first = c.S32();
    // A negative first word marks the new form, and the second word is its version.
    if (first < 0) {
        if (c.S32() != 2) return true;   // an unknown version keeps every default
        if (c.Left() < 8) return true;
        // Apply runs before the length check below, so a chunk that stops here still sets its
        // flags.
        Apply(c.U64() & 0xFFFFFFFFu);   // only the low word is used
        int32_t words[11] = {};          // words 4 to 14
        // 44 bytes of words are needed, plus 4 for the constant count; otherwise the window colour
        // and display codes keep their defaults.
        if (c.Left() < sizeof words + 4) return true;
        for (int32_t& w : words) w = c.S32();
        GR_Window_SetColour(static_cast<uint32_t>(words[1]));
        g_GameOptions.colourDepthCode = words[2];
        g_GameOptions.resolutionCode = words[3];
        g_GameOptions.frequencyCode = words[4];
    } else {
        int32_t old[35];
        // After the first word, 140 bytes must remain: 34 more words (136 bytes), with at least 4
        // left for the constant count.
        if (c.Left() < 4 * 35) return true;
        old[0] = first;
        for (int i = 1; i < 35; ++i) old[i] = c.S32();
        // Each flag is a whole word; the two collision flags keep what they were, 0x1000000 and
        // 0x2000000 are cleared.
        uint64_t flags = g_GameOptions.flags & OPT_COLLISION_BITS;
        // A new-form bit is set when its old word is non-zero. For example, bit 5 follows old word
        // 6, while bits 19 and 24 to 31 have no word.
        for (int bit = 0; bit < 32; ++bit) {
            if (kOldWord[bit] >= 0 && old[kOldWord[bit]] != 0) flags |= uint64_t{1} << bit;
        }
        Apply(flags);
        // Old word 8 holds the window colour, and words 10 to 12 hold the display codes.
        GR_Window_SetColour(static_cast<uint32_t>(old[8]));
        g_GameOptions.colourDepthCode = old[10];
        g_GameOptions.resolutionCode = old[11];
        g_GameOptions.frequencyCode = old[12];
    }
    return LoadConstants(c);
}

bool Option_UseNewAudio() { return g_newAudio; }

void Language_Free() {
    // The texts arrays are freed first. The strings are not freed because they are the pointers
    // that c.String returned.
    for (int32_t l = 0; l < g_Languages.languageCount; ++l) MM_Free(g_Languages.languages[l].texts);
    MM_Free(g_Languages.languages);
    MM_Free(g_Languages.entryNames);
    g_Languages = LanguageTable{};
}

bool Language_Load(const DataView& block, size_t offset, size_t length) {
    Language_Free();
    DataCursor c(block, offset, offset + length);
    // The first word is skipped.
    c.U32();
    const int32_t languages = c.S32();
    const int32_t entries = c.S32();
    if (!c.ok) return false;
    // Counts of zero or below leave the empty table that Language_Free set, with current language
    // -1.
    if (languages <= 0 || entries <= 0) return true;
    // Every language takes 8 + 4E bytes after the 4E of the entry names; sized in 64 bits.
    const uint64_t need = 4ull * static_cast<uint64_t>(entries) +
                          static_cast<uint64_t>(languages) * (8ull + 4ull * static_cast<uint64_t>(entries));
    // For example, 2 languages with 3 entries need 12 + 2 * (8 + 12) = 52 bytes.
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
    // The current language becomes 0 only when every text was read.
    g_Languages.current = 0;
    return true;
}

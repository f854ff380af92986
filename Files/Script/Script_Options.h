#pragma once
// Game options of the data file that the runner reads, and the language table. Option_Init sets the
// defaults before the chunks are read, so a data file without an options chunk runs with them.
#include <cstddef>
#include <cstdint>

#include "Services/ErrorReport.h"

struct DataView;

struct GameOptions {
    bool changeDisplayMode = false;  // change the display mode at start, with the three codes
    int32_t colourDepthCode = 0;
    int32_t resolutionCode = 0;
    int32_t frequencyCode = 0;
    bool freezeOnLostFocus = false;  // frames do nothing while the window is not the active one
    bool showErrorDialogs = true;    // off with -noerrors
    bool fullscreen = false;         // start in full screen (never with -inawindow)
    uint64_t flags = 0;              // the option flags as the new form has them
    uint32_t startDrawColour = 0;    // "@@DrawColour": the draw colour a game start may restore
    int32_t versionMajor = 0;        // "VersionMajor" and "VersionMinor" of the option constants
    int32_t versionMinor = 0;
};
extern GameOptions g_GameOptions;

// The game's defaults: cursor shown and Alt+Enter switching full screen (in the graphics options),
// no display-mode change, no freezing, errors not fatal, error dialogs unless -noerrors, the old
// audio system.
void Option_Init();

// Reads the OPTN chunk (block, payload offset, payload length): the new form (first word negative,
// version 2; another version leaves every default) or the old form of 36 words, then the option
// constants. "@@SleepMargin" and "@@DrawColour" act at once and are not kept. A chunk that ends before
// its constant count keeps the defaults of the words it lacks; false when the constant list does not
// fit the chunk or names a text outside the file.
bool Option_Load(const DataView& block, size_t offset, size_t length);

// The kept option constants, in chunk order, for the constant table.
int Option_ConstantCount();
const char* Option_ConstantName(int n);    // null out of range
const char* Option_ConstantValue(int n);   // null out of range or for no text
// Frees the kept constants.
void Option_Free();

// The new-audio option: sounds are audio assets (SOND through Audio_Load, AGRP, AUDO through
// Audio_WAVs) instead of legacy sound records. Off by default.
bool Option_UseNewAudio();

// The language table of the LANG chunk. Texts point into the loaded data file (null for none).
struct Language {
    const char* name;
    const char* region;
    const char** texts;  // one per entry
};
struct LanguageTable {
    int32_t entryCount = 0;
    const char** entryNames = nullptr;
    int32_t languageCount = 0;
    Language* languages = nullptr;
    int32_t current = -1;
};
extern LanguageTable g_Languages;

// Reads the LANG chunk: u32 (not read), L languages, E entries, E entry names, then per language its
// name, region and E texts. L or E of 0 gives an empty table with current language -1, else the
// current language is 0. False when the chunk is damaged.
bool Language_Load(const DataView& block, size_t offset, size_t length);
// Frees the table's arrays.
void Language_Free();

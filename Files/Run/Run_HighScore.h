#pragma once
// The high-score table: ten places of name and value, best first, with the texts and settings of
// its display. It is read from "hiscore.dat" in the save area at start and written back at shut-down
// when a score was added.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RefString;

// Loads "hiscore.dat" from the save area when the high-score built-ins are registered.
void HighScore_LoadAtStart();
// Resets the table's ten entries (as HighScore_Clear).
void HighScore_Reset();
// Every place: value 0 and the empty-place name.
void HighScore_Clear();
// Enters the pair below every place of equal or higher value, moving lower places down; nothing
// when all ten are equal or higher.
void HighScore_Add(const char* name, int32_t value);
// A place from 1 to 10; 0 and "" outside.
int32_t HighScore_GetValue(int place);
const char* HighScore_GetName(int place);
// Shows the table: there is no display for it on this platform.
void HighScore_Show(int place);
// Writes the table to "hiscore.dat" in the save area when it changed (shut-down).
void HighScore_Free();
void HighScore_SaveAtShutdown();
// The file form: "HISC", the u32 file length, then per place the u32 name length, the name, 0xF0
// filler to a multiple of 4 and the s32 value.
std::vector<uint8_t> HighScore_Bytes();
// Reads the file form into the table; false, changing nothing, for a foreign, short or damaged file.
// A name longer than 256 bytes ends the reading there.
bool HighScore_LoadBytes(const uint8_t* bytes, size_t size);
// Set by an add, cleared by a load or a successful save.
bool HighScore_IsChanged();
// The place (1-10) the last add wrote, -1 before any.
int HighScore_LastAdded();

// The texts of the high-score display, run-wide: made with their start values before the first
// pass and released after the last.
enum HighScoreText { HIGHSCORE_FONT, HIGHSCORE_CAPTION, HIGHSCORE_NOBODY, HIGHSCORE_HINT, HIGHSCORE_TEXT_COUNT };
void HighScore_InitTexts();
void HighScore_ReleaseTexts();
const RefString* HighScore_Text(HighScoreText which);
// Replaces a display text with a new record of the text.
void HighScore_SetText(HighScoreText which, const char* text);

// The display settings besides the texts (nothing on this platform shows them).
struct HighScoreDisplay {
    int32_t background;
    bool border;
    int32_t backColour;
    int32_t newColour;
    int32_t otherColour;
    int32_t fontSize;
};
extern HighScoreDisplay g_HighScoreDisplay;

#pragma once
// The high-score table. First form: the entries are not kept yet; the display texts are.

struct RefString;

// Loads "hiscore.dat" from the save area when the high-score built-ins are registered.
void HighScore_LoadAtStart();
// Resets the table's ten entries.
void HighScore_Reset();
// Writes the table to "hiscore.dat" in the save area when it changed, then frees it (shut-down).
void HighScore_Free();

// The texts of the high-score display, run-wide: made with their start values before the first
// pass and released after the last.
enum HighScoreText { HIGHSCORE_FONT, HIGHSCORE_CAPTION, HIGHSCORE_NOBODY, HIGHSCORE_HINT, HIGHSCORE_TEXT_COUNT };
void HighScore_InitTexts();
void HighScore_ReleaseTexts();
const RefString* HighScore_Text(HighScoreText which);

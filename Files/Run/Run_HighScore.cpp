#include "Run/Run_HighScore.h"

#include "Code/Code_Array.h"

namespace {
RefString* g_texts[HIGHSCORE_TEXT_COUNT] = {};
const char* const kStartTexts[HIGHSCORE_TEXT_COUNT] = {
    "Times New Roman", "Top Ten Players", "<nobody>", "press <Escape> to close"};
}  // namespace

void HighScore_LoadAtStart() {}

void HighScore_Reset() {}

void HighScore_Free() {}

void HighScore_InitTexts() {
    HighScore_ReleaseTexts();
    for (int i = 0; i < HIGHSCORE_TEXT_COUNT; ++i) g_texts[i] = RefString_New(kStartTexts[i]);
}

void HighScore_ReleaseTexts() {
    for (RefString*& text : g_texts) text = RefString_SafeRelease(text);
}

const RefString* HighScore_Text(HighScoreText which) { return g_texts[which]; }

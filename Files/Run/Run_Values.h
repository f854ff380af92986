#pragma once
// The run values: score, lives, health and their captions, the transition, the cursor sprite, the
// draw-event switch and the application surface's mark. The start-up sets them, the run loop, the
// frame and the built-in variables read and write them, saved games keep them.
#include <cstdint>

#include "Code/Code_RValue.h"

// The values a game starts from (the built-in variables read and write them).
struct RunValues {
    RValue captionScore{};    // "Score: '"
    RValue captionLives{};    // "Lives: "
    RValue captionHealth{};   // "Health: "
    int transitionKind = 0;
    double score = 0;
    bool showScore = true;
    bool captionsSet = false; // set with show_score; kept in saved games
    double lives = -1;
    bool showLives = false;
    double health = 100.0;
    bool showHealth = false;
    int viewCurrent = 0;
    int cursorSprite = -1;
    bool drawEvents = true;   // draw_enable_drawevent
    int gameId = 0;
    uint32_t applicationSurface = 0xFEEEDEADu;  // the mark of "no surface yet"
};
extern RunValues g_RunValues;

constexpr uint32_t kNoApplicationSurface = 0xFEEEDEADu;

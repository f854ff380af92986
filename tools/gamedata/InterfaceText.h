#pragma once
// The small pixel letters of the game's 8-pixel font, for pictures that carry words (the title's
// logo, captions on buttons): drawn at any whole scale, without an outline.
#include <cstdint>
#include <string>

#include "gamedata/Art.h"

namespace gamedata {

// Draws `text` with its top-left at (x, y), each font pixel `scale` x `scale`; answers the width drawn.
int DrawPixelText(Image& img, int x, int y, const std::string& text, int scale, uint32_t ink);
// The width `text` takes at `scale` (letters one font pixel apart, a space three).
int PixelTextWidth(const std::string& text, int scale);

}  // namespace gamedata

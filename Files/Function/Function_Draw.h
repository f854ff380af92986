#pragma once
// Drawing calls the game's compiled code makes directly (native arguments, no script values), and
// the drawing settings the graphics built-ins own.
#include <cstdint>

class CInstance;

// The same as draw_sprite and draw_sprite_ext for the same values, except that a negative frame
// takes the instance's image_index truncated toward zero. A sprite that does not exist is reported
// ("Trying to draw non-existing sprite.") and nothing is drawn.
void F_DrawSprite(CInstance* self, int sprite, int frame, float x, float y);
void F_DrawSpriteExt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha);
void F_DrawSetFont(int font);
void F_DrawSetHalign(int alignment);

// The settings of the family, back to their start values (called when the family registers).
void Function_Graphics_ResetSettings();
// The byte display_set_timing_method stored: 1 for method 0, 0 for method 1.
uint8_t Function_Graphics_GetTimingByte();
// The vector-shape anti-aliasing switch and level (0..1) the vector drawing reads.
bool Function_Graphics_GetSwfAA();
float Function_Graphics_GetSwfAALevel();

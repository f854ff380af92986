#pragma once
// Text layout and drawing: the current font and alignment, the built-in default font, the line
// splitter behind every text operation, the measures behind string_width and string_height and the
// four draw back ends of the draw_text built-ins. Texts come in as UTF-8 and are drawn as 16-bit
// characters.
#include <cstddef>
#include <cstdint>
#include <vector>

class CFontQV;

// The lines of one text: each starts at an offset of the 16-bit buffer and ends with a 0 there.
struct TStringList {
    std::vector<uint16_t> buffer;
    std::vector<int32_t> starts;
    int count() const { return static_cast<int>(starts.size()); }
    const uint16_t* line(int i) const { return buffer.data() + starts[static_cast<size_t>(i)]; }
};

// Characters before the terminating 0 (null: 0).
int GR_Text_WideLength(const uint16_t* text);

void GR_Text_SetFont(int index);
int GR_Text_GetFont();
void GR_Text_SetHalign(int value);
void GR_Text_SetValign(int value);
int GR_Text_GetHalign();
int GR_Text_GetValign();
// Font -1, both alignments 0, draw colour black with alpha 1 (the game's end).
void GR_Text_Reset();
// Deletes the built-in font and resets (shut-down).
void GR_Text_Shutdown();
// Makes the built-in font over the debug font's image when it does not exist yet.
void GR_Text_CreateDefaultFont();
// The font text operations use: the current one when it exists, else the built-in font.
CFontQV* GR_Text_PickFont();

// Splits a text into lines; a negative width limit means no limit. The caller's text is never
// written. Answers the line count.
int GR_Text_SplitLines(const char* text, int widthLimit, TStringList* list);
int GR_Text_Width(const char* text, int separation, int widthLimit);
int GR_Text_Height(const char* text, int separation, int widthLimit);

void GR_Text_Draw(float x, float y, const char* text, int separation, int widthLimit);
void GR_Text_DrawTransformed(float x, float y, const char* text, int separation, int widthLimit, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColour(float x, float y, const char* text, int separation, int widthLimit, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int separation, int widthLimit, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);

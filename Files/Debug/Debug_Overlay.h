#pragma once
// The debug overlay's drawing calls. First form: the calls are measured and, while a test records
// them, kept; nothing is drawn on screen yet.
#include <string>
#include <vector>

// Fixed advance of one character of the overlay font, and the line height (font height plus 2).
constexpr float kDebugOverlayAdvance = 8.0f;
constexpr float kDebugOverlayFontHeight = 12.0f;

float DebugOverlay_TextWidth(const char* text);
float DebugOverlay_LineHeight();
void DebugOverlay_PrintOutlined(float x, float y, unsigned outline, unsigned colour, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_FillRect(float x, float y, float w, float h, unsigned colour);
// At the end of each frame: the displays the overlay flags switch on (0x10 the audio sources).
void DebugOverlay_EndFrame();

// A drawing call as recorded: kind 'T' text or 'R' rectangle.
struct DebugOverlayCall {
    char kind;
    float x, y, w, h;
    unsigned outline, colour;
    std::string text;
};
// Recording on (the list emptied) or off.
void DebugOverlay_Record(bool on);
const std::vector<DebugOverlayCall>& DebugOverlay_Recorded();

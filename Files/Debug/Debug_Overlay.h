#pragma once
// The debug overlay: timing markers of each frame's phases and the run's frame-rate statistics, kept
// every frame; drawn over the frame when the overlay flags (g_OptDebugOverlayFlags) ask: 1 the panel
// with the version lines and the switch menu, 2 the frame-rate line and its timing bars, 8 the menu,
// 0x10 and 0x20 the audio displays. Taps of mouse button 1 on a 10 × 10 grid of the window open the
// panel and the menu.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct DeviceTexture;

// The frame number: frames ended since the run began.
int64_t DebugOverlay_FrameNumber();
// Back to frame 0 and the statistics' start values, no font texture (run-wide set-up, after every
// texture was freed).
void DebugOverlay_Reset();

// Once the device and the first view are made: the bar scale, the marker depth and the line height
// are set, the font texture is made from built-in image 15 unless it exists already.
void DebugOverlay_Init();
// The device layer's frame begin: markers emptied, this frame's counters cleared, "Total" opened.
void DebugOverlay_BeginFrame();
// A marker of the frame (colour 0xAARRGGBB); with no frame begun it begins one. Beyond 1,024 markers
// a frame's markers are dropped.
void DebugOverlay_PushMarker(uint32_t colour, const char* name);
// Closes the innermost open marker; nothing without one.
void DebugOverlay_PopMarker();
// The device layer's frame end, while the frame can still be drawn into: the statistics, the taps,
// then whatever the flags ask drawn, inside one push and restore of the drawing state.
void DebugOverlay_EndFrame();

// fps_real: 1,000,000 over the microseconds of the last frame's work ("Total").
float DebugOverlay_FpsReal();
// The display rate of the last frame (its work plus the previous frame's present time).
int DebugOverlay_Rate();
// The run's statistics, for the summary: lowest, highest, average.
void DebugOverlay_Statistics(int* lowest, int* highest, int* average);
// The run's frame-rate statistics on the debug console (shut-down).
void DebugOverlay_PrintFpsSummary();

// A recorded marker of the current (or last) frame.
struct DebugOverlayMarker {
    uint64_t start, end;
    uint32_t colour;
    const char* name;
};
int DebugOverlay_MarkerCount();
const DebugOverlayMarker* DebugOverlay_Marker(int n);

// The font texture (shared with the text system's default font: whichever is made first, the other
// takes it). The text system's release clears it.
DeviceTexture* DebugOverlay_FontTexture();
void DebugOverlay_SetFontTexture(DeviceTexture* texture);

// Sum of the glyph widths of at most `limit` characters; the line height (glyph 64's height + 2).
float DebugOverlay_TextWidth(const char* text, int limit = INT_MAX);
float DebugOverlay_LineHeight();
// Draws text with the debug font (scale, colour 0xAARRGGBB, at most `limit` characters): tab moves to
// the next multiple of 64. Gives the pen's advance.
float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int limit = INT_MAX);
float DebugOverlay_Print(float x, float y, uint32_t colour, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The text at the four diagonal one-pixel offsets in the outline colour, then in its colour; gives the
// width + 2. A null format draws nothing.
float DebugOverlay_PrintOutlined(float x, float y, unsigned outline, unsigned colour, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
float DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_FillRect(float x, float y, float w, float h, unsigned colour);

// A drawing call as recorded for tests: kind 'T' text or 'R' rectangle.
struct DebugOverlayCall {
    char kind;
    float x, y, w, h;
    unsigned outline, colour;
    std::string text;
};
// Recording on (the list emptied) or off.
void DebugOverlay_Record(bool on);
const std::vector<DebugOverlayCall>& DebugOverlay_Recorded();

// Screen drawing over the frame: the state block pushed, depth testing and culling off, a projection
// of the drawing area's pixels with (0, 0) at the top left, the font texture bound. The end restores
// the state block, the view, projection and world matrices and the bound texture as they were.
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
// The same, for the virtual buttons.
void Overlay_BeginScreenDraw();
void Overlay_EndScreenDraw();

#pragma once
// The debug overlay. First form: the frame counter advances once at every frame end and is the
// frame number other parts read; markers are accepted and not recorded; the drawing calls are
// measured and, while a test records them, kept; nothing is drawn on screen yet.
#include <cstdint>
#include <string>
#include <vector>

// The frame number: frames ended since the run began.
int64_t DebugOverlay_FrameNumber();
// Ends the overlay's frame (the device layer's frame end, after the batch is flushed): the
// displays the overlay flags switch on (0x10 the audio sources), then the counter advances.
void DebugOverlay_EndFrame();
void DebugOverlay_PushMarker(uint32_t colour, const char* name);
void DebugOverlay_PopMarker();
// Back to frame 0 (run-wide set-up).
void DebugOverlay_Reset();

// Fixed advance of one character of the overlay font, and the line height (font height plus 2).
constexpr float kDebugOverlayAdvance = 8.0f;
constexpr float kDebugOverlayFontHeight = 12.0f;

float DebugOverlay_TextWidth(const char* text);
float DebugOverlay_LineHeight();
void DebugOverlay_PrintOutlined(float x, float y, unsigned outline, unsigned colour, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_FillRect(float x, float y, float w, float h, unsigned colour);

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

// Window-space drawing: the batch is flushed, the render states, view and projection are saved, depth
// and culling go off and window client pixels map one to one. End flushes and restores them.
void Overlay_BeginScreenDraw();
void Overlay_EndScreenDraw();

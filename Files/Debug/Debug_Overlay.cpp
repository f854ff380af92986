#include "Debug/Debug_Overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runner/Runner_Options.h"
#include "Sound/Audio_Debug.h"

namespace {
int64_t g_frame = 0;
bool g_recording = false;
std::vector<DebugOverlayCall> g_calls;
}  // namespace

int64_t DebugOverlay_FrameNumber() { return g_frame; }

void DebugOverlay_EndFrame() {
    if (g_OptDebugOverlayFlags & 0x10) Audio_DrawSourceDebug();
    if (g_OptDebugOverlayFlags & 0x20) Audio_DrawSyncGroupDebug();
    ++g_frame;
}

void DebugOverlay_PushMarker(uint32_t, const char*) {}
void DebugOverlay_PopMarker() {}
void DebugOverlay_Reset() { g_frame = 0; }

float DebugOverlay_TextWidth(const char* text) {
    return text ? static_cast<float>(std::strlen(text)) * kDebugOverlayAdvance : 0.0f;
}

float DebugOverlay_LineHeight() { return kDebugOverlayFontHeight + 2.0f; }

void DebugOverlay_PrintOutlined(float x, float y, unsigned outline, unsigned colour, const char* fmt, ...) {
    if (!g_recording) return;
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    g_calls.push_back({'T', x, y, 0.0f, 0.0f, outline, colour, text});
}

void DebugOverlay_FillRect(float x, float y, float w, float h, unsigned colour) {
    // Coordinates may be infinite or not a number (a marker on an empty buffer); they stay floats.
    if (!g_recording) return;
    g_calls.push_back({'R', x, y, w, h, 0u, colour, std::string()});
}

void DebugOverlay_Record(bool on) {
    g_recording = on;
    g_calls.clear();
}

const std::vector<DebugOverlayCall>& DebugOverlay_Recorded() { return g_calls; }

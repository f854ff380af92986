#include "Debug/Debug_Overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/Options.h"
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

namespace {
float g_savedView[16], g_savedProjection[16];
}  // namespace

void Overlay_BeginScreenDraw() {
    GR_Draw_Flush();
    GR_Matrix_Get(GR_MATRIX_VIEW, g_savedView);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, g_savedProjection);
    GR_State_Push();
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, 0);
    GR_3D_SetCulling(false);
    float view[16], projection[16];
    GR_Matrix_Identity(view);
    GR_Matrix_Identity(projection);
    float w = static_cast<float>(g_GRWindow.clientW), h = static_cast<float>(g_GRWindow.clientH);
    if (w > 0 && h > 0) {
        projection[0] = 2 / w;      // x: 0..w to -1..1
        projection[5] = -2 / h;     // y: 0..h (down) to 1..-1
        projection[12] = -1;
        projection[13] = 1;
    }
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, projection);
}

void Overlay_EndScreenDraw() {
    GR_Draw_Flush();
    GR_State_Pop();
    GR_Matrix_Set(GR_MATRIX_VIEW, g_savedView);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, g_savedProjection);
}

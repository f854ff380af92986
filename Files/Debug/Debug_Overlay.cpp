#include "Debug/Debug_Overlay.h"

namespace {
int64_t g_frame = 0;
}

int64_t DebugOverlay_FrameNumber() { return g_frame; }
void DebugOverlay_EndFrame() { ++g_frame; }
void DebugOverlay_PushMarker(uint32_t, const char*) {}
void DebugOverlay_PopMarker() {}
void DebugOverlay_Reset() { g_frame = 0; }

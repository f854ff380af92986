#pragma once
// The debug overlay's frame counter and timing markers. First form: the counter advances once at
// every frame end and is the frame number other parts read; markers are accepted and not recorded.
#include <cstdint>

// The frame number: frames ended since the run began.
int64_t DebugOverlay_FrameNumber();
// Ends the overlay's frame (the device layer's frame end, after the batch is flushed).
void DebugOverlay_EndFrame();
void DebugOverlay_PushMarker(uint32_t colour, const char* name);
void DebugOverlay_PopMarker();
// Back to frame 0 (run-wide set-up).
void DebugOverlay_Reset();

#pragma once
// Graphics services that code outside the graphics layer calls.

// Before message boxes, error boxes and system dialogs: shows the window if it was never shown and
// leaves a wanted full screen at once.
void GR_D3D_ApplyPendingReset();

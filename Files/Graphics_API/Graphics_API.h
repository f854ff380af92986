#pragma once
// The graphics device.

// Shows the window and applies a pending device reset, outside a frame.
void GR_D3D_ApplyPendingReset();

#pragma once
// Drawing settings shared by the primitives.

// Segments of drawn circles: clamped to 4..64 and rounded down to a multiple of 4. The runner's
// start-up sets 24.
void GR_Draw_SetCirclePrecision(int n);
int GR_Draw_GetCirclePrecision();

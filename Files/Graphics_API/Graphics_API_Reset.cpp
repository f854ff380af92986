#include "Graphics_API/Graphics_API.h"

// No device exists yet, so no reset is ever pending.
void GR_D3D_ApplyPendingReset() {}

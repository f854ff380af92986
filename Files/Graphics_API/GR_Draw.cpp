#include "Graphics_API/GR_Draw.h"

namespace {
int g_circlePrecision = 24;
}

void GR_Draw_SetCirclePrecision(int n) {
    if (n < 4) n = 4;
    if (n > 64) n = 64;
    g_circlePrecision = n & ~3;
    // The sine and cosine tables of the circle primitives are rebuilt here once they exist.
}

int GR_Draw_GetCirclePrecision() { return g_circlePrecision; }

#include "Function/Function_Math.h"

#include <cmath>

#include "Function/Function_Families.h"

namespace {
constexpr double kDefaultEpsilon = 1e-10;
double g_MathEpsilon = kDefaultEpsilon;
}  // namespace

double Math_GetEpsilon() { return g_MathEpsilon; }

void Math_SetEpsilon(double e) {
    if (std::isnan(e) || e < 0.0 || e >= 1.0) return;
    g_MathEpsilon = e == 0.0 ? 1e-11 : e;
}

void Math_ResetEpsilon() { g_MathEpsilon = kDefaultEpsilon; }

// The family's built-ins come with their subsystem.
void Function_Math_Init() {}

#pragma once
// The 3D family's primitive, model and light built-ins, as rows of the family's registration: the
// older data's primitives and shapes, its models and lights, and the newer data's lights.
#include "Code/Code_Function.h"

extern const FunctionRow kD3DPrimitiveRows[21];
extern const FunctionRow kD3DModelLightRows[33];
extern const FunctionRow kDrawLightRows[8];

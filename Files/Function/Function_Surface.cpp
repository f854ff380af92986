#include "Function/Function_Graphics.h"

void Function_Graphics_AddSurfaces() {}

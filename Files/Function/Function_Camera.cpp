#include "Function/Function_Families.h"

// The camera and view built-ins register here as they arrive.
void Function_Camera_Init() {}

#include "Function/Function_Families.h"

// The family's built-ins come with their subsystem.
void Function_Sound_Init() {}

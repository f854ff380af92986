#include "Function/Function_Families.h"

// The buffer built-ins come with the buffer table.
void Function_Buffer_Init() {}

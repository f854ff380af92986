#pragma once
// The built-ins' calling convention and result helpers moved to Code/Code_Result.h, beside the values
// they write (the buffers' built-ins use them too); this path stays for code written against it.
#include "Code/Code_Result.h"

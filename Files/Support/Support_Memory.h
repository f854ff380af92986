#pragma once
// The out-of-memory handler moved to Platform/OutOfMemory.h, beside the memory manager that calls
// it; this path stays for code written against it.
#include "Platform/OutOfMemory.h"

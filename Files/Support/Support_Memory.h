#pragma once
// The handler of failed allocations: reports the size that could not be had and ends the process.
#include <cstddef>

[[noreturn]] void Platform_OutOfMemory(size_t size);

#pragma once
// The handler of failed allocations: a "Fatal Memory Error" box (main thread, not headless), the
// size that could not be had on standard output, and the end of the process with code -1.
#include <cstddef>

[[noreturn]] void Platform_OutOfMemory(size_t size);
// Makes Platform_OutOfMemory the handler of failed `new` (called first thing in main).
void Platform_InstallNewHandler();

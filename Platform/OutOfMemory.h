#pragma once
// The handler of failed allocations: a "Fatal Memory Error" box (when the hook allows it), the size
// that could not be had on standard output, and the end of the process with code -1.
#include <cstddef>

// Whether the thread that failed may show the box: only the main thread of a run that is not
// headless. The process service, which knows both, installs it when the program starts; a program
// without it shows no box.
struct OutOfMemoryHooks {
    bool (*mayShowBox)() = nullptr;
};
extern OutOfMemoryHooks g_OutOfMemoryHooks;

[[noreturn]] void Platform_OutOfMemory(size_t size);
// Makes Platform_OutOfMemory the handler of failed `new` (called first thing in main).
void Platform_InstallNewHandler();

#include "Support/Support_Memory.h"

#include <cstdio>
#include <cstdlib>

// Runs on whichever thread's allocation failed, so it ends the process without running exit
// handlers or static destructors that could need memory or race with other threads.
void Platform_OutOfMemory(size_t size) {
    std::fflush(stdout);
    std::fprintf(stderr, "Out of Memory allocating %zu bytes\n", size);
    std::fflush(stderr);
    std::_Exit(255);
}

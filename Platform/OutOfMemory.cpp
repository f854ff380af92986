#include "Platform/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "Host/Host_Dialog.h"

OutOfMemoryHooks g_OutOfMemoryHooks;

namespace {
// The allocator's new-handler: the failed size is not known here.
void OnNewFailure() { Platform_OutOfMemory(0); }
}

// Runs on whichever thread's allocation failed, so it ends the process without running exit
// handlers or static destructors that could need memory or race with other threads.
void Platform_OutOfMemory(size_t size) {
    if (g_OutOfMemoryHooks.mayShowBox != nullptr && g_OutOfMemoryHooks.mayShowBox()) {
        HostPrompt prompt;
        prompt.kind = HOST_PROMPT_MESSAGE;
        prompt.caption = "Fatal Memory Error";
        prompt.text = "Out of Memory!";
        HostPromptAnswer answer;
        Host_ShowPrompt(prompt, &answer, false);
    }
    std::printf("Out of Memory allocating %zu bytes\n", size);
    std::fflush(stdout);
    std::_Exit(255);
}

void Platform_InstallNewHandler() { std::set_new_handler(OnNewFailure); }

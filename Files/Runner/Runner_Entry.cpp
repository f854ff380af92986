// The runner's entry point: hands the process's arguments and the game's compiled module to the
// runner's process loop.
#include <charconv>
#include <cstring>

#include "Code/Code_CompiledModule.h"
#include "Host/Host_Events.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Main.h"
#include "Platform/OutOfMemory.h"

// Defined by the game library when it is linked in; without it the runner runs bytecode games.
void CompiledModule_Describe(CompiledModuleDescriptor* descriptor) __attribute__((weak));

int main(int argc, char** argv) {
    Platform_InstallNewHandler();
    // The game ends on these as on its window's closing, headless or not.
    Host_CatchQuitSignals();
#ifndef ZK_SANITIZE
    MemoryManager::EnablePools();
#endif
    // Test option: "-frames N" ends every pass's main loop after N frames.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-frames") == 0) {
            int frames = 0;
            const char* s = argv[i + 1];
            std::from_chars(s, s + std::strlen(s), frames);
            Runner_SetFrameLimit(frames);
        }
    }
    CompiledModuleDescribeFn describe = CompiledModule_Describe;
    return Runner_Main(argc, argv, describe);
}

// The runner's entry point: makes the run-wide state, runs the game and releases everything.
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"

int main(int argc, char** argv) {
#ifndef ZK_SANITIZE
    MemoryManager::EnablePools();
#endif
    RunWide_Init();
    RunWide_Release();
    return 0;
}

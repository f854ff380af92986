// libFuzzer target: the game data loader over arbitrary bytes. Each input is copied into a block of
// its own (the loader patches in place) and goes through the pre-pass, the chunk walk and the debug
// file reader with fresh run-wide state, in a relaunched pass so that binding failures end the game
// instead of the process.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_Function.h"
#include "Runner/Runner_GameData.h"
#include "Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Load.h"
#include "Services/Options.h"

namespace {
void NoFunction(RValue&, CInstance*, CInstance*, int, RValue*) {}
const char* const kBuiltIns[] = {"abs", "sign"};  // called by the seed games
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    g_Relaunched = true;
    RunWide_Init();
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    Code_Load(block, size);
    for (const char* name : kBuiltIns) Function_Add(name, NoFunction, 1, 0);
    LoadGameData(block, size);
    GameFile_ReadDebugInfo(block, size);
    // Every loaded entry's handler table is built: the checks run over whatever the file holds.
    for (int i = 0; i < Code_GameCodeCount(); ++i) {
        CCode code(i, 0);
        if (code.m_pVM) code.m_pVM->BuildHandlerTable();
    }
    RunWide_Release();
    MM_Free(block);
    return 0;
}

// libFuzzer target: arbitrary bytes as bytecode. The handler table's checks must refuse whatever
// could run outside the code; accepted code runs with errors suppressed (each ends its run) and an
// instruction budget, in a relaunched headless pass so that no report ends the process.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_Main.h"
#include "Code/VM.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    g_Relaunched = true;
    RunWide_Init();
    VM_Init();
    auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(code, data, size);
    {
        CCode c(-1, 0);
        c.m_pName = "fuzz";
        c.m_pVM = new VMBuffer(static_cast<int>(size), 4, 0, code);   // the buffer owns the copy
        c.m_locals = 4;
        if (c.m_pVM->BuildHandlerTable()) {
            g_ErrorSuppressed = true;
#ifdef ZK_FUZZ_BUILD
            g_VMFuzzBudget = 100000;
#endif
            RValue result = RValue_MakeUndefined();
            VM_Exec(&c, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
            RValue_Free(&result);
            g_ErrorSuppressed = false;
        }
    }
    RunWide_Release();
    return 0;
}

#include "Code/Code_Main.h"

#include <climits>

#include "Code/Code_Arguments.h"
#include "Code/Code_CompiledModule.h"
#include "Code/VM.h"
#include "Debug/Profiler.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

GameCodeData g_GameCode;

namespace {
CCode* g_firstCode = nullptr;
int g_listedCount = 0;

CCode** g_table = nullptr;
int g_tableCount = 0;
int g_tableCapacity = 0;

void Unlink(CCode* code) {
    for (CCode** p = &g_firstCode; *p != nullptr; p = &(*p)->m_pNext) {
        if (*p == code) {
            *p = code->m_pNext;
            code->m_pNext = nullptr;
            --g_listedCount;
            return;
        }
    }
}
}  // namespace

VMBuffer::VMBuffer(int size, int locals, int argumentWord, const uint8_t* code)
    : m_size(size), m_locals(locals), m_argumentWord(argumentWord), m_pCode(code),
      m_ownsCode(code != nullptr && !g_GameCode.data.Contains(code)) {}

VMBuffer::~VMBuffer() {
    MemoryManager::Free(m_pHandlerList);
    MemoryManager::Free(m_pIndexMap);
    MemoryManager::Free(m_pEntries);
    MemoryManager::Free(m_pLive);
    if (m_ownsCode) MemoryManager::Free(const_cast<uint8_t*>(m_pCode));
}

CCode::CCode(int index, int flag) : m_kind(flag == 1 ? 2 : 1), m_index(index) {
    if (CompiledModule_Active()) {
        // An index outside the compiled table gives a code object without a function.
        m_pCompiled = CompiledModule_Function(index);
        if (m_pCompiled != nullptr) m_pName = m_pCompiled->name;
    } else if (g_GameCode.hasCode && index >= 0 && index < g_GameCode.codeCount) {
        ReadEntry(index);
    }
    m_pText = m_pSource;
    if (index >= 0) {
        m_notListed = false;
        m_pNext = g_firstCode;
        g_firstCode = this;
        ++g_listedCount;
    }
}

// Entry layout: u32 name, u32 bytecode length, then in the old format the bytecode; in the new
// format u16 locals, u16 argument word, s32 bytecode offset counted from that field, u32 offset in
// a shared bytecode block. An entry that does not fit the block leaves the code object empty.
void CCode::ReadEntry(int index) {
    const DataView& v = g_GameCode.data;
    uint32_t ref, nameRef, length;
    // Reference 0 is an empty slot of the list, not an entry at the start of the block.
    if (!v.U32(g_GameCode.codeList + 4 * static_cast<size_t>(index), &ref) || ref == 0) return;
    if (!v.U32(ref, &nameRef) || !v.U32(static_cast<size_t>(ref) + 4, &length)) return;
    if (length > INT_MAX) return;
    int64_t codeOffset;
    uint16_t locals = 0, argumentWord = 0;
    int32_t relative = 0;
    uint32_t start = 0;
    if (g_GameCode.oldFormat) {
        codeOffset = static_cast<int64_t>(ref) + 8;
    } else {
        size_t at = ref;
        if (!v.U16(at + 8, &locals) || !v.U16(at + 10, &argumentWord) || !v.S32(at + 12, &relative) ||
            !v.U32(at + 16, &start))
            return;
        codeOffset = static_cast<int64_t>(ref) + 12 + relative;
    }
    if (codeOffset < 0 || !v.Has(static_cast<size_t>(codeOffset), length)) return;
    m_pName = v.String(nameRef);
    m_pVM = new VMBuffer(static_cast<int>(length), locals, argumentWord, v.base + codeOffset);
    if (!g_GameCode.oldFormat) {
        m_codeStart = start;
        m_locals = locals;
        m_argc = argumentWord & 0x1FFF;
        m_argFlags = argumentWord >> 13;
    }
}

CCode::~CCode() {
    if (!m_notListed) Unlink(this);
    delete m_pVM;
    delete m_pLineTable;
    RValue_Free(&m_value);
}

void Code_Init() {
    Code_Release();
}

void Code_Release() {
    for (int i = 0; i < g_tableCount; ++i) delete g_table[i];
    MemoryManager::Free(g_table);
    g_table = nullptr;
    g_tableCount = 0;
    g_tableCapacity = 0;
    g_GameCode = GameCodeData{};
}

int Code_GameCodeCount() {
    if (CompiledModule_Active()) return CompiledModule_FunctionCount();
    return g_GameCode.hasCode ? g_GameCode.codeCount : 0;
}

CCode* Code_FirstListed() { return g_firstCode; }
int Code_ListedCount() { return g_listedCount; }

CCode* Code_GetByIndex(int slot) { return (slot >= 0 && slot < g_tableCount) ? g_table[slot] : nullptr; }

int Code_TableCount() { return g_tableCount; }

int Code_TableCapacity() { return g_tableCapacity; }

// A table that cannot grow answers -1, not 0: slot 0 is a real slot, so 0 would hand the caller the
// first code object as if its own had been added.
int Code_AddToTable(int index, int flag) {
    if (g_tableCount == g_tableCapacity) {
        int64_t capacity = (static_cast<int64_t>(g_tableCapacity) * 3 + 1) / 2;
        if (capacity == 0) capacity = Code_GameCodeCount();
        if (capacity <= g_tableCapacity || capacity > INT_MAX / static_cast<int64_t>(sizeof(CCode*))) return -1;
        void* grown = MM_Realloc(g_table, sizeof(CCode*) * static_cast<size_t>(capacity));
        if (grown == nullptr) return -1;
        g_table = static_cast<CCode**>(grown);
        g_tableCapacity = static_cast<int>(capacity);
    }
    bool haveCode = g_GameCode.hasCode || CompiledModule_Active();
    g_table[g_tableCount] = (haveCode && index != -1) ? new CCode(index, flag) : nullptr;
    return g_tableCount++;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag, int argc, RValue* args) {
    if (!g_NewExecution) return true;
    g_ErrorAbort = false;
    Code_ClearPendingError();
    if (code == nullptr) return true;
    ProfilerScope section(1, code->m_index);
    if (code->m_kind == 1 || code->m_kind == 2) {
        if (code->m_pCompiled != nullptr) {
            if (code->m_pCompiled->function != nullptr) code->m_pCompiled->function(self, other);
        } else if (code->m_pVM != nullptr && code->m_pVM->m_size != 0) {
            VM_Exec(code, self, other, result, nullptr, argc, args, nullptr);
        }
    }
    if (code->m_kind == 3 && result != nullptr) {
        RValue_Free(result);
        RValue_Copy(result, &code->m_value);
    }
    return true;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag) {
    bool ok = Code_Run(self, other, code, result, flag);
    if (!ok) Error_Report(Error_LastText(), false);
    return ok;
}

bool Code_TryRun(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag, int argc,
                 RValue* args) {
    // A run-time error of the run marks it failed, whatever the runner answered.
    bool ok = Code_Run(self, other, code, result, flag, argc, args) && !g_ErrorAbort && !Code_HasPendingError();
    if (!ok) {
        if (!Code_HasPendingError()) Code_SetPendingError("");
        if (result != nullptr) {
            RValue_Free(result);
            *result = RValue_MakeUndefined();
        }
    }
    return ok;
}

bool Code_ExecuteForScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag) {
    return Code_Run(self, other, code, result, flag);
}

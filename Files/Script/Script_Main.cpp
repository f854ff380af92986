/*
 * Keeps the game's scripts in one array indexed by script number; Script_Load fills it from the
 * script chunk and Script_Free empties it. At start, Script_Prepare gives every script a runnable
 * form. It then runs the global initialisation blocks and, with script objects, each script's
 * top-level code. Script_Execute later runs one script by index, through its compiled function or
 * its bytecode, with its arguments current for the run. Name lookups search from the highest index
 * down, so a later script of the same name hides an earlier one.
 */
#include "Script/Script_Main.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "Code/Code_Arguments.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_DataView.h"
#include "Code/Code_Load.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Debug/Debug_Link.h"
#include "Platform/MemoryManager.h"
#include "Services/RunLoop.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Class.h"

// Starts at 1 and only ever counts up.
unsigned g_ScriptGeneration = 1;

namespace {
CScript** g_scripts = nullptr;
int g_count = 0;
}  // namespace

void Script_Init() { Script_Free(); }

void Script_Free() {
    ++g_ScriptGeneration;
    for (int i = 0; i < g_count; ++i) Script_Delete(g_scripts[i]);
    MemoryManager::Free(g_scripts);
    g_scripts = nullptr;
    g_count = 0;
}

bool Script_Load(const DataView& block, size_t offset, size_t length) {
    Script_Free();
    uint32_t count;
    if (!block.Has(offset, length) || length < 4 || !block.U32(offset, &count)) return false;
    // Each entry reference takes 4 bytes after the count word. For example, a 12-byte chunk holds
    // at most (12-4)/4 = 2 references, so a count of 3 is refused. This check also keeps every
    // read in the loop below inside the chunk.
    if (count > (length - 4) / 4) return false;
    if (count == 0) return true;
    g_scripts = static_cast<CScript**>(MM_Alloc(sizeof(CScript*) * count));
    if (g_scripts == nullptr) return false;
    // The count is set before the loop, so if a later entry fails, Script_Free still reaches the
    // scripts already made.
    g_count = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref;
        block.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);  // inside the chunk: checked above
        // A zero reference makes no script at this index.
        if (ref == 0) continue;
        auto* script = new CScript();
        // The script is stored before it loads, so a script whose entry fails is still owned by
        // the array and freed with it.
        g_scripts[i] = script;
        if (!script->Load(block, ref)) return false;
    }
    return true;
}

int Script_GetCount() { return g_count; }

CScript* Script_Find(int index) { return (index >= 0 && index < g_count) ? g_scripts[index] : nullptr; }

bool Script_Exists(int index) { return Script_Find(index) != nullptr; }

const char* Script_GetName(int index) {
    CScript* s = Script_Find(index);
    return (s != nullptr && s->GetName() != nullptr) ? s->GetName() : "<undefined>";
}

int Script_FindByName(const char* name) {
    if (name == nullptr) return -1;
    for (int i = g_count - 1; i >= 0; --i) {
        CScript* s = g_scripts[i];
        if (s != nullptr && s->GetName() != nullptr && std::strcmp(s->GetName(), name) == 0) return i;
    }
    return -1;
}

namespace {

// A function defined inside a script shares the script's bytecode block and starts partway into it;
// the script's own code starts at the block's beginning.
bool DefinesAFunction(const CCode* code) { return code->m_codeStart != 0; }

const uint8_t* BlockOf(const CCode* code) {
    return code != nullptr && code->m_pVM != nullptr ? code->m_pVM->m_pCode : nullptr;
}

}  // namespace

CScript* Script_FindContainer(const char* name) {
    int index = Script_FindByName(name);
    if (index < 0) return nullptr;
    // The named script's bytecode block; a script with no code object or no VM has no container.
    const uint8_t* block = BlockOf(g_scripts[index]->GetCode());
    if (block == nullptr) return nullptr;
    for (int i = g_count - 1; i >= 0; --i) {
        CScript* s = g_scripts[i];
        CCode* code = s ? s->GetCode() : nullptr;
        // Only code starting at the block's beginning counts. The named script itself qualifies
        // when its own code starts there.
        if (code != nullptr && !DefinesAFunction(code) && BlockOf(code) == block) return s;
    }
    return nullptr;
}

namespace {

// Runs the global initialisation blocks of the GLOB chunk in order, the global object being self
// and other, each through a code object of its own that lives for its run only.
void RunGlobalInitialisation() {
    const DataView& data = g_GameCode.data;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    for (uint32_t i = 0; i < g_GameFileChunks.globalCount; ++i) {
        uint32_t index;
        // An entry outside the data stops the loop, so the blocks after it do not run.
        if (!data.U32(g_GameFileChunks.globals + 4 * static_cast<size_t>(i), &index)) break;
        // The code object lives on the stack and is destroyed after each block. An index above
        // INT_MAX becomes -1.
        CCode code(index > static_cast<uint32_t>(INT_MAX) ? -1 : static_cast<int>(index), 0);
        RValue scratch = RValue_MakeUndefined();
        Code_Execute(global, global, &code, &scratch, 0);
        RValue_Free(&scratch);
    }
}

// With script objects the scripts' own top-level code runs once at start, defining their functions.
void RunScriptBodies() {
    while (g_RunLoop.waitingForDebugger && Debug_IsConnected()) Debug_Update();
    // The wait above keeps the top-level code from starting until the debugger stops asking to
    // wait or disconnects.
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    for (int i = 0; i < g_count; ++i) {
        CScript* s = g_scripts[i];
        CCode* code = s ? s->GetCode() : nullptr;
        // Functions defined inside a script share its block and are skipped; only top-level code
        // runs here.
        if (code == nullptr || DefinesAFunction(code)) continue;
        RValue scratch = RValue_MakeUndefined();
        Script_Execute(i, global, global, 0, &scratch, nullptr);
        RValue_Free(&scratch);
    }
}

}  // namespace

bool Script_Prepare() {
    for (int i = 0; i < g_count; ++i) {
        CScript* s = g_scripts[i];
        if (s == nullptr || s->Prepare()) continue;
        // snprintf truncates the combined message to kPendingErrorMax characters.
        char text[kPendingErrorMax + 1];
        std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", Script_GetName(i),
                      Code_PendingErrorText());
        Error_Show(text, false);
        return false;
    }
    // Global initialisation runs only once every script has been prepared, because the first
    // failure returns before this.
    RunGlobalInitialisation();
    if (g_ScriptObjectsInUse) RunScriptBodies();
    return true;
}

namespace {

// Makes the arguments current for a script's run; the caller's come back on every exit.
class ArgumentScope {
public:
    // Code_SetCurrentArgs hands back the arguments it replaces, and the destructor puts them back
    // when the block ends.
    ArgumentScope(RValue* args, int argc) : m_saved(Code_SetCurrentArgs(args, argc)) {}
    ~ArgumentScope() { Code_SetCurrentArgs(m_saved.values, m_saved.count); }
    ArgumentScope(const ArgumentScope&) = delete;
    ArgumentScope& operator=(const ArgumentScope&) = delete;

private:
    CodeArguments m_saved;
};

}  // namespace

bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    CScript* script = Script_Find(index);
    if (script == nullptr) return false;
    // A compiled game names its scripts' functions in the module by code index.
    const CompiledFunction* f = script->GetCompiled();
    // A script not bound at Prepare time is looked up by its code index while the compiled module
    // is active.
    if (f == nullptr && CompiledModule_Active()) f = CompiledModule_Function(script->GetCodeIndex());
    // A table entry without a function pointer counts as no compiled function, so bytecode is
    // tried instead.
    if (f != nullptr && f->function == nullptr) f = nullptr;
    CCode* code = script->GetCode();
    // Only a code object that is not a compiled one and has a VM with a non-zero size is run as
    // bytecode.
    const bool hasBytecode = code != nullptr && code->m_pCompiled == nullptr && code->m_pVM != nullptr &&
                             code->m_pVM->m_size != 0;
    // With nothing to run, the call succeeds and the arguments are left untouched, not cleared.
    if (f == nullptr && !hasBytecode) return true;
    if (args == nullptr) argc = 0;
    bool ok = true;
    {
        ArgumentScope scope(args, argc);
        if (f != nullptr) {
            RValue* pointers[16];
            // Compiled functions take an array of pointers to the arguments. Up to 16 use the
            // stack array; more are allocated, so argc 20 allocates 20 pointers. If that
            // allocation fails, the function is not called.
            RValue** list = argc <= 16 ? pointers : static_cast<RValue**>(MM_Alloc(sizeof(RValue*) * argc));
            for (int i = 0; list && i < argc; ++i) list[i] = &args[i];
            if (list) f->AsScript()(self, other, *result, argc, list);
            if (list != pointers) MM_Free(list);
        } else if (!Code_TryRun(self, other, code, result, 0, argc, args)) {
            ok = false;
            // The caller reports or passes on the pending text; it now names the script.
            char text[kPendingErrorMax + 1];
            // The pending error text is rewritten with the script's name in front, for the caller
            // to report.
            std::snprintf(text, sizeof text, "In script %s:\n%s", Script_GetName(index), Code_PendingErrorText());
            Code_SetPendingError(text);
        }
    }
    // Arguments are cleared only after the scope has restored the caller's arguments.
    for (int i = 0; i < argc; ++i) RValue_Clear(&args[i]);
    return ok;
}

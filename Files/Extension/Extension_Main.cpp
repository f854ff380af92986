/*
 * Holds the game's extension packages in one global array and turns their functions into call
 * tables indexed by function id. Extension_Load fills the packages from the chunk.
 * Extension_Prepare then drops one named package, sizes the tables by the highest id and defines
 * each function through DLL_Define. Extension_Call dispatches by id, preferring a routine bound
 * with Extension_SetRoutine over the table entry. RunInit and RunFinal walk packages and files in
 * order, each file running a script or one of its package's functions. Load and Init both start
 * with Extension_Free, which releases packages, routines and tables together, so tables built by
 * an earlier Prepare do not survive a new load.
 */
#include "Extension/Extension_Main.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_Arguments.h"
#include "Code/Code_DataView.h"
#include "Code/Code_RValue.h"
#include "Extension/Extension_Class.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Main.h"
#include "Support/Host/Support_DLLM.h"

namespace {
// Owned array of g_count slots; a slot can be null when its chunk entry was 0 or Prepare deleted
// it, so every walk checks for null.
CExtensionPackage** g_packages = nullptr;
int g_count = 0;
// Grown by Extension_SetRoutine to the highest bound id plus one; unbound slots below it stay
// null.
ExtensionRoutine* g_routines = nullptr;   // by function id
int g_routineCount = 0;
// The call tables, one entry per id up to the highest in use: the library function index, the kind
// (0 a library function, -1 no function) and the function.
int* g_libraryIndex = nullptr;
int* g_callKind = nullptr;
CExtensionFunction** g_callFunction = nullptr;
int g_callCount = 0;

// Called before Prepare rebuilds, so a second Prepare starts from empty tables and g_callCount 0
// makes Extension_Call refuse every table id until they are rebuilt.
void FreeCallTables() {
    MemoryManager::Free(g_libraryIndex);
    MemoryManager::Free(g_callKind);
    MemoryManager::Free(g_callFunction);
    g_libraryIndex = g_callKind = nullptr;
    g_callFunction = nullptr;
    g_callCount = 0;
}

// Visits every function that is not null, in package, file, then function order, skipping null
// packages and null files.
template <typename Fn>
void ForEachFunction(Fn fn) {
    for (int p = 0; p < g_count; ++p) {
        if (!g_packages[p]) continue;
        for (int f = 0; f < g_packages[p]->GetFileCount(); ++f) {
            CExtensionFile* file = g_packages[p]->GetFile(f);
            for (int i = 0; file && i < file->GetFunctionCount(); ++i) {
                if (CExtensionFunction* function = file->GetFunction(i)) fn(file, function);
            }
        }
    }
}
}  // namespace

void Extension_Init() { Extension_Free(); }

void Extension_Free() {
    // Deleting a null slot does nothing, so skipped or removed packages need no special case.
    for (int i = 0; i < g_count; ++i) delete g_packages[i];
    MemoryManager::Free(g_packages);
    g_packages = nullptr;
    g_count = 0;
    MemoryManager::Free(g_routines);
    g_routines = nullptr;
    g_routineCount = 0;
    FreeCallTables();
}

// Grows the array by exactly one slot per call; the returned index is the slot the package now
// owns.
int Extension_AddPackage(CExtensionPackage* package) {
    MemoryManager::ReallocRef(&g_packages, sizeof(CExtensionPackage*) * static_cast<size_t>(g_count + 1), __FILE__,
                              __LINE__);
    g_packages[g_count] = package;
    return g_count++;
}

int Extension_GetPackageCount() { return g_count; }

CExtensionPackage* Extension_GetPackage(int n) { return n >= 0 && n < g_count ? g_packages[n] : nullptr; }

// Packages removed by Prepare are skipped; the first package that knows the name wins.
int Extension_FindFunction(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < g_count; ++i) {
        if (g_packages[i] == nullptr) continue;
        if (CExtensionFunction* f = g_packages[i]->FindFunction(name)) return f->GetId();
    }
    return -1;
}

bool Extension_Load(const DataView& block, size_t offset, size_t length) {
    // On a damaged record the function returns false, but the packages loaded up to that point
    // stay held until the next Extension_Free.
    Extension_Free();
    uint32_t count;
    // The count is read from the payload range; a false answer rejects the chunk before anything
    // is allocated.
    if (!block.List(offset, offset + length, &count)) return false;
    if (count == 0) return true;
    g_packages = static_cast<CExtensionPackage**>(
        MemoryManager::Alloc(sizeof(CExtensionPackage*) * count, __FILE__, __LINE__, true));
    g_count = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref;
        // Offsets follow the 4-byte count, one u32 per package: entry 2 is read at offset + 12.
        block.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        if (ref == 0) continue;
        g_packages[i] = new CExtensionPackage();
        if (!g_packages[i]->Load(block, ref)) return false;
    }
    return true;
}

bool Extension_Prepare() {
    FreeCallTables();
    // The engine maker's own package is never defined or run.
    for (int p = 0; p < g_count; ++p) {
        if (g_packages[p] && g_packages[p]->GetName() && std::strcmp(g_packages[p]->GetName(), "ZekoGames") == 0) {
            delete g_packages[p];
            g_packages[p] = nullptr;
        }
    }
    // Starts at -1, so with no functions (or only negative ids) no tables are allocated and
    // g_callCount stays 0.
    int highest = -1;
    ForEachFunction([&](CExtensionFile*, CExtensionFunction* f) {
        if (f->GetId() > highest) highest = f->GetId();
    });
    if (highest < 0) return true;
    // Ids are at most 65535 (the records refuse larger ones), so the tables stay small.
    const size_t n = static_cast<size_t>(highest) + 1;
    g_libraryIndex = static_cast<int*>(MM_Alloc(sizeof(int) * n));
    g_callKind = static_cast<int*>(MM_Alloc(sizeof(int) * n));
    g_callFunction = static_cast<CExtensionFunction**>(MM_Alloc(sizeof(CExtensionFunction*) * n));
    // Every slot starts as kind -1, so an id with no function behind it is refused by
    // Extension_Call.
    for (size_t i = 0; i < n; ++i) {
        g_libraryIndex[i] = g_callKind[i] = -1;
        g_callFunction[i] = nullptr;
    }
    g_callCount = static_cast<int>(n);
    ForEachFunction([](CExtensionFile* file, CExtensionFunction* f) {
        const int id = f->GetId();
        // Negative ids were never counted into highest, so they have no slot to fill.
        if (id < 0) return;
        int kinds[kExtensionMaxArgs];
        // A negative argument count is defined as zero arguments.
        const int argc = f->GetArgCount() < 0 ? 0 : f->GetArgCount();
        // All kExtensionMaxArgs kinds are filled whatever argc is; argument type 1 is text and any
        // other value is real.
        for (int i = 0; i < kExtensionMaxArgs; ++i) kinds[i] = f->GetArgType(i) == 1 ? DLL_KIND_TEXT : DLL_KIND_REAL;
        g_callFunction[id] = f;
        // A failed definition leaves -1: calls of it make no call.
        g_libraryIndex[id] = DLL_Define(file->GetName(), f->GetExternalName(), 0, argc, kinds, f->GetReturnType() == 1);
        g_callKind[id] = 0;
    });
    return true;
}

// Growth example: with 3 slots and id 5, the array becomes 6 slots, slots 3 to 5 are nulled, then
// slot 5 is set. If the reallocation fails, the binding is dropped and the old array is kept.
void Extension_SetRoutine(int id, ExtensionRoutine routine) {
    if (id < 0) return;
    if (id >= g_routineCount) {
        void* grown = MM_Realloc(g_routines, sizeof(ExtensionRoutine) * (static_cast<size_t>(id) + 1));
        if (grown == nullptr) return;
        g_routines = static_cast<ExtensionRoutine*>(grown);
        for (int i = g_routineCount; i <= id; ++i) g_routines[i] = nullptr;
        g_routineCount = id + 1;
    }
    g_routines[id] = routine;
}

bool Extension_Call(int id, int argc, RValue* args, RValue* result) {
    // A bound routine takes priority over the DLL table, even for an id that no package function
    // uses.
    if (id >= 0 && id < g_routineCount && g_routines[id] != nullptr) {
        g_routines[id](*result, argc, args);
        return true;
    }
    // Ids outside the tables or with kind -1 return false and leave result untouched.
    if (id < 0 || id >= g_callCount || g_callKind[id] != 0) return false;
    DLL_Call(g_libraryIndex[id], argc, args, result);
    return true;
}

namespace {

// Runs each file's initialisation or finalisation in package and file order: a script of that name
// first, else the package's function of that name. A failing script or a name found nowhere is shown
// as an aborting error and ends the walk with false.
template <typename Name>
bool RunEach(Name name, const char* missingFormat) {
    for (int p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr) continue;
        for (int f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            // A null file or an empty or absent name is skipped without an error.
            const char* function = file ? name(file) : nullptr;
            if (function == nullptr || function[0] == '\0') continue;
            const int script = Script_FindByName(function);
            if (script >= 0) {
                // Self and other: a temporary instance that belongs to no object.
                auto* temporary = new CInstance(0, 0, 0, -1, false);
                RValue result = RValue_MakeUndefined();
                // The script's return value is discarded; only success matters.
                const bool ran = Script_Execute(script, temporary, temporary, 0, &result, nullptr);
                RValue_Free(&result);
                delete temporary;
                if (!ran) {
                    // A pending code error is preferred as the message; otherwise the last error
                    // text is shown.
                    Error_Show(Code_HasPendingError() ? Code_PendingErrorText() : Error_LastText(), true);
                    return false;
                }
                continue;
            }
            // The function is looked up only in the file's own package, not across packages.
            const CExtensionFunction* found = package->FindFunction(function);
            if (found == nullptr) {
                char message[1200];
                // snprintf truncates long names to fit the 1200-byte buffer.
                std::snprintf(message, sizeof message, missingFormat, function);
                Error_Show(message, true);
                return false;
            }
            RValue result = RValue_MakeReal(0.0);
            // The call's success is not checked, so a function with no implementation simply does
            // nothing here.
            Extension_Call(found->GetId(), 0, nullptr, &result);
            RValue_Free(&result);
        }
    }
    return true;
}

}  // namespace

bool Extension_RunInit() {
    return RunEach([](const CExtensionFile* f) { return f->GetInitFunction(); },
                   "Could not locate initialization function %s");
}

bool Extension_RunFinal() {
    return RunEach([](const CExtensionFile* f) { return f->GetFinalFunction(); },
                   "Could not locate finalization function %s");
}

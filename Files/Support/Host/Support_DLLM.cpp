/*
 * Loads functions from shared libraries in the game's folder and calls them with script values.
 * DLL_Define resolves a library name to a .so path, reuses a handle already open for that path or
 * opens it, finds the symbol by its plain or stdcall-decorated name, and appends a record whose
 * index it returns. DLL_Call turns the arguments into doubles and texts and calls through a thunk
 * built for that record's argument count and kinds. DLL_Free closes a library once and clears its
 * handle in every record of that path, after which calls to those records return 0. Indices stay
 * stable because records are only appended, until DLL_Release frees them all.
 */
#include "Support/Host/Support_DLLM.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_StringHelpers.h"
#include "Host/Library/HostLibrary.h"
#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Platform/MemoryManager.h"
#include "Services/Paths.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Text.h"

namespace {

// Array of record pointers grown by realloc; g_count records are in use out of g_capacity slots.
ExternalFunction** g_records = nullptr;
int g_count = 0;
int g_capacity = 0;

// Returns nullptr when malloc fails, which DLL_Define checks.
char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void FreeRecord(ExternalFunction* r) {
    if (!r) return;
    std::free(r->libraryPath);
    std::free(r->functionName);
    std::free(r);
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// A relative game directory is joined to the current directory; an empty result means the folder
// could not be found.
std::string GameFolder() {
    std::string folder = Platform_GetGameDirectory();
    if (folder.empty() || folder[0] == '/') return folder;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return std::string();
    return std::string(cwd) + "/" + folder;
}

// --- calling thunks: one cast per argument-kind pattern ----------------------------------------------

using Text = const char*;

// Builds the argument list one place at a time from the area each declared kind selects, then calls
// through a pointer of exactly that type.
template <typename R, int N, typename... A>
R CallMixed(void* fn, const int* kinds, const double* reals, const Text* texts, A... args) {
    // Each step appends one argument, taken from texts or reals as kinds says, until N are
    // collected. Kinds {text, real} give a call through const char* (*)(const char*, double). This
    // makes 2^N instantiations, which is why mixing stops at 4.
    constexpr int i = static_cast<int>(sizeof...(A));
    if constexpr (i == N) {
        return reinterpret_cast<R (*)(A...)>(fn)(args...);
    } else {
        if (kinds[i] == DLL_KIND_TEXT) return CallMixed<R, N>(fn, kinds, reals, texts, args..., texts[i]);
        return CallMixed<R, N>(fn, kinds, reals, texts, args..., reals[i]);
    }
}

template <int I>
using Real = double;

template <typename R, size_t... I>
R CallReals(void* fn, const double* reals, std::index_sequence<I...>) {
    // Passes all the reals unchanged; only used where DLL_Define has ensured no argument is text.
    return reinterpret_cast<R (*)(Real<I>...)>(fn)(reals[I]...);
}

template <typename R>
R Call(void* fn, int n, const int* kinds, const double* reals, const Text* texts) {
    // Counts 0 to 4 may mix kinds; 5 and up are all reals. The default case covers 16, the largest
    // count DLL_Define accepts.
    switch (n) {
    case 0: return CallMixed<R, 0>(fn, kinds, reals, texts);
    case 1: return CallMixed<R, 1>(fn, kinds, reals, texts);
    case 2: return CallMixed<R, 2>(fn, kinds, reals, texts);
    case 3: return CallMixed<R, 3>(fn, kinds, reals, texts);
    case 4: return CallMixed<R, 4>(fn, kinds, reals, texts);
    case 5: return CallReals<R>(fn, reals, std::make_index_sequence<5>());
    case 6: return CallReals<R>(fn, reals, std::make_index_sequence<6>());
    case 7: return CallReals<R>(fn, reals, std::make_index_sequence<7>());
    case 8: return CallReals<R>(fn, reals, std::make_index_sequence<8>());
    case 9: return CallReals<R>(fn, reals, std::make_index_sequence<9>());
    case 10: return CallReals<R>(fn, reals, std::make_index_sequence<10>());
    case 11: return CallReals<R>(fn, reals, std::make_index_sequence<11>());
    case 12: return CallReals<R>(fn, reals, std::make_index_sequence<12>());
    case 13: return CallReals<R>(fn, reals, std::make_index_sequence<13>());
    case 14: return CallReals<R>(fn, reals, std::make_index_sequence<14>());
    case 15: return CallReals<R>(fn, reals, std::make_index_sequence<15>());
    default: return CallReals<R>(fn, reals, std::make_index_sequence<16>());
    }
}

// The four runner services a library's registration function receives, in this order.
using RegisterCallbacksFn = void (*)(void (*)(int, int), int (*)(int, ...), bool (*)(int, const char*, double),
                                     bool (*)(int, const char*, const char*));

// Gives back a handle already open for the same path, so a library is opened once however many
// functions are defined from it.
void* LoadLibraryFor(const std::string& path) {
    // The last record with this path that still holds a handle lends it.
    for (int i = g_count - 1; i >= 0; --i) {
        if (g_records[i]->libraryHandle && std::strcmp(g_records[i]->libraryPath, path.c_str()) == 0) {
            return g_records[i]->libraryHandle;
        }
    }
    return nullptr;
}

// Grows by 5 slots at a time. When realloc fails the old array is left as it was and false is
// returned.
bool Append(ExternalFunction* r) {
    if (g_count == g_capacity) {
        int capacity = g_capacity + 5;
        auto* grown = static_cast<ExternalFunction**>(std::realloc(g_records, sizeof(ExternalFunction*) * capacity));
        if (!grown) return false;
        g_records = grown;
        g_capacity = capacity;
    }
    g_records[g_count++] = r;
    return true;
}

}  // namespace

// Accepts only a bare name. "Foo.DLL" becomes "<game folder>/libFoo.so", and "bar.so" becomes
// "<game folder>/bar.so"; any other ending is refused.
bool DLL_ResolveLibrary(const char* name, std::string* path) {
    path->clear();
    if (!name || !*name) return false;
    std::string n = name;
    for (char& c : n) {
        if (c == '\\') c = '/';
    }
    // Only a plain file name of the game's folder: no folder part, no "..", no absolute path.
    if (n.find('/') != std::string::npos || n == "." || n == "..") return false;
    std::string folder = GameFolder();
    if (folder.empty()) return false;
    if (folder.back() != '/') folder.push_back('/');
    // The size checks refuse a name that is only the extension, such as ".dll".
    if (EndsWithNoCase(n, ".dll") && n.size() > 4) {
        *path = folder + "lib" + n.substr(0, n.size() - 4) + ".so";
        return true;
    }
    if (EndsWithNoCase(n, ".so") && n.size() > 3) {
        *path = folder + n;
        return true;
    }
    return false;
}

// Returns the new record's index, or -1 if the count, kinds, path, library or symbol is refused or
// missing.
int DLL_Define(const char* library, const char* function, int convention, int argumentCount,
               const int* argumentKinds, bool resultIsText) {
    (void)convention;   // one calling convention here
    if (!function) function = "";
    if (argumentCount > DLL_MAX_ARGUMENTS) {
        dbg_csol->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", function,
                         argumentCount);
        return -1;
    }
    if (argumentCount < 0) argumentCount = 0;
    // Above four arguments only reals are allowed, matching the all-real thunks in Call.
    if (argumentCount > 4) {
        for (int i = 0; i < argumentCount; ++i) {
            if (argumentKinds[i] == DLL_KIND_TEXT) {
                dbg_csol->Output(
                    "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                    function);
                return -1;
            }
        }
    }
    std::string path;
    if (!DLL_ResolveLibrary(library, &path)) {
        dbg_csol->Output("LoadLibraryA failed with error code %d\n", EACCES);
        dbg_csol->Output("refused library name \"%s\": only a file of the game's folder loads\n", library ? library : "");
        return -1;
    }
    void* handle = LoadLibraryFor(path);
    bool loadedNow = false;
    if (!handle) {
        const char* error = nullptr;
        errno = 0;
        handle = HostLibrary_Open(path.c_str(), &error);
        if (!handle) {
            dbg_csol->Output("LoadLibraryA failed with error code %d\n", errno ? errno : ENOENT);
            if (error) dbg_csol->Output("%s\n", error);
            return -1;
        }
        loadedNow = true;
    }
    void* entry = HostLibrary_Symbol(handle, function);
    bool stdcall = false;
    if (!entry) {
        int bytes = 0;
        // Texts count 4 bytes and reals 8. Function Add with kinds real and text is looked up as
        // "_Add@12".
        for (int i = 0; i < argumentCount; ++i) bytes += argumentKinds[i] == DLL_KIND_TEXT ? 4 : 8;
        std::string decorated = "_" + std::string(function) + "@" + std::to_string(bytes);
        entry = HostLibrary_Symbol(handle, decorated.c_str());
        stdcall = entry != nullptr;
    }
    auto* r = static_cast<ExternalFunction*>(std::calloc(1, sizeof(ExternalFunction)));
    if (r) {
        r->libraryPath = CopyText(path.c_str());
        r->functionName = CopyText(function);
    }
    // A failure after opening also frees the partial record, so no record without an entry point
    // is ever stored.
    if (!entry || !r || !r->libraryPath || !r->functionName || !Append(r)) {
        FreeRecord(r);
        // A library loaded for nothing is let go again.
        if (loadedNow) HostLibrary_Close(handle);
        return -1;
    }
    r->libraryHandle = handle;
    r->entryPoint = entry;
    r->stdcall = stdcall;
    r->argumentCount = argumentCount;
    for (int i = 0; i < argumentCount; ++i) {
        // Any kind other than text is stored as real.
        r->argumentKinds[i] = argumentKinds[i] == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
    }
    r->resultKind = resultIsText ? DLL_KIND_TEXT : DLL_KIND_REAL;
    // Any function whose name contains this word is called at once, with the four services in the
    // order RegisterCallbacksFn lists.
    if (std::strstr(function, "RegisterCallbacks")) {
        reinterpret_cast<RegisterCallbacksFn>(entry)(Async_PostEvent, DS_CreateMapFromPairs, DS_LockedMapAddReal,
                                                     DS_LockedMapAddString);
    }
    return g_count - 1;
}

// The result starts as real 0 and stays so when the index, argument count or handle is wrong, or
// when external calls are turned off.
void DLL_Call(int index, int argc, RValue* args, RValue* result) {
    RValue_Free(result);
    *result = RValue_MakeReal(0);
    if (index < 0 || index >= g_count) return;
    const ExternalFunction* r = g_records[index];
    if (argc != r->argumentCount || !r->libraryHandle || argc > DLL_MAX_ARGUMENTS) return;
    double reals[DLL_MAX_ARGUMENTS] = {};
    Text texts[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < argc; ++i) {
        switch (RValue_Kind(&args[i])) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        // These kinds all give a number through ZKGetReal; a string also keeps its text below, and
        // which of the two is passed depends on the kind declared for that argument.
        case VALUE_BOOL: reals[i] = ZKGetReal(args, i); break;
        default: break;
        }
        if (RValue_Kind(&args[i]) == VALUE_STRING) texts[i] = RValue_GetCString(&args[i]);
        else if (RValue_Kind(&args[i]) == VALUE_PTR) texts[i] = static_cast<Text>(args[i].ptr);
    }
    // Arguments are converted before this check, but nothing is called when the option is set.
    if (g_OptNoExternalCalls) return;
    if (r->resultKind == DLL_KIND_TEXT) {
        Text text = Call<Text>(r->entryPoint, argc, r->argumentKinds, reals, texts);
        RValue_SetString(result, text ? text : "");
    } else {
        double value = Call<double>(r->entryPoint, argc, r->argumentKinds, reals, texts);
        *result = RValue_MakeReal(value);
    }
}

// Closes the shared handle once, then clears it in every record with that path. Records stay in
// place, so their indices remain valid but inert.
void DLL_Free(const char* library) {
    std::string path;
    if (!DLL_ResolveLibrary(library, &path)) return;
    bool freed = false;
    for (int i = 0; i < g_count; ++i) {
        ExternalFunction* r = g_records[i];
        if (std::strcmp(r->libraryPath, path.c_str()) != 0 || !r->libraryHandle) continue;
        if (!freed) HostLibrary_Close(r->libraryHandle);
        freed = true;
        r->libraryHandle = nullptr;
    }
}

// The folders the game's file library asks the runner for (exported from the executable).
extern "C" const char* zk_runner_save_folder() { return Platform_GetSavePrePend(); }

// Returns a static buffer that each call overwrites; a folder too long for it gives an empty text.
extern "C" const char* zk_runner_game_folder() {
    static char folder[4096];
    std::string f = GameFolder();
    if (f.size() >= sizeof folder) return "";
    std::memcpy(folder, f.c_str(), f.size() + 1);
    return folder;
}

// Returns the full length of the upper-cased text, even when out holds less. "abc" with size 2
// writes "A" and returns 3.
extern "C" size_t zk_runner_text_upper(const char* text, char* out, size_t size) {
    char* upper = Text_ToUpper(text);
    const size_t n = std::strlen(upper);
    if (out && size > 0) {
        const size_t kept = n < size ? n : size - 1;
        std::memcpy(out, upper, kept);
        out[kept] = '\0';
    }
    MM_Free(upper);
    return n;
}

int DLL_Count() { return g_count; }

const ExternalFunction* DLL_Get(int index) { return index >= 0 && index < g_count ? g_records[index] : nullptr; }

// Frees the records and the array, but does not close any library handle.
void DLL_Release() {
    for (int i = 0; i < g_count; ++i) FreeRecord(g_records[i]);
    std::free(g_records);
    g_records = nullptr;
    g_count = g_capacity = 0;
}

#pragma once
// Functions of shared libraries that scripts define by name with their argument and result kinds, and
// call with script values. A library is loaded only from the game's folder: "X.dll" (any case) names
// <game folder>/libX.so and "X.so" names <game folder>/X.so; a name with a folder part is refused.
#include <cstdint>
#include <string>

#include "Code/Code_RValue.h"

constexpr int DLL_MAX_ARGUMENTS = 16;
constexpr int DLL_KIND_REAL = 0;
constexpr int DLL_KIND_TEXT = 1;

struct ExternalFunction {
    char* libraryPath;        // the resolved path
    void* libraryHandle;      // null once the library is freed
    char* functionName;
    void* entryPoint;
    bool stdcall;             // found only under its decorated name
    int32_t argumentCount;
    int32_t argumentKinds[DLL_MAX_ARGUMENTS];   // 1 text, 0 real
    int32_t resultKind;       // 1 text, 0 real
};

// The path a library name loads from; false (and "" in `path`) when the name is refused.
bool DLL_ResolveLibrary(const char* name, std::string* path);

// Loads the library when needed and binds the function; the new record's index, or -1 (the reason
// on the debug console). A function whose name holds "RegisterCallbacks" is called at once with the
// four runner services.
int DLL_Define(const char* library, const char* function, int convention, int argumentCount,
               const int* argumentKinds, bool resultIsText);
// Calls the function with `argc` values; the result is the number 0 whenever no call is made.
void DLL_Call(int index, int argc, RValue* args, RValue* result);
// Frees the library once and clears the handle of every record with its path.
void DLL_Free(const char* library);

// The save area and the game's folder (absolute, with a trailing '/'; "" when unknown), exported to
// the libraries the runner loads.
extern "C" const char* zk_runner_save_folder();
extern "C" const char* zk_runner_game_folder();
// string_upper's mapping for the libraries: writes the upper-case text into `out` (cut to `size`,
// always terminated when size > 0) and returns its full length in bytes.
extern "C" size_t zk_runner_text_upper(const char* text, char* out, size_t size);

int DLL_Count();
const ExternalFunction* DLL_Get(int index);   // null outside the registry
// Run-wide end: the records go (the libraries stay loaded until the process ends).
void DLL_Release();

/*
 * Wraps dlopen, dlsym and dlclose, with one process-wide symbol hook that HostLibrary_Symbol asks
 * before dlsym.
 */
#include "Host/Library/HostLibrary.h"

#include <dlfcn.h>

namespace {
HostLibrarySymbolHook g_symbolHook = nullptr;
void* g_symbolHookUser = nullptr;
}  // namespace

void* HostLibrary_Open(const char* absolutePath, const char** error) {
    if (!absolutePath || absolutePath[0] != '/') {
        if (error) *error = "not an absolute path";
        return nullptr;
    }
    void* handle = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
    // dlerror's text belongs to the loader and may be overwritten by a later dl call.
    if (!handle && error) *error = dlerror();
    return handle;
}

void* HostLibrary_Symbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    if (g_symbolHook)
        if (void* address = g_symbolHook(handle, name, g_symbolHookUser)) return address;
    return dlsym(handle, name);
}

void HostLibrary_Close(void* handle) {
    if (handle) dlclose(handle);
}

void HostLibrary_SetSymbolHook(HostLibrarySymbolHook hook, void* user) {
    g_symbolHook = hook;
    // The user pointer is cleared with the hook, so a removed hook leaves nothing behind.
    g_symbolHookUser = hook ? user : nullptr;
}

#pragma once
// Shared libraries loaded at run time: opened only from an absolute path (never searched for), with
// every symbol bound at once and kept out of the global namespace.

// The library's handle, or null; `error` (when given) then receives the loader's message.
void* HostLibrary_Open(const char* absolutePath, const char** error = nullptr);
// The export's address, or null.
void* HostLibrary_Symbol(void* handle, const char* name);
void HostLibrary_Close(void* handle);

// Tests: a lookup asked before the loader, whose non-null answer wins; null removes it. The ELF
// tools cannot make an export whose name holds '@', so only this reaches the decorated names.
using HostLibrarySymbolHook = void* (*)(void* handle, const char* name, void* user);
void HostLibrary_SetSymbolHook(HostLibrarySymbolHook hook, void* user);

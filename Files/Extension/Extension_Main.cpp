#include "Extension/Extension_Main.h"

#include "Code/Code_DataView.h"
#include "Extension/Extension_Class.h"
#include "Platform/MemoryManager.h"

namespace {
CExtensionPackage** g_packages = nullptr;
int g_count = 0;
}  // namespace

void Extension_Init() { Extension_Free(); }

void Extension_Free() {
    for (int i = 0; i < g_count; ++i) delete g_packages[i];
    MemoryManager::Free(g_packages);
    g_packages = nullptr;
    g_count = 0;
}

int Extension_AddPackage(CExtensionPackage* package) {
    MemoryManager::ReallocRef(&g_packages, sizeof(CExtensionPackage*) * static_cast<size_t>(g_count + 1), __FILE__,
                              __LINE__);
    g_packages[g_count] = package;
    return g_count++;
}

int Extension_GetPackageCount() { return g_count; }

CExtensionPackage* Extension_GetPackage(int n) { return n >= 0 && n < g_count ? g_packages[n] : nullptr; }

int Extension_FindFunction(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < g_count; ++i) {
        if (g_packages[i] == nullptr) continue;
        if (CExtensionFunction* f = g_packages[i]->FindFunction(name)) return f->GetId();
    }
    return -1;
}

bool Extension_Load(const DataView& block, size_t offset, size_t length) {
    Extension_Free();
    uint32_t count;
    if (!block.List(offset, offset + length, &count)) return false;
    if (count == 0) return true;
    g_packages = static_cast<CExtensionPackage**>(
        MemoryManager::Alloc(sizeof(CExtensionPackage*) * count, __FILE__, __LINE__, true));
    g_count = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref;
        block.U32(offset + 4 + 4 * static_cast<size_t>(i), &ref);
        if (ref == 0) continue;
        g_packages[i] = new CExtensionPackage();
        if (!g_packages[i]->Load(block, ref)) return false;
    }
    return true;
}

bool Extension_Prepare() { return true; }

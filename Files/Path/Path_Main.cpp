#include "Path/Path_Main.h"

#include "Path/Path_Class.h"
#include "Platform/MemoryManager.h"

namespace {
CPath** g_paths = nullptr;
int g_pathCount = 0;
}  // namespace

CPath* Path_Find(int index) { return index >= 0 && index < g_pathCount ? g_paths[index] : nullptr; }

int Path_Insert(CPath* path) {
    g_paths = static_cast<CPath**>(MM_Realloc(g_paths, sizeof(CPath*) * static_cast<size_t>(g_pathCount + 1)));
    g_paths[g_pathCount] = path;
    return g_pathCount++;
}

void Path_Init() { Path_Free(); }

void Path_Free() {
    for (int i = 0; i < g_pathCount; ++i) Path_Delete(g_paths[i]);
    MM_Free(g_paths);
    g_paths = nullptr;
    g_pathCount = 0;
}

bool Path_Load(const DataView&, size_t, size_t) { return true; }

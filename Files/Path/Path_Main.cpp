/*
 * Keeps every path in one file-local resource table and serves it by index: lookup, insertion,
 * creation under a generated name, removal, copying between slots and loading from a data block
 * all go through that table. Path_New, Path_Assign, Path_Delete and Path_ReadEntry make, copy,
 * destroy and parse the entries, and the table takes ownership of each path handed to it. A static
 * initialiser at the end registers Path_FindByName with the constant table, so names in game code
 * can resolve to these indices from start-up.
 */
#include "Path/Path_Main.h"

#include "Code/Code_ChunkList.h"
#include "Code/Code_Constant.h"
#include "Path/Path_Class.h"
#include "Services/ErrorReport.h"

namespace {
CResourceTable<CPath> g_paths(__FILE__, __LINE__);
}  // namespace

CPath* Path_Find(int index) { return g_paths.Find(index); }
bool Path_Exists(int index) { return g_paths.Exists(index); }
const char* Path_GetName(int index) { return g_paths.GetName(index); }
int Path_GetCount() { return g_paths.count; }
int Path_FindByName(const char* name) { return g_paths.FindByName(name); }

int Path_Insert(CPath* path) { return g_paths.Append(path, nullptr); }

int Path_Add() { return g_paths.AppendGenerated(Path_New(), "__newpath"); }

bool Path_Remove(int index) { return g_paths.Clear(index, Path_Delete); }

// The copy is a separate path made with Path_New and filled by Path_Assign, so the source and the
// copy each get their own slot.
int Path_Duplicate(int index) {
    const CPath* source = g_paths.Find(index);
    if (source == nullptr) return -1;
    CPath* copy = Path_New();
    Path_Assign(copy, source);
    return g_paths.AppendGenerated(copy, "__newpath");
}

bool Path_AssignIndex(int destination, int source) {
    const CPath* from = g_paths.Find(source);
    // The unsigned casts make one comparison reject both ends: a destination of -1 becomes a huge
    // value and fails, as does any index at or past count.
    if (from == nullptr || static_cast<uint32_t>(destination) >= static_cast<uint32_t>(g_paths.count)) return false;
    if (destination == source) {
        Error_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // A slot emptied by Path_Remove gets a fresh path before the copy, so the destination index
    // holds a path again.
    if (g_paths.records[destination] == nullptr) g_paths.records[destination] = Path_New();
    Path_Assign(g_paths.records[destination], from);
    return true;
}

// Freeing first means a second Init deletes the paths already held before the registry starts
// over.
void Path_Init() { Path_Free(); }

void Path_Free() { g_paths.Free(Path_Delete); }

bool Path_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(
        g_paths, block, offset, length,
        [](const DataView& v, size_t record) {
            // Each record gets its own path; when the read fails the partly read path is deleted
            // here and null is returned to ResourceTable_Load.
            CPath* path = Path_New();
            if (Path_ReadEntry(path, v, record)) return path;
            Path_Delete(path);
            return static_cast<CPath*>(nullptr);
        },
        Path_Delete);
}

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_PATH, Path_FindByName), true);
}  // namespace

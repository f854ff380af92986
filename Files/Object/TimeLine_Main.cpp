/*
 * Wraps a CResourceTable of time lines, with each entry point forwarding to the table. Make and
 * Destroy are the callbacks for building a time line from a record and for destroying one. Prepare
 * walks the table in index order, skips empty slots and sets event_object to each index before
 * that time line is prepared.
 */
#include "Object/TimeLine_Main.h"

#include "Code/Code_ChunkList.h"
#include "Object/TimeLine_Class.h"
#include "Run/Run_Event.h"

namespace {
CResourceTable<CTimeLine> g_timeLines(__FILE__, __LINE__);

void Destroy(CTimeLine* t) { delete t; }

// The table receives a time line only when its Load succeeds; a failed one is deleted here, and
// null reports the failure.
CTimeLine* Make(const DataView& v, size_t record) {
    auto* t = new CTimeLine();
    if (t->Load(v, record)) return t;
    delete t;
    return nullptr;
}
}  // namespace

CTimeLine* TimeLine_Find(int index) { return g_timeLines.Find(index); }
bool TimeLine_Exists(int index) { return g_timeLines.Exists(index); }
const char* TimeLine_GetName(int index) { return g_timeLines.GetName(index); }
int TimeLine_GetCount() { return g_timeLines.count; }
int TimeLine_FindByName(const char* name) { return g_timeLines.FindByName(name); }

int TimeLine_Add() { return g_timeLines.AppendGenerated(new CTimeLine(), "__newtimeline"); }

bool TimeLine_Delete(int index) { return g_timeLines.Erase(index, Destroy); }

void TimeLine_Init() { g_timeLines.Free(Destroy); }

bool TimeLine_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(g_timeLines, block, offset, length, Make, Destroy);
}

void TimeLine_Free() { g_timeLines.Free(Destroy); }
void TimeLine_Shutdown() { g_timeLines.Free(Destroy); }

bool TimeLine_Prepare() {
    for (int i = 0; i < g_timeLines.count; ++i) {
        CTimeLine* t = g_timeLines.records[i];
        if (t == nullptr) continue;
        event_object = i;
        if (!t->Prepare()) return false;
    }
    return true;
}

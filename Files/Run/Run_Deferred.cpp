#include "Run/Run_Deferred.h"

#include "Debug/Profiler.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

List<CInstance>* ActivationList = nullptr;
List<CInstance>* ObjectChangeList = nullptr;
List<CInstance>* DepthChangeList = nullptr;
uint64_t g_DispatchSerial = 0;

namespace {

void RemoveAll(List<CInstance>* list, CInstance* instance) {
    if (!list) return;
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i] != instance) list->items[kept++] = list->items[i];
    list->count = kept;
}

}  // namespace

void Instance_RemoveFromDeferredLists(CInstance* instance) {
    RemoveAll(ActivationList, instance);
    RemoveAll(ObjectChangeList, instance);
    RemoveAll(DepthChangeList, instance);
}

void Run_ProcessDeferredLists() {
    ProfilerScope section(6, kProfUpdateActiveLists);
    CRoom* room = g_RunRoom;
    if (ActivationList && ActivationList->count > 0) {
        Room_ApplyActivation(room, ActivationList->items, ActivationList->count);
        // Layer elements already followed the activation when it was set (CInstance::SetDeactivated).
        ActivationList->count = 0;
    }
    if (ObjectChangeList && ObjectChangeList->count > 0) {
        for (int32_t i = 0; i < ObjectChangeList->count; ++i) ObjectChangeList->items[i]->ApplyObjectChange();
        ObjectChangeList->count = 0;
    }
    if (DepthChangeList && DepthChangeList->count > 0) {
        if (room != nullptr) {
            // All out first, then all in: each one is placed among instances already at their depths.
            // Only instances of the room's active list go back into it.
            for (int32_t i = 0; i < DepthChangeList->count; ++i) {
                CInstance*& p = DepthChangeList->items[i];
                if (p->deactivated || p->roomList != &room->activeInstances) p = nullptr;
                else InstanceList_Remove(&room->activeInstances, p);
            }
            for (int32_t i = 0; i < DepthChangeList->count; ++i)
                if (CInstance* p = DepthChangeList->items[i]) InstanceList_InsertByDepth(&room->activeInstances, p);
        }
        // Layer elements already moved when the depth was set (the depth setter).
        DepthChangeList->count = 0;
    }
}

void Run_DeferredInit() {
    Run_DeferredRelease();
    ActivationList = new List<CInstance>();
    ObjectChangeList = new List<CInstance>();
    DepthChangeList = new List<CInstance>();
    g_DispatchSerial = 0;
}

void Run_DeferredRelease() {
    delete ActivationList;
    delete ObjectChangeList;
    delete DepthChangeList;
    ActivationList = ObjectChangeList = DepthChangeList = nullptr;
}

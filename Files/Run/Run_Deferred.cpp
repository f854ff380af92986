#include "Run/Run_Deferred.h"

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

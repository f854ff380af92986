#include "IO/IO_Http.h"

#include <mutex>
#include <utility>
#include <vector>

#include "Object/Object_Class.h"
#include "Run/Run_Event.h"
#include "Support/Support_Data_Structures.h"

namespace {
std::mutex g_asyncLock;
std::vector<std::pair<int, int>> g_asyncQueue;
int g_currentMap = -1;
}  // namespace

void Async_ProcessQueue() {
    DsMutexGuard store;
    int map, event;
    while (Async_TakeEvent(&map, &event)) {
        g_currentMap = map;
        if (event >= 60) Instance_PerformEventAll(EVENT_OTHER, event);
        g_currentMap = -1;
        DS_DestroyMap(map);
    }
}

int Async_CurrentMap() { return g_currentMap; }

void Async_PostEvent(int mapIndex, int eventNumber) {
    std::lock_guard<std::mutex> lock(g_asyncLock);
    g_asyncQueue.emplace_back(mapIndex, eventNumber);
}

bool Async_TakeEvent(int* mapIndex, int* eventNumber) {
    std::lock_guard<std::mutex> lock(g_asyncLock);
    if (g_asyncQueue.empty()) return false;
    *mapIndex = g_asyncQueue.front().first;
    *eventNumber = g_asyncQueue.front().second;
    g_asyncQueue.erase(g_asyncQueue.begin());
    return true;
}

void Async_Release() {
    std::vector<std::pair<int, int>> queued;
    {
        std::lock_guard<std::mutex> lock(g_asyncLock);
        queued.swap(g_asyncQueue);
    }
    for (const auto& e : queued) DS_DestroyMap(e.first);
}

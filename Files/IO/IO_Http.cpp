#include "IO/IO_Http.h"

#include <mutex>
#include <utility>
#include <vector>

#include "Support/Support_Data_Structures.h"

namespace {
std::mutex g_asyncLock;
std::vector<std::pair<int, int>> g_asyncQueue;
}  // namespace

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

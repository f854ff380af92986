#include "IO/IO_Http.h"

#include "Buffer/Buffer_Manager.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Thread.h"

namespace {
HttpRequest* g_first = nullptr;
int32_t g_nextId = 0;

// A posted event has its map and number already: the result hands them over.
int PostedResult(HttpRequest* request, int* map) {
    *map = request->map;
    request->map = -1;
    return request->eventNumber;
}
}  // namespace

Mutex& Http_Mutex() {
    // Made on first use and kept for the process: worker threads may still take it during exit.
    static Mutex* lock = new Mutex("HttpMutex");
    return *lock;
}

int32_t Http_NextId() {
    MutexLock lock(Http_Mutex());
    return g_nextId++;
}

HttpRequest* Http_AddRequest(const char* url) {
    auto* request = new HttpRequest();
    if (url) {
        const size_t n = std::strlen(url) + 1;
        request->url = static_cast<char*>(MM_Alloc(n));
        std::memcpy(request->url, url, n);
    }
    MutexLock lock(Http_Mutex());
    request->id = g_nextId++;
    HttpRequest** at = &g_first;
    while (*at) at = &(*at)->next;
    *at = request;
    return request;
}

HttpRequest* Http_FirstRequest() { return g_first; }

void Http_Unlink(HttpRequest* request) {
    MutexLock lock(Http_Mutex());
    for (HttpRequest** at = &g_first; *at; at = &(*at)->next) {
        if (*at != request) continue;
        *at = request->next;
        request->next = nullptr;
        return;
    }
}

void Http_Delete(HttpRequest* request) {
    if (request == nullptr) return;
    MM_Free(request->url);
    delete request;
}

void Http_CheckThreads() {}

int Http_ProgressMap(HttpRequest* request, int* map) {
    *map = DS_CreateMapFromPairs(5, "id", static_cast<double>(request->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                                 request->url ? request->url : "", "contentLength",
                                 static_cast<double>(request->contentLength), nullptr, "sizeDownloaded",
                                 static_cast<double>(request->sizeDownloaded), nullptr);
    return 62;
}

void Async_PostEvent(int mapIndex, int eventNumber) {
    HttpRequest* request = Http_AddRequest(nullptr);
    MutexLock lock(Http_Mutex());
    request->map = mapIndex;
    request->eventNumber = eventNumber;
    request->result = PostedResult;
    request->state = HTTP_STATE_FINISHED;
    request->done = true;
}

void Async_PostEventWithBuffer(int mapIndex, int eventNumber, int bufferIndex) {
    HttpRequest* request = Http_AddRequest(nullptr);
    MutexLock lock(Http_Mutex());
    request->map = mapIndex;
    request->eventNumber = eventNumber;
    request->result = PostedResult;
    request->data = new int(bufferIndex);
    request->cleanUp = [](HttpRequest* r) {
        auto* index = static_cast<int*>(r->data);
        Buffer_Free(*index);
        delete index;
        r->data = nullptr;
    };
    request->state = HTTP_STATE_FINISHED;
    request->done = true;
}

bool Async_TakeEvent(int* mapIndex, int* eventNumber) {
    MutexLock lock(Http_Mutex());
    for (HttpRequest** at = &g_first; *at; at = &(*at)->next) {
        HttpRequest* request = *at;
        if (request->result != PostedResult) continue;
        *at = request->next;
        *mapIndex = request->map;
        *eventNumber = request->eventNumber;
        Http_Delete(request);
        return true;
    }
    return false;
}

void Async_Release() {
    MutexLock lock(Http_Mutex());
    while (HttpRequest* request = g_first) {
        g_first = request->next;
        if (request->cleanUp) request->cleanUp(request);
        if (request->map >= 0) DS_DestroyMap(request->map);
        Http_Delete(request);
    }
    g_nextId = 0;
}

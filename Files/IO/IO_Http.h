#pragma once
// The asynchronous request list: HTTP requests and the other asynchronous contexts whose results the
// step's async phase hands to the game as events carrying a ds_map. Worker threads change requests
// only while holding "HttpMutex"; the async phase walks the list on the main thread holding it too.
#include <cstdint>

class Mutex;

// Request states the async phase acts on.
enum : int32_t { HTTP_STATE_DOWNLOADING = 3, HTTP_STATE_FINISHED = 7 };

struct HttpRequest;
// Builds the request's event map in *map and answers the event number (above 59 to be dispatched).
using HttpResultCallback = int (*)(HttpRequest* request, int* map);
using HttpRequestCallback = void (*)(HttpRequest* request);

struct HttpRequest {
    int32_t id = 0;
    int32_t state = 0;
    bool done = false;             // the async phase has something to deliver
    char* url = nullptr;           // tracked allocation, owned
    int64_t contentLength = 0;     // total size, when known
    int64_t sizeDownloaded = 0;    // bytes received so far
    HttpRequestCallback perStep = nullptr;
    HttpResultCallback result = nullptr;
    HttpRequestCallback cleanUp = nullptr;
    void* data = nullptr;          // the callbacks' own record
    int32_t eventNumber = 0;       // a posted event's number
    int32_t map = -1;              // a posted event's map
    HttpRequest* next = nullptr;
};

// The lock over the request list ("HttpMutex", recursive).
Mutex& Http_Mutex();
// A fresh request id (0, 1, 2, ...; one counter for every kind of request).
int32_t Http_NextId();
// A new request (state 0, not done, a fresh id, the url copied when given) at the end of the list.
HttpRequest* Http_AddRequest(const char* url);
// The head of the list; walk it only while holding Http_Mutex.
HttpRequest* Http_FirstRequest();
// Takes the request out of the list (nothing when it is not there).
void Http_Unlink(HttpRequest* request);
// Frees the request and its url (it must be out of the list).
void Http_Delete(HttpRequest* request);
// Marks requests whose worker threads have finished as done. No workers run yet: nothing to mark.
void Http_CheckThreads();
// The progress map of a download: "id", "status" 1, "url", "contentLength", "sizeDownloaded". 62.
int Http_ProgressMap(HttpRequest* request, int* map);

// Queues an event that carries the map (event number: 75 the system event), delivered by the next
// async phase, which then destroys the map. Any thread.
void Async_PostEvent(int mapIndex, int eventNumber);
// Async_PostEvent for an event whose map names a byte buffer made for it: the buffer is freed with
// the request's clean-up.
void Async_PostEventWithBuffer(int mapIndex, int eventNumber, int bufferIndex);
// Takes the oldest posted event off the list: its map (the caller owns it from then on) and number.
// False when none waits.
bool Async_TakeEvent(int* mapIndex, int* eventNumber);
// Drops every request, running clean-ups and destroying the maps of posted events.
void Async_Release();


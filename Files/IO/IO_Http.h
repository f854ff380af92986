#pragma once
// The asynchronous request list: HTTP requests and the other asynchronous contexts whose results the
// step's async phase hands to the game as events carrying a ds_map. Only the main thread changes the
// list, holding "HttpMutex"; each HTTP request runs on a worker thread of its own (at most 8 at a
// time) that writes only its own request. A request is finished when its worker has ended, and only
// then are its response bytes read.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Mutex;

// Request states.
enum : int32_t {
    HTTP_STATE_CREATED = 1,
    HTTP_STATE_DOWNLOADING = 3,   // headers read, body arriving (progress events each frame)
    HTTP_STATE_SENT = 5,
    HTTP_STATE_POST_SENT = 6,
    HTTP_STATE_FINISHED = 7,      // waiting to be delivered
    HTTP_STATE_WAIT_POST = 8,     // waiting for a free worker
    HTTP_STATE_WAIT_GET = 9,
    HTTP_STATE_WAIT_FULL = 10,
};
enum HttpKind : int32_t { HTTP_KIND_EVENT = 0, HTTP_KIND_GET, HTTP_KIND_POST, HTTP_KIND_FULL };

struct HttpRequest;
// Builds the request's event map in *map and answers the event number (above 59 to be dispatched).
using HttpResultCallback = int (*)(HttpRequest* request, int* map);
using HttpRequestCallback = void (*)(HttpRequest* request);

struct HttpRequest {
    int32_t id = 0;
    std::atomic<int32_t> state{0};
    bool done = false;                       // active: the async phase looks at it
    char* url = nullptr;                     // tracked allocation, owned
    std::atomic<int64_t> contentLength{0};   // the response's Content-Length, -1 when not known
    std::atomic<int64_t> sizeDownloaded{0};  // body bytes received so far
    HttpRequestCallback perStep = nullptr;
    HttpResultCallback result = nullptr;
    HttpRequestCallback cleanUp = nullptr;
    void* data = nullptr;                    // the callbacks' own record
    int32_t eventNumber = 0;                 // a posted event's number
    int32_t map = -1;                        // a posted event's map
    HttpRequest* next = nullptr;

    // HTTP requests only. The worker owns everything below until it has ended.
    int32_t kind = HTTP_KIND_EVENT;
    int32_t httpStatus = 200;                // from the response; stays 200 when none came
    int32_t headersMap = -1;                 // response headers, destroyed with the request
    std::string method;
    std::vector<std::string> headerLines;    // "Name: value", checked
    std::vector<unsigned char> body;         // sent as the request body
    bool hasBody = false;
    std::vector<unsigned char> response;     // exactly the received body bytes
    bool tooLarge = false;                   // the body passed the size limit: delivered as failed
    std::string errorText;                   // the first failure, "step: message\n"
};

// The lock over the request list ("HttpMutex", recursive). Lock order: before the store lock.
Mutex& Http_Mutex();
// A fresh request id (0, 1, 2, ...; one counter for every kind of request).
int32_t Http_NextId();
// The id the next request will get (the counter is not advanced).
int32_t Http_PeekNextId();
// A new request (state 0, not done, a fresh id, the url copied when given), at the end of the list
// or, for HTTP requests, at its head.
HttpRequest* Http_AddRequest(const char* url, bool atHead = false);
// The head of the list; walk it only while holding Http_Mutex.
HttpRequest* Http_FirstRequest();
// Takes the request out of the list (nothing when it is not there).
void Http_Unlink(HttpRequest* request);
// Frees the request, its url and its headers map (it must be out of the list).
void Http_Delete(HttpRequest* request);
// Unlinks and deletes.
void Http_RemoveRequest(HttpRequest* request);

// Request start (main thread): the new request's id, or -1 when none was made. The request starts at
// once or waits while 8 workers run.
int32_t Http_Get(const char* url, int ignored, HttpResultCallback result, HttpRequestCallback cleanUp, void* data);
int32_t Http_Post(const char* url, const char* body, HttpResultCallback result, HttpRequestCallback cleanUp,
                  void* data);
// Any method with checked header lines and a body (bodyLength < 0: the body's text length; a null
// body: none). A method that is not a word of letters is refused with a console line (-1); null is GET.
int32_t Http_Request(const char* url, const char* method, const std::vector<std::string>& headerLines,
                     const void* body, HttpResultCallback result, HttpRequestCallback cleanUp, void* data,
                     int64_t bodyLength);
// Marks requests whose workers have ended as finished (state 7), printing their failures when the
// built-ins asked for that, and starts waiting requests, oldest first, in the freed slots. Called by
// the async phase every frame.
void Http_PollThreads();
// Workers running now.
int Http_WorkerCount();
// Set by every http_* built-in: failures are printed as "HttpError:%s\n".
void Http_SetPrintErrors(bool on);
// The largest response body kept; a longer one is delivered as a failure. 64 MiB unless changed.
void Http_SetMaxBodyBytes(int64_t bytes);
int64_t Http_MaxBodyBytes();
// True when the text starts with "http://" or "https://" exactly.
bool Http_UrlAllowed(const char* url);
// True for a method of one or more letters and nothing else, so it cannot reach into the request line.
bool Http_MethodAllowed(const char* method);
// Checks a header for a request: the name must be a token, the value free of CR, LF and NUL. False
// (with a console line) when it is not; else "Name: value" in *line.
bool Http_MakeHeaderLine(const char* name, const char* value, std::string* line);
// Splits raw response header text at every CR and LF; each piece holding ": " gives a key and a
// value added to the map when the key is new; other pieces (the status line) are skipped. Takes the
// store lock.
void Http_ParseResponseHeaders(int mapIndex, const char* text, size_t length);

// The result callbacks of the built-ins: event 62 with "id", "url", "result", "http_status",
// "response_headers" and "status" (0 when bytes were received, else -1).
int Http_OnTextResult(HttpRequest* request, int* map);     // "result": the body as text, cut at a zero
int Http_OnBufferResult(HttpRequest* request, int* map);   // data: the buffer index
int Http_OnFileResult(HttpRequest* request, int* map);     // data: the file name (memory manager), freed
// The progress map of a download: "id", "status" 1, "url", "contentLength", "sizeDownloaded". 62.
int Http_ProgressMap(HttpRequest* request, int* map);

// Queues an event that carries the map (event number: 75 the system event), delivered by the next
// async phase, which then destroys the map. Any thread.
void Async_PostEvent(int mapIndex, int eventNumber);
// The same, freeing the buffer (when the index is 0 or more) after delivery.
void Async_PostEventWithBuffer(int mapIndex, int bufferIndex, int eventNumber);
// Takes the oldest posted event off the list: its map (the caller owns it from then on) and number.
// False when none waits.
bool Async_TakeEvent(int* mapIndex, int* eventNumber);
// Stops and joins every worker, then drops every request, running clean-ups and destroying the maps.
void Async_Release();

/*
 * Runs HTTP transfers on worker threads and keeps one linked list of requests that also queues
 * posted async events. Http_Get, Http_Post and Http_Request build a request with Http_Make, then
 * Http_Start lists it at the head under Http_Mutex and gives it one of at most eight worker slots,
 * or marks it waiting. Each worker runs RunRequest, whose RequestSink fills the status, headers
 * map and body and enforces the body limit. Http_PollThreads joins finished workers, marks their
 * requests finished and starts waiting ones oldest first. The Http_On*Result functions turn a
 * finished request into a ds_map, and Async_Release joins every worker and deletes every listed
 * request.
 */
#include "IO/IO_Http.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Host/Http/HostHttp.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// Caps concurrent transfers; requests past this wait in the list until Http_PollThreads frees a
// slot.
constexpr int kMaxWorkers = 8;
// Workers only run the transfer. A stack of this size is ample for it, and eight of them stay in
// the C library's stack cache, so starting and joining a worker maps and unmaps no memory (the
// system's 8 MiB default does not fit: every join unmapped a stack and flushed every core's TLB).
constexpr size_t kWorkerStackBytes = size_t{1} << 20;

// Pairs a thread with its request so that after the join, polling can mark that request finished.
struct Worker {
    Thread* thread;
    HttpRequest* request;
};

// Head of the request list, newest first; it is changed under Http_Mutex.
HttpRequest* g_first = nullptr;
// Ids count up from 0 across requests, reserved ids and posted events; Async_Release sets this
// back to 0.
int32_t g_nextId = 0;
// Slots 0 to g_workerCount-1 are in use; JoinWorker fills a freed slot with the last one, so slot
// order is not kept.
Worker g_workers[kMaxWorkers];
int g_workerCount = 0;
bool g_printErrors = false;
// 64 << 20 is 67108864 bytes. It is atomic because worker threads read it through
// Http_MaxBodyBytes.
std::atomic<int64_t> g_maxBody{int64_t{64} << 20};
// Raised while the list is released: running exchanges end at their next progress check.
std::atomic<bool> g_stopping{false};

// Output is dropped when main_csol is null.
void Console(const char* fmt, const char* text) {
    if (main_csol) main_csol->Output(fmt, text);
}

// A posted event has its map and number already: the result hands them over.
int Async_EventResult(HttpRequest* request, int* map) {
    *map = request->map;
    // Setting -1 passes ownership of the map to the caller, so Async_Release will not destroy it.
    request->map = -1;
    return request->eventNumber;
}

void Async_EventCleanup(HttpRequest* request) {
    // data holds a buffer index rather than a pointer; -1, as posted by Async_PostEvent, means no
    // buffer.
    const auto buffer = static_cast<int>(reinterpret_cast<intptr_t>(request->data));
    if (buffer >= 0) Buffer_Free(buffer);
}

// Copies the text with its terminating NUL into MM_Alloc memory; for urls, Http_Delete frees the
// copy.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MM_Alloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// Hears one exchange on the worker thread and fills the request.
class RequestSink : public HostHttpSink {
public:
    explicit RequestSink(HttpRequest* r) : m_r(r) {}
    // Status, headers, length and the DOWNLOADING state are published before the limit check. A
    // declared length over the limit is refused at once, and a positive one reserves the whole
    // body up front.
    bool OnHeaders(int status, const char* const* lines, int count, int64_t contentLength) override {
        m_r->httpStatus = status;
        for (int i = 0; i < count; ++i) Http_ParseResponseHeaders(m_r->headersMap, lines[i], std::strlen(lines[i]));
        m_r->contentLength.store(contentLength, std::memory_order_relaxed);
        m_r->state.store(HTTP_STATE_DOWNLOADING, std::memory_order_release);
        if (contentLength > Http_MaxBodyBytes()) return Refuse();
        if (contentLength > 0) m_r->response.reserve(static_cast<size_t>(contentLength));
        return true;
    }
    bool OnBody(const void* bytes, size_t count) override {
        // The limit applies to the total after appending, so a body of exactly the limit passes.
        // Example: limit 100, 90 held, 20 arriving gives 110 > 100, which refuses.
        if (static_cast<int64_t>(m_r->response.size() + count) > Http_MaxBodyBytes()) return Refuse();
        const auto* p = static_cast<const unsigned char*>(bytes);
        m_r->response.insert(m_r->response.end(), p, p + count);
        m_r->sizeDownloaded.store(static_cast<int64_t>(m_r->response.size()), std::memory_order_release);
        return true;
    }
    // True only while Async_Release is joining workers.
    bool Cancelled() override { return g_stopping.load(std::memory_order_relaxed); }

private:
    // Marks the request too large, drops the partial body and its memory and resets
    // sizeDownloaded, then returns false from the callback that hit the limit.
    bool Refuse() {
        m_r->tooLarge = true;
        m_r->response.clear();
        m_r->response.shrink_to_fit();
        m_r->sizeDownloaded.store(0, std::memory_order_release);
        return false;
    }
    HttpRequest* m_r;
};

// Runs on the worker thread. GET and POST kinds use fixed method names, so both get SENT. A full
// request gets SENT for GET, POST_SENT for POST, and keeps CREATED for any other method.
int RunRequest(Thread* self) {
    auto* r = static_cast<HttpRequest*>(self->Data());
    const char* method = r->kind == HTTP_KIND_GET ? "GET" : r->kind == HTTP_KIND_POST ? "POST" : r->method.c_str();
    if (r->kind != HTTP_KIND_FULL || r->method == "GET")
        r->state.store(HTTP_STATE_SENT);
    else if (r->method == "POST")
        r->state.store(HTTP_STATE_POST_SENT);
    // These pointers point into r->headerLines and stay valid because the strings outlive
    // HostHttp_Perform.
    std::vector<const char*> lines;
    for (const std::string& l : r->headerLines) lines.push_back(l.c_str());
    HostHttpRequest request;
    request.url = r->url;
    request.method = method;
    request.headers = lines.data();
    request.headerCount = static_cast<int>(lines.size());
    request.body = r->body.data();
    // -1 means no body, which differs from an empty body: a POST with "" sends length 0.
    request.bodyLength = r->hasBody ? static_cast<int64_t>(r->body.size()) : -1;
    RequestSink sink(r);
    HostHttpResult result;
    HostHttp_Perform(request, sink, &result);
    if (result.ok) return 0;
    // On failure, "step: message" is stored for Http_PollThreads to print; snprintf cuts it to 511
    // characters.
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s\n", result.failedStep, result.message);
    r->errorText = text;
    return -1;
}

// False when every worker slot is taken. A thread the system cannot make drops the request.
bool Http_StartThread(HttpRequest* request) {
    // Returns false only when full, and the caller then marks the request waiting. A failed thread
    // start logs, unlinks and deletes the request and returns true, so nobody marks the deleted
    // request waiting.
    if (g_workerCount >= kMaxWorkers) return false;
    request->state.store(HTTP_STATE_CREATED);
    auto* thread = new Thread();
    if (!thread->Start(RunRequest, request, Thread::Normal, kWorkerStackBytes)) {
        char text[64];
        std::snprintf(text, sizeof text, "Create Http Thread: error %d\n", thread->LastError());
        Console("HttpError:%s", text);
        delete thread;
        Http_RemoveRequest(request);
        return true;
    }
    g_workers[g_workerCount++] = Worker{thread, request};
    return true;
}

int32_t WaitingState(int32_t kind) {
    // Any kind other than POST or FULL waits as GET.
    return kind == HTTP_KIND_POST ? HTTP_STATE_WAIT_POST : kind == HTTP_KIND_FULL ? HTTP_STATE_WAIT_FULL : HTTP_STATE_WAIT_GET;
}

// Relies on the waiting states running contiguously from WAIT_POST to WAIT_FULL.
bool IsWaiting(int32_t state) { return state >= HTTP_STATE_WAIT_POST && state <= HTTP_STATE_WAIT_FULL; }

// Starts the oldest waiting request (requests enter at the head, so the one nearest the end).
bool Http_StartWaiting() {
    // The loop keeps the last match, which is the oldest because requests enter at the head. Event
    // entries and requests without done are skipped.
    MutexLock lock(Http_Mutex());
    HttpRequest* oldest = nullptr;
    for (HttpRequest* r = g_first; r; r = r->next)
        if (r->done && r->kind != HTTP_KIND_EVENT && IsWaiting(r->state.load())) oldest = r;
    if (oldest == nullptr) return false;
    // True is returned even when the start dropped the request, so polling goes on to the next
    // waiting one.
    Http_StartThread(oldest);
    return true;
}

// Makes the request, lists it at the head and starts it (or leaves it waiting).
int32_t Http_Start(HttpRequest* request) {
    // contentLength stays -1 until headers arrive. The headers map made here is destroyed by
    // Http_Delete.
    request->done = true;
    request->contentLength.store(-1);
    request->headersMap = DS_CreateMap();
    {
        MutexLock lock(Http_Mutex());
        request->id = g_nextId++;
        request->next = g_first;
        g_first = request;
    }
    // Read before the start attempt, because a thread that cannot be created deletes the request.
    const int32_t id = request->id;
    if (!Http_StartThread(request)) request->state.store(WaitingState(request->kind));
    return id;
}

HttpRequest* Http_Make(const char* url, int32_t kind, HttpResultCallback result, HttpRequestCallback cleanUp,
                       void* data) {
    // A null url or a failed library start logs and returns null; every caller then returns -1.
    // The url is copied, so the caller's string need not outlive the request.
    if (url == nullptr || !HostHttp_GlobalInit()) {
        Console("HttpError:%s", "InternetOpen: the HTTP library could not start\n");
        return nullptr;
    }
    auto* request = new HttpRequest();
    request->url = CopyText(url);
    request->kind = kind;
    request->result = result;
    request->cleanUp = cleanUp;
    request->data = data;
    return request;
}

// Waits for the thread, deletes it and moves the last slot here; callers must re-examine this slot
// index instead of advancing.
void JoinWorker(int slot) {
    g_workers[slot].thread->Join();
    delete g_workers[slot].thread;
    g_workers[slot] = g_workers[--g_workerCount];
}

// Allowed header-name characters: digits, ASCII letters and the listed punctuation.
bool IsTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

Mutex& Http_Mutex() {
    // Made on first use and kept for the process: worker threads may still take it during exit.
    static Mutex* lock = new Mutex("HttpMutex");
    return *lock;
}

// Reserves an id without making a request; Http_PeekNextId reads the next id without reserving it.
int32_t Http_NextId() {
    MutexLock lock(Http_Mutex());
    return g_nextId++;
}

int32_t Http_PeekNextId() {
    MutexLock lock(Http_Mutex());
    return g_nextId;
}

// The url is optional. With atHead false, the walk appends at the tail; the id is assigned under
// the lock.
HttpRequest* Http_AddRequest(const char* url, bool atHead) {
    auto* request = new HttpRequest();
    if (url) request->url = CopyText(url);
    MutexLock lock(Http_Mutex());
    request->id = g_nextId++;
    HttpRequest** at = &g_first;
    if (!atHead)
        while (*at) at = &(*at)->next;
    request->next = *at;
    *at = request;
    return request;
}

HttpRequest* Http_FirstRequest() { return g_first; }

// Does nothing when the request is not listed; clears next so the request holds no link into the
// list.
void Http_Unlink(HttpRequest* request) {
    MutexLock lock(Http_Mutex());
    for (HttpRequest** at = &g_first; *at; at = &(*at)->next) {
        if (*at != request) continue;
        *at = request->next;
        request->next = nullptr;
        return;
    }
}

// Ignores null and does not unlink; Http_RemoveRequest unlinks first. The headers map is destroyed
// only when one was made.
void Http_Delete(HttpRequest* request) {
    if (request == nullptr) return;
    MutexLock lock(Http_Mutex());
    if (request->headersMap >= 0) DS_DestroyMap(request->headersMap);
    MM_Free(request->url);
    delete request;
}

void Http_RemoveRequest(HttpRequest* request) {
    Http_Unlink(request);
    Http_Delete(request);
}

// The int argument is unused. Returns the request id, or -1 when no request could be made.
int32_t Http_Get(const char* url, int, HttpResultCallback result, HttpRequestCallback cleanUp, void* data) {
    HttpRequest* r = Http_Make(url, HTTP_KIND_GET, result, cleanUp, data);
    return r ? Http_Start(r) : -1;
}

// A null body is sent as empty with hasBody set, so length 0 goes out instead of -1; the form
// content type is always added.
int32_t Http_Post(const char* url, const char* body, HttpResultCallback result, HttpRequestCallback cleanUp,
                  void* data) {
    HttpRequest* r = Http_Make(url, HTTP_KIND_POST, result, cleanUp, data);
    if (r == nullptr) return -1;
    if (body == nullptr) body = "";
    r->body.assign(body, body + std::strlen(body));
    r->hasBody = true;
    r->headerLines.emplace_back("Content-Type: application/x-www-form-urlencoded");
    return Http_Start(r);
}

int32_t Http_Request(const char* url, const char* method, const std::vector<std::string>& headerLines,
                     const void* body, HttpResultCallback result, HttpRequestCallback cleanUp, void* data,
                     int64_t bodyLength) {
    // The method is checked before anything is made, so a refused method leaves no request behind.
    // A null method becomes GET.
    if (method && !Http_MethodAllowed(method)) {
        Console("http_request: method \"%s\" refused: not a valid method\n", method);
        return -1;
    }
    HttpRequest* r = Http_Make(url, HTTP_KIND_FULL, result, cleanUp, data);
    if (r == nullptr) return -1;
    r->method = method ? method : "GET";
    r->headerLines = headerLines;
    if (body != nullptr) {
        // A negative length means NUL-terminated text: "a=1" with -1 sends 3 bytes.
        if (bodyLength < 0) bodyLength = static_cast<int64_t>(std::strlen(static_cast<const char*>(body)));
        const auto* p = static_cast<const unsigned char*>(body);
        r->body.assign(p, p + bodyLength);
        r->hasBody = true;
    }
    return Http_Start(r);
}

void Http_PollThreads() {
    // Each worker that stopped running is joined, its error optionally printed and its request
    // marked FINISHED. Free slots are then filled oldest first until no request waits.
    for (int slot = 0; slot < g_workerCount;) {
        if (g_workers[slot].thread->Running()) {
            ++slot;
            continue;
        }
        HttpRequest* r = g_workers[slot].request;
        JoinWorker(slot);
        if (!r->errorText.empty() && g_printErrors) Console("HttpError:%s", r->errorText.c_str());
        r->state.store(HTTP_STATE_FINISHED);
    }
    while (g_workerCount < kMaxWorkers && Http_StartWaiting()) {
    }
}

int Http_WorkerCount() { return g_workerCount; }
void Http_SetPrintErrors(bool on) { g_printErrors = on; }
void Http_SetMaxBodyBytes(int64_t bytes) { g_maxBody.store(bytes); }
int64_t Http_MaxBodyBytes() { return g_maxBody.load(); }

bool Http_UrlAllowed(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

bool Http_MethodAllowed(const char* method) {
    // Only non-empty ASCII letters pass: "PATCH" passes, while "M-SEARCH" and "" are refused.
    if (!method || !*method) return false;
    for (const char* p = method; *p; ++p)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) return false;
    return true;
}

bool Http_MakeHeaderLine(const char* name, const char* value, std::string* line) {
    // The name must be non-empty token characters, and the value must contain no CR or LF.
    // Example: ("Accept", "text/plain") gives "Accept: text/plain".
    bool ok = name && *name && value;
    for (const char* p = name; ok && *p; ++p) ok = IsTokenChar(static_cast<unsigned char>(*p));
    for (const char* p = value; ok && *p; ++p) ok = *p != '\r' && *p != '\n';
    if (!ok) {
        Console("http_request: header \"%s\" skipped: not a valid header\n", name ? name : "");
        return false;
    }
    *line = std::string(name) + ": " + value;
    return true;
}

// Splits on CR or LF and adds each piece containing ": " as name to rest. Status lines and the
// empty piece between CR and LF are skipped: "A: 1\r\nB: 2" adds A→1 and B→2. The ds lock is held
// for the whole parse.
void Http_ParseResponseHeaders(int mapIndex, const char* text, size_t length) {
    DsMutexGuard ds;
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string piece(text + start, end - start);
        const size_t colon = piece.find(": ");
        if (colon != std::string::npos)
            DS_LockedMapAddString(mapIndex, piece.substr(0, colon).c_str(), piece.c_str() + colon + 2);
        start = end + 1;
    }
}

// The text ends at the first NUL or at the body's end; status is 0 when any byte arrived and -1
// otherwise. The user data in r->data is freed here.
int Http_OnTextResult(HttpRequest* r, int* map) {
    const auto* bytes = reinterpret_cast<const char*>(r->response.data());
    const std::string text = bytes ? std::string(bytes, strnlen(bytes, r->response.size())) : std::string();
    const bool received = !r->response.empty();
    *map = DS_CreateMapFromPairs(6, "id", static_cast<double>(r->id), nullptr, "url", 0.0, r->url ? r->url : "",
                                 "result", 0.0, text.c_str(), "http_status", static_cast<double>(r->httpStatus),
                                 nullptr, "response_headers", static_cast<double>(r->headersMap), nullptr, "status",
                                 received ? 0.0 : -1.0, nullptr);
    MM_Free(r->data);
    r->data = nullptr;
    return 62;
}

// r->data is a buffer index. The body is copied in at the buffer's position, which then moves to
// the returned end; result is that position, or -1 when no buffer has the index.
int Http_OnBufferResult(HttpRequest* r, int* map) {
    const auto index = static_cast<int>(reinterpret_cast<intptr_t>(r->data));
    IBuffer* buffer = Buffer_Find(index);
    const int64_t received = static_cast<int64_t>(r->response.size());
    double position = -1;
    if (buffer != nullptr) {
        if (received > 0) {
            const int64_t end = Buffer_CopyFromMemory(buffer, r->response.data(), received, 0, received,
                                                      buffer->position, true, false, false);
            if (end >= 0) buffer->Seek(BUFFER_SEEK_START, static_cast<int>(end));
        }
        position = buffer->position;
    }
    *map = DS_CreateMapFromPairs(8, "id", static_cast<double>(r->id), nullptr, "url", 0.0, r->url ? r->url : "",
                                 "result", position, nullptr, "http_status", static_cast<double>(r->httpStatus),
                                 nullptr, "response_headers", static_cast<double>(r->headersMap), nullptr,
                                 "contentLength", static_cast<double>(received), nullptr, "sizeDownloaded",
                                 static_cast<double>(received), nullptr, "status",
                                 received > 0 && buffer ? 0.0 : -1.0, nullptr);
    return 62;
}

// r->data is the save-file name. Nothing is written when the body was refused as too large or no
// name is set; the name is freed after the map is built.
int Http_OnFileResult(HttpRequest* r, int* map) {
    auto* name = static_cast<char*>(r->data);
    const bool written =
        !r->tooLarge && name && LoadSave_WriteSaveFile(name, r->response.data(), r->response.size());
    *map = DS_CreateMapFromPairs(6, "id", static_cast<double>(r->id), nullptr, "url", 0.0, r->url ? r->url : "",
                                 "result", 0.0, name ? name : "", "http_status", static_cast<double>(r->httpStatus),
                                 nullptr, "response_headers", static_cast<double>(r->headersMap), nullptr, "status",
                                 written ? 0.0 : -1.0, nullptr);
    MM_Free(name);
    r->data = nullptr;
    return 62;
}

// Status 1 marks progress; contentLength is -1 until headers arrive, and both counters are read
// while a worker may still change them.
int Http_ProgressMap(HttpRequest* request, int* map) {
    *map = DS_CreateMapFromPairs(5, "id", static_cast<double>(request->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                                 request->url ? request->url : "", "contentLength",
                                 static_cast<double>(request->contentLength.load()), nullptr, "sizeDownloaded",
                                 static_cast<double>(request->sizeDownloaded.load()), nullptr);
    return 62;
}

// Queues an event through the request list: the entry is finished and done from the start, and its
// Async_EventResult callback marks it for Async_TakeEvent.
void Async_PostEventWithBuffer(int mapIndex, int bufferIndex, int eventNumber) {
    HttpRequest* request = Http_AddRequest(nullptr);
    MutexLock lock(Http_Mutex());
    request->map = mapIndex;
    request->eventNumber = eventNumber;
    request->result = Async_EventResult;
    request->data = reinterpret_cast<void*>(static_cast<intptr_t>(bufferIndex));
    request->cleanUp = Async_EventCleanup;
    request->state = HTTP_STATE_FINISHED;
    request->done = true;
}

void Async_PostEvent(int mapIndex, int eventNumber) { Async_PostEventWithBuffer(mapIndex, -1, eventNumber); }

// Takes the first event entry from the head, runs its cleanup to free any buffer and deletes it;
// the caller then owns the map.
bool Async_TakeEvent(int* mapIndex, int* eventNumber) {
    MutexLock lock(Http_Mutex());
    for (HttpRequest** at = &g_first; *at; at = &(*at)->next) {
        HttpRequest* request = *at;
        if (request->result != Async_EventResult) continue;
        *at = request->next;
        *mapIndex = request->map;
        *eventNumber = request->eventNumber;
        request->cleanUp(request);
        Http_Delete(request);
        return true;
    }
    return false;
}

void Async_Release() {
    // Raising the flag makes Cancelled return true, so running transfers end and the joins below
    // return.
    g_stopping.store(true);
    while (g_workerCount > 0) JoinWorker(g_workerCount - 1);
    g_stopping.store(false);
    MutexLock lock(Http_Mutex());
    while (HttpRequest* request = g_first) {
        g_first = request->next;
        if (request->cleanUp) request->cleanUp(request);
        if (request->map >= 0) DS_DestroyMap(request->map);
        // Undelivered results own the user data the result callback would have freed.
        if (request->result == Http_OnFileResult || request->result == Http_OnTextResult) MM_Free(request->data);
        Http_Delete(request);
    }
    // Ids restart at 0 once the list is empty.
    g_nextId = 0;
}

#pragma once
// One HTTP exchange over libcurl, run to its end on the calling thread. Only http and https are
// spoken (redirects too, at most 5); certificates are checked; the proxy comes from the environment.
#include <cstddef>
#include <cstdint>

// What the caller hears while the exchange runs, all on the calling thread.
class HostHttpSink {
public:
    virtual ~HostHttpSink() = default;
    // The final response's header lines (status line first, no line ends), before its first body
    // byte; contentLength is -1 when the response gives none. False aborts the exchange.
    virtual bool OnHeaders(int status, const char* const* lines, int count, int64_t contentLength) = 0;
    // The next piece of the body. False aborts the exchange.
    virtual bool OnBody(const void* bytes, size_t count) = 0;
    // Asked now and then while waiting; true aborts the exchange.
    virtual bool Cancelled() { return false; }
};

struct HostHttpRequest {
    const char* url = nullptr;
    const char* method = "GET";           // GET sends no Accept line; HEAD reads no body
    const char* const* headers = nullptr; // "Name: value" lines, in order
    int headerCount = 0;
    const void* body = nullptr;           // sent when bodyLength >= 0 and the method is not GET
    int64_t bodyLength = -1;
};

struct HostHttpResult {
    bool ok = false;
    bool gotResponse = false;             // a status line arrived
    int status = 0;                       // the final response's status
    const char* failedStep = nullptr;     // "InternetConnect", "HttpSendRequest", ... when not ok
    char message[256] = {};               // libcurl's text for the failure
};

// Prepares libcurl once for the process; call on the main thread before the first exchange.
bool HostHttp_GlobalInit();
// Runs the exchange. The result says whether it ended well and, when not, which step failed.
void HostHttp_Perform(const HostHttpRequest& request, HostHttpSink& sink, HostHttpResult* result);
// True when the text is an http or https URL that parses; a URL on port 443 with http is rewritten to
// https (the secure flag of the port), into out (size bytes). False leaves out empty.
bool HostHttp_NormaliseUrl(const char* url, char* out, size_t size);
// Limits of what a response may carry.
constexpr int kHostHttpMaxHeaderLines = 128;
constexpr size_t kHostHttpMaxHeaderBytes = 64 * 1024;

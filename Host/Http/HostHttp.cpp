/*
 * Runs one HTTP exchange through libcurl, which is opened with dlopen on first use and reached
 * through one static table of bound entry points. HostHttp_Perform normalises the URL, sets up a
 * transfer handle with the caller's method, headers and body, and lets libcurl call three
 * functions that share one Exchange. Header lines are gathered per response, the first body piece
 * (or the end of a body-less transfer) hands them to the sink, and progress ticks ask the sink
 * whether to cancel. A failure is reported as a step name chosen from libcurl's code and whether a
 * status line arrived, plus a message.
 */
#include "Host/Http/HostHttp.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// libcurl is opened at the first use, not linked: it and the twenty-odd libraries it needs (TLS,
// name lookup, compression) would otherwise be mapped and relocated at every start of the runner,
// and most runs make no request. Null entries (the library missing) fail every exchange.
struct CurlLibrary {
    bool loaded = false;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// Loads the library once per process, since the static's initialiser runs once even with
// concurrent callers. loaded is true only when all fourteen names bound, so a library missing any
// of them counts as absent. The handle is never closed here, so the bound pointers stay valid for
// the whole run.
const CurlLibrary& Curl() {
    static const CurlLibrary library = [] {
        CurlLibrary l;
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return l;
        bool all = true;
        // Each lookup casts dlsym's void pointer to the member's own function-pointer type; one
        // failed name makes `all` false.
        auto bind = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            all = all && fn != nullptr;
        };
        bind(l.global_init, "curl_global_init");
        bind(l.easy_init, "curl_easy_init");
        bind(l.easy_setopt, "curl_easy_setopt");
        bind(l.easy_perform, "curl_easy_perform");
        bind(l.easy_getinfo, "curl_easy_getinfo");
        bind(l.easy_cleanup, "curl_easy_cleanup");
        bind(l.easy_strerror, "curl_easy_strerror");
        bind(l.slist_append, "curl_slist_append");
        bind(l.slist_free_all, "curl_slist_free_all");
        bind(l.url, "curl_url");
        bind(l.url_set, "curl_url_set");
        bind(l.url_get, "curl_url_get");
        bind(l.url_cleanup, "curl_url_cleanup");
        bind(l.free, "curl_free");
        l.loaded = all;
        return l;
    }();
    return library;
}

// State shared by the header, body and progress callbacks of one transfer, reached through the
// user pointer libcurl passes back. It lives on HostHttp_Perform's stack for exactly the length of
// the transfer.
struct Exchange {
    HostHttpSink* sink = nullptr;
    HostHttpResult* result = nullptr;
    CURL* curl = nullptr;
    std::vector<std::string> lines;   // the current response's header lines
    // Sum of the kept lines' lengths, without line ends, for the current response; checked against
    // kHostHttpMaxHeaderBytes.
    size_t headerBytes = 0;
    // Set at the first DeliverHeaders call, so OnHeaders runs at most once per exchange.
    bool headersDelivered = false;
    bool sinkRefused = false;
};

// "HTTP/1.1 200 OK" gives 200; 0 when the line has no number.
int StatusOf(const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return 0;
    // atoi stops at the next space, so "HTTP/2 404" gives 404 and "HTTP/1.1 OK" gives 0.
    return std::atoi(line.c_str() + space + 1);
}

// Hands the collected lines to the sink once; later calls return true without calling it again.
// The pointers in texts point into x.lines and are only valid during OnHeaders. A false answer
// sets sinkRefused, which HostHttp_Perform reports as the read step.
bool DeliverHeaders(Exchange& x) {
    if (x.headersDelivered) return true;
    x.headersDelivered = true;
    std::vector<const char*> texts;
    texts.reserve(x.lines.size());
    for (const std::string& l : x.lines) texts.push_back(l.c_str());
    curl_off_t length = -1;
    // A failed query keeps -1, the value the sink takes as no length given.
    if (Curl().easy_getinfo(x.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    if (x.sink->OnHeaders(x.result->status, texts.data(), static_cast<int>(texts.size()), length)) return true;
    x.sinkRefused = true;
    return false;
}

// libcurl calls this once per header line, line ends included, for every response of the transfer.
// Returning n every time keeps the transfer running even when a line is dropped, since any other
// count makes libcurl abort.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (after a redirect or an interim reply): only the last one counts.
        x.lines.clear();
        x.headerBytes = 0;
        x.result->gotResponse = true;
        x.result->status = StatusOf(line);
    }
    if (line.empty()) return n;
    // Past 128 lines or 64 KB of text, further lines of this response are dropped: with 65,530
    // bytes already kept, a 10-byte line would reach 65,540 > 65,536 and is skipped.
    if (x.lines.size() >= static_cast<size_t>(kHostHttpMaxHeaderLines) ||
        x.headerBytes + line.size() > kHostHttpMaxHeaderBytes)
        return n;   // beyond the limits: dropped
    x.headerBytes += line.size();
    x.lines.push_back(std::move(line));
    return n;
}

// Called for each piece of the body; the headers reach the sink before the first piece. Returning
// 0 instead of n makes libcurl stop with a write error, and sinkRefused lets HostHttp_Perform
// report that as the sink's refusal.
size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    if (!DeliverHeaders(x)) return 0;
    if (!x.sink->OnBody(data, n)) {
        x.sinkRefused = true;
        return 0;
    }
    return n;
}

// Called now and then because NOPROGRESS is turned off; a non-zero return aborts the transfer.
// sinkRefused stays false here, so a cancel is reported through StepOf.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& x = *static_cast<Exchange*>(user);
    return x.sink->Cancelled() ? 1 : 0;
}

// URL and protocol errors map to the URL step; lookup, connection and TLS handshake errors to the
// connect step; any other code to the read step once a status line arrived, otherwise to the send
// step.
const char* StepOf(CURLcode code, bool gotResponse) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "InternetCanonicalizeUrl";
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return "InternetConnect";
        default:
            return gotResponse ? "InternetReadFile" : "HttpSendRequest";
    }
}

}  // namespace

bool HostHttp_GlobalInit() {
    static std::once_flag once;
    static bool ok = false;
    // A missing library or a failing init leaves ok false for every later call as well.
    std::call_once(once, [] { ok = Curl().loaded && Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

bool HostHttp_NormaliseUrl(const char* url, char* out, size_t size) {
    // Emptying out before any check is what makes every false return leave it empty.
    if (size) out[0] = '\0';
    if (url == nullptr || size == 0 || !Curl().loaded) return false;
    CURLU* u = Curl().url();
    if (u == nullptr) return false;
    bool ok = false;
    char* scheme = nullptr;
    char* port = nullptr;
    char* whole = nullptr;
    if (Curl().url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
        Curl().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)) {
        // Port 443 always means TLS, whatever the scheme says.
        if (Curl().url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && std::strcmp(port, "443") == 0 &&
            std::strcmp(scheme, "http") == 0)
            Curl().url_set(u, CURLUPART_SCHEME, "https", 0);
        // The result is copied only when it fits with its terminator: a 30-character URL needs
        // size of at least 31.
        if (Curl().url_get(u, CURLUPART_URL, &whole, 0) == CURLUE_OK && std::strlen(whole) < size) {
            std::memcpy(out, whole, std::strlen(whole) + 1);
            ok = true;
        }
    }
    // Parts never fetched are still null here; each part that was fetched is freed whichever check
    // failed.
    Curl().free(scheme);
    Curl().free(port);
    Curl().free(whole);
    Curl().url_cleanup(u);
    return ok;
}

// Resetting the result first means nothing from an earlier call survives. The 2048-byte buffer
// means a normalised URL of 2048 characters or more fails as a bad URL.
void HostHttp_Perform(const HostHttpRequest& request, HostHttpSink& sink, HostHttpResult* result) {
    *result = HostHttpResult();
    std::string url(2048, '\0');
    if (!HostHttp_NormaliseUrl(request.url, url.data(), url.size())) {
        result->failedStep = "InternetCanonicalizeUrl";
        std::snprintf(result->message, sizeof result->message, "%s", "the URL is not an http or https URL");
        return;
    }
    // Trims the string to the normalised text so its c_str is exactly the URL libcurl keeps
    // pointing to.
    url.resize(std::strlen(url.c_str()));
    CURL* curl = Curl().easy_init();
    if (curl == nullptr) {
        result->failedStep = "InternetConnect";
        std::snprintf(result->message, sizeof result->message, "%s", "no transfer handle");
        return;
    }
    Exchange x;
    x.sink = &sink;
    x.result = result;
    x.curl = curl;
    // libcurl writes its detailed failure text here during easy_perform; it is read below when the
    // exchange fails.
    char errors[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    const bool isGet = std::strcmp(request.method, "GET") == 0;
    // A header name with no value removes libcurl's own header of that name, so GET requests go
    // without an Accept line.
    if (isGet) headers = Curl().slist_append(headers, "Accept:");
    // Bodies go at once, without waiting for a 100 reply.
    headers = Curl().slist_append(headers, "Expect:");
    for (int i = 0; i < request.headerCount; ++i) headers = Curl().slist_append(headers, request.headers[i]);

    Curl().easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which a transfer running on any thread
    // needs.
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, "Tessel HTTP");
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &x);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &x);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // HEAD asks for no body. Another non-GET method with bodyLength >= 0 sends the bytes as POST
    // fields and changes the verb unless it is POST, so PUT with length 10 sends 10 bytes as PUT.
    // A non-GET without a body only changes the verb.
    if (std::strcmp(request.method, "HEAD") == 0) {
        Curl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (!isGet && request.bodyLength >= 0) {
        Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
        Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? request.body : "");
        if (std::strcmp(request.method, "POST") != 0) Curl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method);
    } else if (!isGet) {
        Curl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method);
    }

    // The whole transfer, with all its callbacks, runs on this thread before this returns.
    const CURLcode code = Curl().easy_perform(curl);
    if (code == CURLE_OK) {
        // A body-less response never reached OnBodyBytes, so its headers are delivered here, and
        // the sink can still refuse them. An HTTP error status still counts as ok; the caller
        // reads status.
        result->ok = DeliverHeaders(x);
    }
    if (!result->ok) {
        // A refusal by the sink wins over libcurl's code, which is then a write error. Otherwise
        // the step comes from StepOf, and the message prefers libcurl's detailed buffer over its
        // generic text for the code.
        result->failedStep = x.sinkRefused ? "InternetReadFile" : StepOf(code, result->gotResponse);
        std::snprintf(result->message, sizeof result->message, "%s",
                      x.sinkRefused ? "the receiver refused the response"
                      : errors[0]  ? errors
                                   : Curl().easy_strerror(code));
    }
    // The header list has to outlive the transfer, so it is freed only after easy_perform, then
    // the handle.
    Curl().slist_free_all(headers);
    Curl().easy_cleanup(curl);
}

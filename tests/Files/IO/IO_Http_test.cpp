// The request list against a loopback server the test starts: requests, worker limit, result maps,
// failures and the mended limits.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Host/Http/HostHttp.h"
#include "FileFamilyTest.h"
#include "IO/IO_Http.h"
#include "Files/IO/LoopbackServer.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;

using Record = std::map<std::string, std::string>;

// A string value is returned as it is; any other value is printed with %.15g, so 200 reads "200"
// and 2.5 reads "2.5". The number is read from a local copy, not from the map's own value.
std::string Text(const RValue* v) {
    if (const char* t = RValue_GetCString(v)) return t;
    RValue copy = *v;
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", RValue_GetReal(&copy));
    return number;
}

// Turns a map index into key to text pairs. An index with no map, such as -1, gives an empty
// record.
Record ReadMap(int index) {
    Record r;
    CDS_Map* map = DS_FindMap(index);
    if (map) map->ForEachEntry([&](const MapEntry* e) { r[Text(&e->key)] = Text(&e->value); });
    return r;
}

// One loopback server is shared by every test. Each test keeps what was delivered, keyed by
// request id.
class HttpTest : public FileFamilyTest {
protected:
    void SetUp() override {
        FileFamilyTest::SetUp();
        // A port of 0 or less means the server never came up, so every request would fail.
        ASSERT_GT(server->Port(), 0) << "the loopback server did not start";
    }
    // One server for the suite: starting Python is the slow part.
    static void SetUpTestSuite() { server = new LoopbackServer(FromProgramFolder(ZK_HTTP_TEST_SERVER).c_str()); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void TearDown() override {
        // Requests still listed are released so no worker outlives the test. The body limit goes
        // back to 64 << 20 bytes (64 MiB), since one test lowers it to 8, and every buffer is
        // freed.
        Async_Release();
        Http_SetMaxBodyBytes(int64_t{64} << 20);
        Buffer_FreeAll();
        FileFamilyTest::TearDown();
    }

    // Delivers finished requests the way the async phase does, keeping each event's map (and, under
    // "h:", its response headers) by id. onDeliver runs while both locks are held.
    void DeliverFinished() {
        Http_PollThreads();
        // The HTTP list lock is taken first, then the data-structure lock. Both are held across
        // the walk, the result callbacks and onDeliver.
        MutexLock http(Http_Mutex());
        DsMutexGuard ds;
        for (HttpRequest* r = Http_FirstRequest(); r;) {
            // Requests still waiting, downloading or not yet done are skipped, and stay in the
            // list for a later call.
            if (!r->done || r->state != HTTP_STATE_FINISHED) {
                r = r->next;
                continue;
            }
            // The request is unlinked before its result is built. Because it is deleted
            // afterwards, the walk starts again from the head rather than following r->next.
            Http_Unlink(r);
            int map = -1;
            // The result callback fills in the event's map and returns the event number. A request
            // without one gives event 0 and map -1, so its record holds only the event.
            const int number = r->result ? r->result(r, &map) : 0;
            Record rec = ReadMap(map);
            rec["event"] = std::to_string(number);
            // Header keys get the "h:" prefix so they cannot overwrite result keys of the same
            // name.
            for (auto& [k, v] : ReadMap(r->headersMap)) rec["h:" + k] = v;
            // The event's map belongs to the receiver, so it is destroyed here once copied.
            DS_DestroyMap(map);
            if (onDeliver) onDeliver(rec);
            if (r->cleanUp) r->cleanUp(r);
            // The record's "id" picks its slot; std::stoi throws if the map had no id.
            delivered[std::stoi(rec["id"])] = rec;
            ++deliveries;
            Http_Delete(r);
            r = Http_FirstRequest();
        }
    }
    // Delivers until count results came, 20 s at most.
    void Pump(size_t count) {
        // The 20 s deadline keeps a lost request from hanging the suite.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (delivered.size() < count && std::chrono::steady_clock::now() < end) {
            DeliverFinished();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A fatal assertion inside this helper only returns from Pump, so callers carry on with
        // whatever was delivered.
        ASSERT_EQ(delivered.size(), count) << "not every request was delivered in time";
    }
    // http_get returns the new request's id, or -1 when the URL is refused.
    int Get(const std::string& path) { return static_cast<int>(Number("http_get", {S(server->Url(path).c_str())})); }
    Record GetOne(const std::string& path) {
        const int id = Get(path);
        EXPECT_GE(id, 0);
        // Waits for one delivery more than has been seen so far.
        Pump(delivered.size() + 1);
        return delivered[id];
    }

    static LoopbackServer* server;
    std::map<int, Record> delivered;
    int deliveries = 0;
    // Runs inside DeliverFinished with both locks held.
    std::function<void(const Record&)> onDeliver;
};

LoopbackServer* HttpTest::server = nullptr;

TEST_F(HttpTest, RequestsCarryTheAgentTheMethodAndTheBody) {
    Record get = GetOne("/echo");
    // As these checks read it, /echo answers with the method on the first line, then the request's
    // header lines, then its body.
    EXPECT_EQ(get["result"].rfind("GET\n", 0), 0u) << get["result"];
    EXPECT_NE(get["result"].find("User-Agent: Tessel HTTP\n"), std::string::npos);
    EXPECT_EQ(get["result"].find("Accept:"), std::string::npos) << "a GET names no accepted types";

    // A string post is sent with the form-urlencoded content type.
    const int post = static_cast<int>(Number("http_post_string", {S(server->Url("/echo").c_str()), S("a=1&b=2")}));
    Pump(2);
    const std::string& text = delivered[post]["result"];
    EXPECT_EQ(text.rfind("POST\n", 0), 0u) << text;
    EXPECT_NE(text.find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "a=1&b=2");

    // A full request sends the map's headers in the map's order, and its text body.
    const int headers = DS_CreateMap();
    // A string and a real value: the real 2 must go out as "2".
    DS_MapAddString(headers, "X-One", "1");
    DS_MapAddReal(headers, "X-Two", 2);
    // The order the map itself walks its entries is recorded, since that order, not the insertion
    // order, is what the request must follow.
    std::vector<std::string> order;
    DS_FindMap(headers)->ForEachEntry([&](const MapEntry* e) { order.push_back(Text(&e->key)); });
    const int put =
        static_cast<int>(Number("http_request", {S(server->Url("/echo").c_str()), S("PUT"), N(headers), S("xyz")}));
    Pump(3);
    const std::string& full = delivered[put]["result"];
    EXPECT_EQ(full.rfind("PUT\n", 0), 0u) << full;
    EXPECT_NE(full.find("X-Two: 2\n"), std::string::npos) << full;
    EXPECT_LT(full.find(order[0] + ":"), full.find(order[1] + ":"));
    EXPECT_EQ(full.substr(full.size() - 3), "xyz");
}

TEST_F(HttpTest, ResultMapsHaveTheirShapes) {
    struct Case {
        const char* path;
        const char* result;
        const char* httpStatus;
        const char* status;
    };
    // status is -1 only when no body was received at all. A 404 with a body still has status 0.
    const Case cases[] = {
        {"/zero", "ab", "200", "0"},          // the text stops at the zero byte, not past the body
        {"/empty", "", "200", "-1"},          // nothing received
        {"/status/404", "s", "404", "0"},
        {"/chunked", "one-two-three", "200", "0"},
        {"/redirect", "aaa", "200", "0"},
    };
    for (const Case& c : cases) {
        Record r = GetOne(c.path);
        EXPECT_EQ(r["result"], c.result) << c.path;
        EXPECT_EQ(r["http_status"], c.httpStatus) << c.path;
        EXPECT_EQ(r["status"], c.status) << c.path;
        // Every result map carries event number 62.
        EXPECT_EQ(r["event"], "62");
        // url is always the one requested, even for /redirect.
        EXPECT_EQ(r["url"], server->Url(c.path));
    }
}

TEST_F(HttpTest, AFailedConnectionStillDeliversWithStatusMinusOne) {
    // A port nobody listens on: bind one, note it, close it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves port 0, so bind gets a free port from the kernel. getsockname
    // reads that port, and close frees it again, leaving nothing listening there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), n), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";
    const int id = static_cast<int>(Number("http_get", {S(url.c_str())}));
    Pump(1);
    EXPECT_EQ(delivered[id]["status"], "-1");
    // A failed connection still reports http_status 200, with an empty result and status -1.
    EXPECT_EQ(delivered[id]["http_status"], "200");
    EXPECT_EQ(delivered[id]["result"], "");
    EXPECT_NE(console.text.find("HttpError:InternetConnect: "), std::string::npos) << console.text;
}

// The scheme check is case sensitive. Empty strings and "http:/x" are refused too, and no refused
// URL leaves anything in the list.
TEST_F(HttpTest, OnlyLowerCaseHttpAndHttpsUrlsMakeRequests) {
    for (const char* url : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "file:///etc/passwd", "", "http:/x"})
        EXPECT_EQ(Number("http_get", {S(url)}), -1) << url;
    EXPECT_EQ(Number("http_post_string", {S("Https://x"), S("")}), -1);
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

TEST_F(HttpTest, ResponseHeadersFillAMapWithoutTheStatusLine) {
    Record r = GetOne("/headers");
    EXPECT_EQ(r["h:Content-Type"], "text/plain");
    EXPECT_EQ(r["h:X-A"], "1");
    EXPECT_EQ(r["h:Content-Length"], "1");
    // No key contains "HTTP/", so the status line never becomes a header entry.
    for (auto& [k, v] : r) EXPECT_EQ(k.find("HTTP/"), std::string::npos) << k;
    // response_headers holds the index of the header map.
    EXPECT_GE(std::stoi(r["response_headers"]), 0);
}

TEST_F(HttpTest, HeadersThatWouldInjectLinesAreSkipped) {
    const int headers = DS_CreateMap();
    DS_MapAddString(headers, "X-Fine", "ok");
    // Values carrying CR LF or a lone LF, and names containing a space, are skipped with a console
    // message. Only X-Fine goes out.
    DS_MapAddString(headers, "X-Bad", "a\r\nX-Evil: 1");
    DS_MapAddString(headers, "Bad Name", "v");
    DS_MapAddString(headers, "X-Lf", "a\nX-Evil2: 1");
    const int id =
        static_cast<int>(Number("http_request", {S(server->Url("/echo").c_str()), S("GET"), N(headers), S("")}));
    Pump(1);
    const std::string& text = delivered[id]["result"];
    EXPECT_NE(text.find("X-Fine: ok"), std::string::npos) << text;
    EXPECT_EQ(text.find("Evil"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bad"), std::string::npos) << text;
    EXPECT_NE(console.text.find("\"X-Bad\" skipped"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("\"Bad Name\" skipped"), std::string::npos);
}

// A method is a word of letters: anything that could reach into the request line is refused, and no
// request is made.
TEST_F(HttpTest, AMethodThatIsNotAWordOfLettersIsRefused) {
    const std::string url = server->Url("/echo");
    // N(-1) passes no header map. Each refused method is logged to the console, and none of them
    // leaves a request.
    for (const char* method : {"PUT /other HTTP/1.1\r\nX-Injected: yes", "GET ", "GET\n", "PO-ST", "G3T", ""}) {
        console.text.clear();
        EXPECT_EQ(Number("http_request", {S(url.c_str()), S(method), N(-1), S("")}), -1) << method;
        EXPECT_NE(console.text.find("refused: not a valid method"), std::string::npos) << method;
    }
    EXPECT_EQ(Http_FirstRequest(), nullptr);
    // A word of letters not among the shown calls' methods, PATCH, still goes through.
    const int id = static_cast<int>(Number("http_request", {S(url.c_str()), S("PATCH"), N(-1), S("")}));
    ASSERT_GE(id, 0);
    Pump(1);
    EXPECT_EQ(delivered[id]["result"].rfind("PATCH\n", 0), 0u) << delivered[id]["result"];
}

TEST_F(HttpTest, ABodyPastTheLimitFailsWithStatusMinusOne) {
    // The limit is checked two ways: against the declared Content-Length, and while a chunked body
    // is counted.
    Http_SetMaxBodyBytes(8);
    // Told by the Content-Length, and found while a chunked body arrives.
    for (const char* path : {"/bytes/5000", "/chunked"}) {
        Record r = GetOne(path);
        EXPECT_EQ(r["status"], "-1") << path;
        EXPECT_EQ(r["result"], "") << path;
    }
    // A body of exactly the limit, 8 bytes, is still accepted.
    EXPECT_EQ(GetOne("/bytes/8")["result"], "aaaaaaaa");
}

TEST_F(HttpTest, EightWorkersRunAndWaitingRequestsStartOldestFirst) {
    std::vector<int> ids;
    // No answer leaves before all eight workers have arrived; then each comes later than the one
    // before, the first two far apart, so the waiting two start in order even on a loaded machine.
    for (int k = 0; k < 8; ++k) ids.push_back(Get("/seq/" + std::to_string(k == 0 ? 400 : 1000 + 60 * k) + "/8"));
    // /seq/0 answers at once, but these two must first wait for a free worker.
    for (int k = 8; k < 10; ++k) ids.push_back(Get("/seq/0"));
    EXPECT_EQ(Http_WorkerCount(), 8);
    int waiting = 0;
    {
        MutexLock lock(Http_Mutex());
        // Counted under the list lock, since workers change request states.
        for (HttpRequest* r = Http_FirstRequest(); r; r = r->next) waiting += r->state == HTTP_STATE_WAIT_GET;
    }
    EXPECT_EQ(waiting, 2);
    // Consecutive ids show that all requests draw from one counter.
    for (int k = 1; k < 10; ++k) EXPECT_EQ(ids[k], ids[k - 1] + 1) << "one counter";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int most = 0;
    while (delivered.size() < 10 && std::chrono::steady_clock::now() < end) {
        DeliverFinished();
        // The worker count is sampled on every pass to show it never goes above eight.
        most = std::max(most, Http_WorkerCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(delivered.size(), 10u);
    EXPECT_LE(most, 8);
    // A request delivered twice would leave the map at 10 entries but push the counter past 10.
    EXPECT_EQ(deliveries, 10) << "each id once";
    // The server numbers arrivals: the two that waited came in last, the older first.
    int firstEight = 0;
    // Each /seq result is the server's arrival number, so the waiting two must arrive right after
    // the first eight.
    for (int k = 0; k < 8; ++k) firstEight = std::max(firstEight, std::stoi(delivered[ids[k]]["result"]));
    EXPECT_EQ(std::stoi(delivered[ids[8]]["result"]), firstEight + 1);
    EXPECT_EQ(std::stoi(delivered[ids[9]]["result"]), firstEight + 2);
}

TEST_F(HttpTest, ADownloadShowsItsProgressWhileItsBodyArrives) {
    // /slow sends its 4000-byte body gradually, so the request stays downloading across several
    // passes.
    const int id = Get("/slow/4000");
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delivered.empty() && std::chrono::steady_clock::now() < end) {
        {
            // The same lock order as DeliverFinished.
            MutexLock lock(Http_Mutex());
            DsMutexGuard ds;
            for (HttpRequest* r = Http_FirstRequest(); r; r = r->next) {
                if (r->state != HTTP_STATE_DOWNLOADING) continue;
                int map = -1;
                // The progress map carries event 62, status 1, the declared length, and the bytes
                // received so far.
                EXPECT_EQ(Http_ProgressMap(r, &map), 62);
                Record p = ReadMap(map);
                DS_DestroyMap(map);
                EXPECT_EQ(p["id"], std::to_string(id));
                EXPECT_EQ(p["status"], "1");
                EXPECT_EQ(p["contentLength"], "4000");
                EXPECT_LE(std::stoi(p["sizeDownloaded"]), 4000);
                seen = true;
            }
        }
        DeliverFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(delivered[id]["result"], std::string(4000, 'b'));
}

TEST_F(HttpTest, AFreshBufferReceivesTheResponseAndAWrittenOneIsSent) {
    // A fresh buffer has position 0, so it receives the response. It grows from 1 byte to hold the
    // 10, and result holds the byte count instead of the text.
    const int fresh = Buffer_Create(1, BUFFER_GROW, 1);
    const int id = static_cast<int>(
        Number("http_request", {S(server->Url("/bytes/10").c_str()), S("GET"), N(-1), N(fresh)}));
    Pump(1);
    EXPECT_EQ(delivered[id]["result"], "10");
    EXPECT_EQ(delivered[id]["status"], "0");
    EXPECT_EQ(delivered[id]["contentLength"], "10");
    IBuffer* b = Buffer_Find(fresh);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), 10), "aaaaaaaaaa");

    // A buffer written to (position not 0) is the body: its text, never past its end.
    const int body = Buffer_Create(5, BUFFER_FIXED, 1);
    // Writing five bytes moves the position to 5, which makes the buffer the body. Only those five
    // bytes are sent.
    Buffer_Find(body)->WriteBytes("hello", 1, 5);
    const int sent = static_cast<int>(
        Number("http_request", {S(server->Url("/echo").c_str()), S("POST"), N(-1), N(body)}));
    Pump(2);
    const std::string& text = delivered[sent]["result"];
    EXPECT_EQ(text.substr(text.size() - 6), "\nhello") << text;
}

TEST_F(HttpTest, AFileDownloadIsWrittenToTheSaveArea) {
    // The file path is relative to the save area, and result contains that path.
    const int id = static_cast<int>(Number("http_get_file", {S(server->Url("/bytes/7").c_str()), S("dl/f.txt")}));
    Pump(1);
    EXPECT_EQ(delivered[id]["status"], "0");
    std::ifstream f(Save("dl/f.txt"), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "aaaaaaa");
    EXPECT_NE(delivered[id]["result"].find("dl/f.txt"), std::string::npos);
}

TEST_F(HttpTest, AHandlerMayUseMapsAndStartRequests) {
    int second = -1;
    // Runs once. It creates and destroys a map and starts a request while both locks are held, and
    // the second request must still be delivered.
    onDeliver = [&](const Record&) {
        if (second >= 0) return;
        const int m = DS_CreateMap();
        DS_MapAddString(m, "k", "v");
        DS_DestroyMap(m);
        second = Get("/headers");
    };
    Get("/bytes/1");
    Pump(2);
    // The /headers body is the single byte "h", matching its Content-Length of 1.
    EXPECT_EQ(delivered[second]["result"], "h");
}

TEST_F(HttpTest, PostedEventsFreeTheirBufferAfterDelivery) {
    const int buffer = Buffer_Create(4, BUFFER_FIXED, 1);
    // Taking the posted event gives back its map and number, and frees the buffer it carried.
    Async_PostEventWithBuffer(DS_CreateMap(), buffer, 70);
    int map = -1, event = -1;
    ASSERT_TRUE(Async_TakeEvent(&map, &event));
    EXPECT_EQ(event, 70);
    EXPECT_EQ(Buffer_Find(buffer), nullptr);
    DS_DestroyMap(map);
}

TEST_F(HttpTest, ReleasingTheListStopsRunningRequests) {
    Get("/slow/100000");
    Get("/seq/5000");
    // Release ends both requests while they are still running: no worker is left and the list is
    // empty when it returns.
    Async_Release();
    EXPECT_EQ(Http_WorkerCount(), 0);
    EXPECT_EQ(Http_FirstRequest(), nullptr);
}

// libcurl is opened by the first use, not at the program's start (it and the libraries it needs
// would be mapped and relocated at every start): a fresh process has not mapped it, and the first
// URL it reads maps it and reads the URL.
TEST(HttpLibrary, LibcurlIsOpenedAtItsFirstUseOnly) {
    // The threadsafe style re-runs the test binary for the child, so earlier tests' libcurl use
    // cannot count as already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // RTLD_NOLOAD only reports whether the library is already mapped. Port 443 must come out as
    // https, and _Exit ends the child without running static destructors.
    EXPECT_EXIT(
        {
            const bool atStart = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
            char out[128] = {};
            const bool read = HostHttp_NormaliseUrl("http://example.test:443/x", out, sizeof out);
            const bool after = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
            const bool secure = std::strncmp(out, "https://example.test", 20) == 0;
            std::fprintf(stderr, "at start %d, read %d, secure %d, after %d\n", atStart, read, secure, after);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "at start 0, read 1, secure 1, after 1");
}

}  // namespace

}  // namespace ZK_UNITY_ID

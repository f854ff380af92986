// 200 small GETs against a loopback server the benchmark starts, delivered by a frame-like loop
// paced as the runner paces a game at 60 frames a second (poll, deliver, sleep to the next frame).
// Targets: never more than 8 workers; every response delivered in the first async phase after its
// worker ends (the poll marks it finished, the same phase delivers it); the main thread's CPU under
// 10% of the wall time while it waits. The counters split that CPU time: starting and joining
// workers (poll), delivering (deliver), and the frame wait itself (wait).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "Files/IO/LoopbackServer.h"
#include "IO/IO_Http.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

constexpr int kRequests = 200;
constexpr auto kFrame = std::chrono::microseconds(16667);

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Round {
    std::map<int, int> deliveries;   // id -> times delivered
    bool bodiesEqual = true;
    int maxWorkers = 0;
};

// Delivers the finished requests as the async phase does.
void Deliver(Round& round, const std::string& expected) {
    MutexLock http(Http_Mutex());
    DsMutexGuard ds;
    for (HttpRequest* r = Http_FirstRequest(); r;) {
        if (!r->done || r->state != HTTP_STATE_FINISHED) {
            r = r->next;
            continue;
        }
        Http_Unlink(r);
        round.bodiesEqual = round.bodiesEqual && std::string(r->response.begin(), r->response.end()) == expected;
        ++round.deliveries[r->id];
        int map = -1;
        r->result(r, &map);
        DS_DestroyMap(map);
        if (r->cleanUp) r->cleanUp(r);
        Http_Delete(r);
        r = Http_FirstRequest();
    }
}

void BM_HttpLoopback(benchmark::State& state) {
    RunWide_Init();
    LoopbackServer server(ZK_HTTP_TEST_SERVER, 100000);
    if (server.Port() <= 0) {
        state.SkipWithError("the loopback server did not start");
        RunWide_Release();
        return;
    }
    const std::string url = server.Url("/bytes/64");
    const std::string expected(64, 'a');
    Round last;
    double cpu = 0, wall = 0, poll = 0, deliver = 0, wait = 0;
    for (auto _ : state) {
        Round round;
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        for (int i = 0; i < kRequests; ++i) Http_Get(url.c_str(), 0, Http_OnTextResult, nullptr, nullptr);
        const auto end = wallStart + std::chrono::seconds(20);
        auto frameStart = wallStart;
        while (static_cast<int>(round.deliveries.size()) < kRequests && std::chrono::steady_clock::now() < end) {
            const double t0 = ThreadCpuSeconds();
            Http_PollThreads();
            round.maxWorkers = std::max(round.maxWorkers, Http_WorkerCount());
            const double t1 = ThreadCpuSeconds();
            Deliver(round, expected);
            const double t2 = ThreadCpuSeconds();
            // Like the runner, a late frame moves the next one rather than hurrying to catch up.
            frameStart = std::max(frameStart + kFrame, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(frameStart);
            poll += t1 - t0;
            deliver += t2 - t1;
            wait += ThreadCpuSeconds() - t2;
        }
        cpu += ThreadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        last = round;
    }
    Async_Release();
    RunWide_Release();

    bool eachOnce = static_cast<int>(last.deliveries.size()) == kRequests;
    for (const auto& [id, times] : last.deliveries) eachOnce = eachOnce && times == 1;
    if (!eachOnce) state.SkipWithError("a response was lost or delivered twice");
    else if (!last.bodiesEqual) state.SkipWithError("a body differs from what the server sent");
    else if (last.maxWorkers > 8) state.SkipWithError("more than 8 workers ran");
    state.counters["max_workers"] = last.maxWorkers;
    state.counters["main_cpu_share"] = wall > 0 ? cpu / wall : 0;
    const double rounds = static_cast<double>(state.iterations());
    state.counters["poll_ms"] = poll * 1e3 / rounds;
    state.counters["deliver_ms"] = deliver * 1e3 / rounds;
    state.counters["wait_ms"] = wait * 1e3 / rounds;
}
BENCHMARK(BM_HttpLoopback)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The recording's cost a step: one packed 3,034-byte write and one flush (about 655 MB an hour at 60
// steps a second). Run to tmpfs (/dev/shm) and to disk (the working folder). Before timing, the
// packed block is checked once against a reference written field by field.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IO/IO_Main.h"
#include "IO/IO_Recording.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

namespace {

// The record written one little-endian field at a time.
std::vector<uint8_t> Reference(const IO_State& s) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto bytes = [&](const uint8_t* p, int n) { out.insert(out.end(), p, p + n); };
    put(s.lastChar, 2);
    bool ended = false;
    for (uint16_t c : s.keyString) {
        put(ended ? 0 : c, 2);
        ended = ended || c == 0;
    }
    put(static_cast<uint32_t>(s.lastKey), 4);
    put(static_cast<uint32_t>(s.currentKey), 4);
    bytes(s.keyDown, 256);
    bytes(s.keyReleased, 256);
    bytes(s.keyPressed, 256);
    for (int32_t v : s.mouseLastButton) put(static_cast<uint32_t>(v), 4);
    for (int32_t v : s.mouseButton) put(static_cast<uint32_t>(v), 4);
    bytes(s.mouseDown, 30);
    bytes(s.mouseReleased, 30);
    bytes(s.mousePressed, 30);
    bytes(s.wheelUp, 10);
    bytes(s.wheelDown, 10);
    for (int32_t v : {s.cursorX, s.cursorY, s.lastWindowMouseX, s.lastWindowMouseY}) put(static_cast<uint32_t>(v), 4);
    return out;
}

void CheckPacking() {
    static bool checked = false;
    if (checked) return;
    checked = true;
    IO_State s;
    std::memset(&s, 0x5A, sizeof s);
    s.keyString[700] = 0;
    std::vector<uint8_t> packed(kIORecordSize);
    IO_PackRecord(s, packed.data());
    if (Reference(s) != packed) {
        std::fprintf(stderr, "the packed record differs from the field-by-field reference\n");
        std::abort();
    }
}

void RecordSteps(benchmark::State& state, const std::string& folder) {
    CheckPacking();
    RunWide_Init();
    const std::string file = folder + "/zk-record-bench-" + std::to_string(getpid()) + ".rec";
    g_OptRecord = true;
    Options_SetText(&g_OptInputFile, file.c_str());
    IO_Init();
    if (!IO_Recording()) {
        state.SkipWithError("cannot open the recording file");
    } else {
        for (auto _ : state) IO_StartStep();
    }
    state.SetBytesProcessed(state.iterations() * kIORecordSize);
    IO_End();
    g_OptRecord = false;
    Options_SetText(&g_OptInputFile, nullptr);
    std::remove(file.c_str());
    RunWide_Release();
}

void BM_RecordStep_Tmpfs(benchmark::State& state) { RecordSteps(state, "/dev/shm"); }
void BM_RecordStep_Disk(benchmark::State& state) { RecordSteps(state, "."); }

}  // namespace

BENCHMARK(BM_RecordStep_Tmpfs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordStep_Disk)->Unit(benchmark::kMicrosecond);

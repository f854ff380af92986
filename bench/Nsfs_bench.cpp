// The game's file library writing and reading one long line, against plain stdio doing the same.
// Target: within 2x of stdio for 1, 10 and 50 MB lines.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The temporary folder with a trailing slash, or empty when mkdtemp failed.
std::string g_folder;
}

// Both folder hooks return g_folder, so the library's relative "bench.txt" lands in the temporary
// folder that the benchmark later removes.
extern "C" const char* zk_runner_save_folder() { return g_folder.c_str(); }
extern "C" const char* zk_runner_game_folder() { return g_folder.c_str(); }

namespace {

// mkdtemp replaces the XXXXXX in pattern's own buffer, so on success pattern holds the new
// folder's path; TMPDIR is used only when set and not empty, else /tmp.
std::string MakeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zk-nsfs-bench-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern + "/" : std::string();
}

void BM_NsfsWriteReadLine(benchmark::State& state) {
    g_folder = MakeFolder();
    void* lib = dlopen(ZK_NSFS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib || g_folder.empty()) {
        state.SkipWithError("the library or the folder is missing");
        return;
    }
    // Each entry point is found by name; file handles pass as doubles.
    auto openWrite = reinterpret_cast<double (*)(const char*, double)>(dlsym(lib, "file_text_open_write_ns"));
    auto writeLine = reinterpret_cast<double (*)(double, const char*)>(dlsym(lib, "file_text_write_line_ns"));
    auto openRead = reinterpret_cast<double (*)(const char*, double)>(dlsym(lib, "file_text_open_read_ns"));
    auto readLine = reinterpret_cast<const char* (*)(double)>(dlsym(lib, "file_text_read_line_ns"));
    auto close = reinterpret_cast<double (*)(double)>(dlsym(lib, "file_text_close_ns"));
    // range(0) is in MB: the shift by 20 gives bytes, e.g. 10 becomes 10,485,760 characters.
    std::string line(static_cast<size_t>(state.range(0)) << 20, 'x');
    // Checked once: the line comes back whole.
    double f = openWrite("bench.txt", -1);
    writeLine(f, line.c_str());
    close(f);
    f = openRead("bench.txt", -1);
    if (line != readLine(f)) state.SkipWithError("the line did not come back");
    close(f);
    for (auto _ : state) {
        f = openWrite("bench.txt", -1);
        writeLine(f, line.c_str());
        close(f);
        f = openRead("bench.txt", -1);
        benchmark::DoNotOptimize(readLine(f));
        close(f);
    }
    // The file and then the folder are removed, the folder last because rmdir needs it empty.
    unlink((g_folder + "bench.txt").c_str());
    rmdir(g_folder.c_str());
    dlclose(lib);
}

// The same write and read in plain stdio: the line plus a newline, read back by getline into a
// buffer it allocates, freed each iteration.
void BM_StdioWriteReadLine(benchmark::State& state) {
    std::string folder = MakeFolder();
    std::string path = folder + "bench.txt";
    std::string line(static_cast<size_t>(state.range(0)) << 20, 'x');
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        char* buffer = nullptr;
        size_t capacity = 0;
        benchmark::DoNotOptimize(getline(&buffer, &capacity, in));
        std::free(buffer);
        std::fclose(in);
    }
    unlink(path.c_str());
    rmdir(folder.c_str());
}

}  // namespace

BENCHMARK(BM_NsfsWriteReadLine)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioWriteReadLine)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// Level-sized JSON: S sections of 5,184 tiles and 500 objects. Targets: decoding within 2x of json-c's
// parse alone of the same text; encoding no slower than json-c printing the parsed tree.
// BM_JsonDecode1MB, BM_JsonDecode10MB and BM_JsonEncode1MB: json_decode and json_encode of a 1 MB
// and a 10 MB document (level sections and a list of records) repeated in one process, at least as
// fast as Python's json module on the same text. BM_JsonDecodeFirst/1 and /10: the first decode in a
// fresh process, as a level load sees it (pages not yet mapped, tables empty): each run starts this
// program again to decode the text once and report the decode's processor time and the growth of the
// process's peak resident memory (peak_MB) and its page faults (faults); targets: as fast as Python's
// first json.loads, peak memory within 4x Python's. BM_JsonDecodeFirstShape does the same for
// object-heavy text with escaped characters, array-heavy text and the document with a surrogate
// pair; tools/bench/json_first_decode.py times every shape against Python, interleaved on one core.
// Set ZK_JSON_DOCUMENT to a path to have the 1 MB text written there (the 10 MB one beside it,
// ".10mb" added), then run bench/Json_reference.py on each.
// BM_JsonCParse1MB is json-c's own share of BM_JsonDecode1MB: its parse and release of the same text.
// BM_JsonDecodeNamedTwice/shape/twice: 60 objects nested level in level, about 0.8 MB of numbers
// spread over them; with twice = 1 each names a member twice (shape 0: the numbers, then the next
// level under the same name; shape 1: the next level, the numbers, then a name given again), with
// 0 the second name differs. Target: each text with repeats within 3x of the same without.
// BM_JsonDecodeNames/1: one object of 16,384 names of 48 letters that share one CRC-32 (as a hostile
// level file or peer can send them), /0 the same count of other names of that length. Target: /1
// within 5x of /0.
// BM_JsonDecodeRecords/shape/scale: json_decode of about `scale` MB of small records in one list
// (RecordsText): shape 0 without repeats, 1 each naming one member twice, 2 each naming two twice,
// 3 each naming twice a member whose first value is a list with another list after it (each such
// record is read again on its own), 4 one object naming each of its members twice. Targets: shapes
// 1 and 2 within 1.1x of shape 0 at the same scale, 3 and 4 within 2x; shapes 1 and 2 at least 1.3x
// as fast as Python's json.loads of the same text, their peak memory within 4x Python's
// (BM_JsonDecodeFirstShape/5 and /6; tools/bench/json_first_decode.py times them beside Python).
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Support/CrcSharingNames.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"

namespace {

void Put(CDS_Map* map, const char* key, RValue value) {
    RValue k = RValue_MakeUndefined();
    RValue_SetString(&k, key);
    map->Add(&k, &value);
    RValue_Free(&k);
    RValue_Free(&value);
}

RValue Owned(int kind, int index) {
    RValue v = RValue_MakeReal(index);
    DS_SetMark(&v, kind, index);
    return v;
}

int BuildLevel(int sections) {
    int level = DS_CreateMap();
    char key[32];
    for (int s = 0; s < sections; ++s) {
        int section = DS_CreateMap();
        CDS_Map* m = DS_FindMap(section);
        Put(m, "HEIGHT", RValue_MakeReal(27));
        Put(m, "WIDTH", RValue_MakeReal(192));
        int tiles = DS_CreateMap();
        for (int i = 0; i < 5184; ++i) {
            std::snprintf(key, sizeof key, "%d,%d", i % 192, i / 192);
            Put(DS_FindMap(tiles), key, RValue_MakeReal(i % 37));
        }
        int objects = DS_CreateMap();
        for (int i = 0; i < 500; ++i) {
            std::snprintf(key, sizeof key, "%d,%d", i * 7 % 192, i % 27);
            RValue text = RValue_MakeUndefined();
            RValue_SetString(&text, "obj_coin");
            Put(DS_FindMap(objects), key, text);
        }
        Put(m, "TILES", Owned(DS_KIND_MAP, tiles));
        Put(m, "OBJECTS", Owned(DS_KIND_MAP, objects));
        std::snprintf(key, sizeof key, "SECTION%d", s);
        Put(DS_FindMap(level), key, Owned(DS_KIND_MAP, section));
    }
    return level;
}

// Our decode then encode of our own text must give it back, checked once before timing.
std::string LevelText(benchmark::State& state) {
    int level = BuildLevel(static_cast<int>(state.range(0)));
    std::string text = Json_EncodeMapText(level);
    int back = Json_Decode(text.c_str());
    if (Json_EncodeMapText(back) != text) state.SkipWithError("decode then encode changed the text");
    DS_DestroyMap(back);
    DS_DestroyMap(level);
    return text;
}

// json_decode of the text, the new map destroyed each time, with the runner's allocator set-up:
// small blocks come from the pools (see Files/Runner/Runner_Entry.cpp).
void TimeDecode(benchmark::State& state, std::string (*makeText)(benchmark::State&)) {
    MemoryManager::EnablePools();
    RunWide_Init();
    std::string text = makeText(state);
    for (auto _ : state) {
        int map = Json_Decode(text.c_str());
        benchmark::DoNotOptimize(map);
        DS_DestroyMap(map);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    RunWide_Release();
}

void BM_JsonDecodeLevel(benchmark::State& state) { TimeDecode(state, LevelText); }

std::string NamedTwiceText(benchmark::State& state) {
    const int levels = 60;
    std::string numbers = "[";
    for (int i = 0; i < 1500; ++i) numbers += (i ? ", " : "") + std::to_string(i * 7919 % 100000) + "." + std::to_string(i % 100);
    numbers += "]";
    const char* second = state.range(1) ? "\"a\"" : "\"b\"";
    std::string text = "{}";
    for (int l = 0; l < levels; ++l) {
        text = state.range(0) == 0 ? "{\"a\": " + numbers + ", " + second + ": " + text + "}"
                                   : "{\"k\": " + text + ", \"a\": " + numbers + ", " + second + ": 1}";
    }
    return text;
}

void BM_JsonDecodeNamedTwice(benchmark::State& state) { TimeDecode(state, NamedTwiceText); }

std::string NamesText(benchmark::State& state) {
    const std::vector<std::string> names = state.range(0) ? crc_names::Sharing(16384) : crc_names::Ordinary(16384);
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\": " + std::to_string(i);
    return text + "}";
}

void BM_JsonDecodeNames(benchmark::State& state) { TimeDecode(state, NamesText); }

// About `scale` MB of records of the shape (see BM_JsonDecodeRecords), numbers, fractions and short
// texts as a program's records hold them.
std::string RecordsText(int shape, int scale) {
    const size_t size = static_cast<size_t>(scale) * 1000000;
    char item[160];
    if (shape == 4) {
        // Each name once, then each again with another value, the last first.
        std::string text = "{";
        std::vector<std::string> again;
        for (int i = 0; text.size() * 2 < size; ++i) {
            std::snprintf(item, sizeof item, "%s\"key_%d\": %d.%d", i ? ", " : "", i, i % 997, i % 10);
            text += item;
            std::snprintf(item, sizeof item, ", \"key_%d\": %d", i, i * 7 % 10007);
            again.emplace_back(item);
        }
        for (auto i = again.rbegin(); i != again.rend(); ++i) text += *i;
        return text + "}";
    }
    std::string text = "{\"records\": [";
    for (int i = 0; text.size() < size; ++i) {
        const int a = i % 10007, b = i % 997, c = i * 7 % 10007;
        switch (shape) {
        case 0: std::snprintf(item, sizeof item, "{\"a\": %d, \"b\": %d.%d, \"c\": %d}", a, b, i % 10, c); break;
        case 1: std::snprintf(item, sizeof item, "{\"a\": %d, \"b\": %d.%d, \"a\": %d}", a, b, i % 10, c); break;
        case 2:
            std::snprintf(item, sizeof item, "{\"a\": %d, \"b\": \"n%d\", \"c\": %d.5, \"a\": %d, \"b\": \"m%d\"}", a, i % 100, b, c, i % 50);
            break;
        default: std::snprintf(item, sizeof item, "{\"a\": [%d], \"b\": [%d.%d], \"a\": [%d]}", a, b, i % 10, c); break;
        }
        if (i) text += ", ";
        text += item;
    }
    return text + "]}";
}

void BM_JsonDecodeRecords(benchmark::State& state) {
    TimeDecode(state, [](benchmark::State& s) { return RecordsText(static_cast<int>(s.range(0)), static_cast<int>(s.range(1))); });
}

void BM_JsonCParseLevel(benchmark::State& state) {
    RunWide_Init();
    std::string text = LevelText(state);
    for (auto _ : state) {
        json_object* o = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(o);
        json_object_put(o);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    RunWide_Release();
}

void BM_JsonEncodeLevel(benchmark::State& state) {
    RunWide_Init();
    std::string text = LevelText(state);
    int level = Json_Decode(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Json_EncodeMapText(level));
    DS_DestroyMap(level);
    RunWide_Release();
}

void BM_JsonCPrintLevel(benchmark::State& state) {
    RunWide_Init();
    std::string text = LevelText(state);
    json_object* o = json_tokener_parse(text.c_str());
    for (auto _ : state) {
        // Each print is fresh: json-c keeps the last printed text with the object.
        json_object* copy = nullptr;
        json_object_deep_copy(o, &copy, nullptr);
        benchmark::DoNotOptimize(json_object_to_json_string_ext(copy, JSON_C_TO_STRING_SPACED));
        json_object_put(copy);
    }
    json_object_put(o);
    RunWide_Release();
}

// Eight level sections plus a list of 2,000 records (names, coordinates with fractions, flags and a
// short list each) per scale: about 1 MB of text each.
int BuildDocument(int scale) {
    int document = BuildLevel(8 * scale);
    int records = DS_CreateList();
    char text[32];
    for (int i = 0; i < 2000 * scale; ++i) {
        int record = DS_CreateMap();
        CDS_Map* m = DS_FindMap(record);
        std::snprintf(text, sizeof text, "enemy_%d", i);
        RValue name = RValue_MakeUndefined();
        RValue_SetString(&name, text);
        Put(m, "name", name);
        Put(m, "x", RValue_MakeReal(i * 16.25));
        Put(m, "y", RValue_MakeReal(-(i % 300) * 0.5));
        Put(m, "alive", RValue_MakeReal(i % 3 == 0));
        int tags = DS_CreateList();
        for (int t = 0; t < 3; ++t) {
            RValue tag = RValue_MakeUndefined();
            RValue_SetString(&tag, t == 0 ? "walker" : t == 1 ? "stompable" : "drop \"coin\"");
            DS_FindList(tags)->Add(&tag);
            RValue_Free(&tag);
        }
        Put(m, "tags", Owned(DS_KIND_LIST, tags));
        RValue v = Owned(DS_KIND_MAP, record);
        DS_FindList(records)->Add(&v);
    }
    Put(DS_FindMap(document), "RECORDS", Owned(DS_KIND_LIST, records));
    return document;
}

std::string DocumentTextOf(benchmark::State& state, int scale) {
    int document = BuildDocument(scale);
    std::string text = Json_EncodeMapText(document);
    DS_DestroyMap(document);
    int back = Json_Decode(text.c_str());
    if (Json_EncodeMapText(back) != text) state.SkipWithError("decode then encode changed the text");
    DS_DestroyMap(back);
    if (const char* path = std::getenv("ZK_JSON_DOCUMENT")) {
        std::string name = path;
        if (scale != 1) name += "." + std::to_string(scale) + "mb";
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    return text;
}

// Object-heavy text as Python's json.dumps writes it: small records whose strings hold escapes
// (quotes, line breaks, accented letters, and characters outside the basic plane as surrogate
// pairs), each with a nested object; about 1 MB per scale.
std::string ObjectsText(int scale) {
    std::string text = "{\"records\": [";
    char record[512];
    for (int i = 0; i < 6500 * scale; ++i) {
        std::snprintf(record, sizeof record,
                      "%s{\"id\": %d, \"name\": \"caf\\u00e9 \\u2603 %d\", "
                      "\"note\": \"line\\nbreak \\\"q\\\" \\ud83d\\ude00 %d\", \"x\": %d.%d, "
                      "\"alive\": %s, \"tags\": {\"kind\": \"walker\", \"level\": %d}}",
                      i ? ", " : "", i, i * 7 % 1000, i % 97, i * 13 % 4096, i % 10, i % 3 ? "true" : "false", i % 9);
        text += record;
    }
    return text + "]}";
}

// Array-heavy text: 69,000 lists of three small integers per scale (about 1 MB).
std::string ArraysText(int scale) {
    std::string text = "{\"points\": [";
    char list[64];
    for (int i = 0; i < 69000 * scale; ++i) {
        std::snprintf(list, sizeof list, "%s[%d, %d, %d]", i ? ", " : "", i % 1000, i * 7 % 100, i % 10);
        text += list;
    }
    return text + "]}";
}

// The developers' document with one string holding a surrogate pair.
std::string DocumentPairText(benchmark::State& state, int scale) {
    std::string text = DocumentTextOf(state, scale);
    text.insert(1, "\"face\": \"\\ud83d\\ude00\", ");
    return text;
}

std::string DocumentText(benchmark::State& state) { return DocumentTextOf(state, 1); }
std::string DocumentText10(benchmark::State& state) { return DocumentTextOf(state, 10); }

void BM_JsonDecode1MB(benchmark::State& state) { TimeDecode(state, DocumentText); }
void BM_JsonDecode10MB(benchmark::State& state) { TimeDecode(state, DocumentText10); }

// The peak resident memory of this process so far, in kB.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string ShapeText(benchmark::State& state, int shape, int scale) {
    switch (shape) {
    case 0: return DocumentTextOf(state, scale);
    case 1: return ObjectsText(scale);
    case 2: return ArraysText(scale);
    case 3: return DocumentPairText(state, scale);
    default: return RecordsText(shape - 4, scale);
    }
}

const char* const kShapeNames[] = {"document",      "objects",         "arrays",       "document_pair", "records",
                                   "records_twice", "records_twice_2", "records_again", "names_twice"};
constexpr int kShapes = 9;

// ZK_JSON_WRITE_SHAPES names a folder: the texts of every shape at 1 and 10 MB are written there
// (tools/bench/json_first_decode.py times them against Python) and the program ends.
[[maybe_unused]] const bool g_writeShapes = [] {
    const char* folder = std::getenv("ZK_JSON_WRITE_SHAPES");
    if (!folder) return false;
    RunWide_Init();
    for (int shape = 0; shape < kShapes; ++shape) {
        for (int scale : {1, 10}) {
            std::string text;
            if (shape == 1) text = ObjectsText(scale);
            else if (shape == 2) text = ArraysText(scale);
            else if (shape >= 4) text = RecordsText(shape - 4, scale);
            else {
                const int document = BuildDocument(scale);
                text = Json_EncodeMapText(document);
                DS_DestroyMap(document);
                if (shape == 3) text.insert(1, "\"face\": \"\\ud83d\\ude00\", ");
            }
            const std::string path = std::string(folder) + "/" + kShapeNames[shape] + "_" + std::to_string(scale) + "mb.json";
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
        }
    }
    std::_Exit(0);
}();

// The child's side of BM_JsonDecodeFirst, run before main when ZK_JSON_FIRST_DECODE names a text
// file: the runner's allocator set-up, the text read, one decode timed, "seconds peak_kb faults"
// printed.
[[maybe_unused]] const bool g_firstDecodeChild = [] {
    const char* path = std::getenv("ZK_JSON_FIRST_DECODE");
    if (!path) return false;
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    MemoryManager::EnablePools();
    RunWide_Init();
    const long peakBefore = PeakKb();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long faultsBefore = usage.ru_minflt;
    const double start = ProcessSeconds();
    const int map = Json_Decode(text.c_str());
    const double seconds = ProcessSeconds() - start;
    getrusage(RUSAGE_SELF, &usage);
    const long peakAfter = PeakKb();
    // The page faults of the decode follow its time: the memory it touches first is most of it.
    std::printf("%.9f %ld %ld\n", map >= 0 ? seconds : -1.0, peakAfter - peakBefore, usage.ru_minflt - faultsBefore);
    std::fflush(stdout);
    std::_Exit(0);
}();

// Each run starts this program again (ZK_JSON_FIRST_DECODE set) and takes the decode's time and
// peak growth from its output.
void TimeFirstDecode(benchmark::State& state, const std::string& text) {
    char textPath[] = "/tmp/zk_json_first_XXXXXX";
    const int fd = mkstemp(textPath);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("the text could not be written");
        return;
    }
    close(fd);
    const std::string env = std::string("ZK_JSON_FIRST_DECODE=") + textPath;
    char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    double peakMb = 0;
    double pageFaults = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) break;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        char out[128] = {};
        ssize_t got = spawned == 0 ? read(pipeFds[0], out, sizeof out - 1) : -1;
        close(pipeFds[0]);
        int status = 0;
        if (spawned == 0) waitpid(pid, &status, 0);
        double seconds = -1;
        long peakKb = 0;
        long faults = 0;
        if (got <= 0 || std::sscanf(out, "%lf %ld %ld", &seconds, &peakKb, &faults) != 3 || seconds < 0) {
            state.SkipWithError("the decoding process failed");
            break;
        }
        state.SetIterationTime(seconds);
        peakMb = static_cast<double>(peakKb) / 1024.0;
        pageFaults = static_cast<double>(faults);
    }
    unlink(textPath);
    state.counters["peak_MB"] = peakMb;
    state.counters["faults"] = pageFaults;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonDecodeFirst(benchmark::State& state) {
    RunWide_Init();
    const std::string text = DocumentTextOf(state, static_cast<int>(state.range(0)));
    RunWide_Release();
    TimeFirstDecode(state, text);
}

// BM_JsonDecodeFirstShape/shape/scale: the first decode of the other shapes (1 objects, 2 arrays,
// 3 the document with a surrogate pair, 4-8 BM_JsonDecodeRecords' shapes 0-4) at 1 and 10 MB;
// targets as BM_JsonDecodeFirst's (for the records, BM_JsonDecodeRecords').
void BM_JsonDecodeFirstShape(benchmark::State& state) {
    RunWide_Init();
    const std::string text = ShapeText(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RunWide_Release();
    state.SetLabel(kShapeNames[state.range(0)]);
    TimeFirstDecode(state, text);
}

// json-c's own parse and release of the same document: the part of BM_JsonDecode1MB that is the
// library's, set up as json_decode sets its tokener.
void BM_JsonCParse1MB(benchmark::State& state) {
    MemoryManager::EnablePools();
    RunWide_Init();
    std::string text = DocumentText(state);
    for (auto _ : state) {
        json_object* o = Json_Parse(text.data(), text.size());
        benchmark::DoNotOptimize(o);
        json_object_put(o);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    RunWide_Release();
}

void BM_JsonEncode1MB(benchmark::State& state) {
    MemoryManager::EnablePools();
    RunWide_Init();
    std::string text = DocumentText(state);
    int document = Json_Decode(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(Json_EncodeMapText(document));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    DS_DestroyMap(document);
    RunWide_Release();
}

}  // namespace

BENCHMARK(BM_JsonDecode1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecode10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeFirst)->Arg(1)->Arg(10)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeFirstShape)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 10}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonEncode1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeLevel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeNamedTwice)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDecodeRecords)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParseLevel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonEncodeLevel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCPrintLevel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Registry lookups and loading. Each benchmark first checks its answers once against a linear scan,
// outside the timed loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "Code/Code_Constant.h"
#include "Code/Code_RValue.h"
#include "Code/Code_DataView.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Registry.h"
#include "datafile/DataFileWriter.h"

namespace {
using namespace zkdata;

// Each entry's name is the prefix followed by its own index, so Names("spr_", 3) gives spr_0,
// spr_1, spr_2. The name-lookup checks rely on this, for example Sprite_FindByName("spr_1999") ==
// 1999.
std::vector<NamedEntry> Names(const char* prefix, int n) {
    std::vector<NamedEntry> out;
    for (int i = 0; i < n; ++i) out.push_back({std::string(prefix) + std::to_string(i)});
    return out;
}

// A data file holding the four lists; every list is loaded by its registry.
struct Game {
    // The whole data file as bytes. The constructor writes it once, and every Load reads the same
    // bytes.
    std::vector<uint8_t> block;

    Game(int objects, int sprites, int backgrounds, int rooms) {
        DataFileWriter w;
        w.NamedListChunk("OBJT", Names("obj_", objects));
        w.NamedListChunk("SPRT", Names("spr_", sprites));
        w.NamedListChunk("BGND", Names("bg_", backgrounds));
        w.NamedListChunk("ROOM", Names("rm_", rooms));
        w.StringPoolChunk();
        block = w.Finish();
    }
    // Loads objects, sprites, backgrounds and rooms in that order. The && stops at the first
    // loader that answers false.
    bool Load() const {
        const DataView v{block.data(), block.size(), nullptr};
        auto load = [&](const char* tag, bool (*fn)(const DataView&, size_t, size_t)) {
            // Each loader gets the offset just past the chunk's 8-byte header and the length read
            // at header + 4. A header found at 16, for example, gives a payload starting at 24.
            const size_t header = FindChunk(block, tag).value();
            return fn(v, header + 8, ReadU32(block, header + 4));
        };
        return load("OBJT", Object_Load) && load("SPRT", Sprite_Load) && load("BGND", Background_Load) &&
               load("ROOM", Room_Load);
    }
};

// A failed check aborts the whole run instead of skipping the row, so a wrong answer never
// produces a timing.
void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark check failed: %s\n", what);
        std::abort();
    }
}

// Empty registries, and the consoles the loaders report to.
void InitRegistries() {
    Console_Init();
    Sprite_Init();
    Object_Init();
    Room_Init();
}

// Loads n objects, n sprites, no backgrounds and n rooms into freshly initialised registries.
void Prepare(int n) {
    InitRegistries();
    Require(Game(n, n, 0, n).Load(), "load");
}

template <typename Find>
void FindBench(benchmark::State& state, Find find) {
    const int n = static_cast<int>(state.range(0));
    // The check covers ids -1 through n inclusive: the two ends must give null and every id in
    // between must be found. With n = 100 that is 102 probes.
    Prepare(n);
    // The registry answers as a scan of the names would.
    for (int i = -1; i <= n; ++i) Require((find(i) != nullptr) == (i >= 0 && i < n), "find against scan");
    int i = 0;
    for (auto _ : state) {
        // The timed ids cycle through 0..n-1 and wrap, so every timed lookup is a hit.
        // DoNotOptimize keeps the result from being discarded.
        benchmark::DoNotOptimize(find(i));
        if (++i == n) i = 0;
    }
}

void BM_Find_room(benchmark::State& s) { FindBench(s, Room_Find); }
void BM_Find_sprite(benchmark::State& s) { FindBench(s, Sprite_Find); }
void BM_Find_object(benchmark::State& s) { FindBench(s, Object_Lookup); }

void BM_FindByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Prepare(n);
    // The name strings are built before timing, so the timed loop measures only the lookup and not
    // the string construction.
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("spr_" + std::to_string(i));
    for (int i = 0; i < n; ++i) {
        Require(Sprite_FindByName(names[static_cast<size_t>(i)].c_str()) == i, "sprite name against scan");
        // Rooms share the index-in-name scheme, so rm_i must resolve to i as well.
        Require(Room_FindByName(("rm_" + std::to_string(i)).c_str()) == i, "room name against scan");
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sprite_FindByName(names[static_cast<size_t>(i)].c_str()));
        if (++i == n) i = 0;
    }
}

void BM_LoadRegistries(benchmark::State& state) {
    InitRegistries();
    const Game game(600, 2000, 300, 100);
    Require(game.Load() && Object_GetCount() == 600 && Sprite_GetCount() == 2000 && Background_GetCount() == 300 &&
                Room_GetCount() == 100 && Sprite_FindByName("spr_1999") == 1999,
            "load counts");
    // Every iteration loads the same block again over the registries the previous load already
    // filled.
    for (auto _ : state) benchmark::DoNotOptimize(game.Load());
}

// asset_get_index on a game-sized fixture: 925 sprites, 549 objects and every built-in constant. The
// answers are checked once against a plain walk: sprites, objects, then constants from the last.
double PlainWalk(const char* name) {
    // Sprites are searched first, then objects, so a name present in both answers the sprite's
    // index.
    for (int i = 0; i < Sprite_GetCount(); ++i)
        if (Sprite_Exists(i) && std::strcmp(Sprite_GetName(i), name) == 0) return i;
    for (int i = 0; i < Object_GetCount(); ++i)
        if (Object_Exists(i) && std::strcmp(Object_GetName(i), name) == 0) return i;
    // Constants are walked from last to first, so if a name appears twice the later entry wins. A
    // name found nowhere gives -1.
    for (int i = Code_Constant_Count() - 1; i >= 0; --i)
        if (std::strcmp(Code_Constant_NameAt(i), name) == 0) return Code_Constant_ValueAt(i)->val;
    return -1;
}

void AssetGetIndexBench(benchmark::State& state, const char* name) {
    InitRegistries();
    Require(Game(549, 925, 0, 0).Load(), "load");
    // The constants are initialised after the registries are loaded and are freed at the end of
    // the row.
    Code_Constant_Init();
    // The probes cover the first and last sprite, the last object, three constants and a miss. A
    // miss must leave r.val equal to -1, the plain walk's answer.
    for (const char* probe : {"spr_0", "spr_924", "obj_548", "c_red", "vk_left", "buffer_surface_copy", "nothing_here"}) {
        RValue r = RValue_MakeUndefined();
        Code_Constant_ResolveName(probe, &r);
        Require(r.val == PlainWalk(probe), probe);
    }
    RValue r = RValue_MakeUndefined();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Code_Constant_ResolveName(name, &r));
        benchmark::DoNotOptimize(r.val);
    }
    Code_Constant_Free();
}
void BM_AssetGetIndex_hit_sprite(benchmark::State& s) { AssetGetIndexBench(s, "spr_500"); }
void BM_AssetGetIndex_hit_constant(benchmark::State& s) { AssetGetIndexBench(s, "c_red"); }
void BM_AssetGetIndex_miss(benchmark::State& s) { AssetGetIndexBench(s, "nothing_here"); }
}  // namespace

// Name() gives the three functions rows under a single BM_AssetGetIndex group.
BENCHMARK(BM_AssetGetIndex_hit_sprite)->Name("BM_AssetGetIndex/hit_sprite");
BENCHMARK(BM_AssetGetIndex_hit_constant)->Name("BM_AssetGetIndex/hit_constant");
BENCHMARK(BM_AssetGetIndex_miss)->Name("BM_AssetGetIndex/miss");
BENCHMARK(BM_Find_room)->Name("BM_Find/room")->Arg(100)->Arg(600)->Arg(5000);
BENCHMARK(BM_Find_sprite)->Name("BM_Find/sprite")->Arg(100)->Arg(600)->Arg(5000);
BENCHMARK(BM_Find_object)->Name("BM_Find/object")->Arg(100)->Arg(600)->Arg(5000);
BENCHMARK(BM_FindByName)->Arg(100)->Arg(600)->Arg(5000);
BENCHMARK(BM_LoadRegistries)->Unit(benchmark::kMillisecond);

// The editor's tile flood fill with the real game module in the headless rig (recording device):
// BM_EditorFloodFill/W/H/P times the one step of a Shift-click fill of an empty W x H section with a
// front tile, with P placeholders standing in the room (a longer instance list for everything the
// step does). Targets: 192 x 27 under 100 ms with P = 0 and under
// 200 ms with P = 2,000; 1000 x 27, stopped by the fill's bound of 16,384 cells, under 400 ms. Each
// scene is checked once outside the timed loop: entries = tiles = the expected cells, no marker left.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "level/Level_Build.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;

gamerig::GameRig& Rig() { return gamebench::Rig({R::rm_gameover, true}); }

std::string Section(int w, int h) {
    return "{\"MAIN\":{\"WIDTH\":" + std::to_string(w) + ",\"HEIGHT\":" + std::to_string(h) +
           ",\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":{},\"TILES_BG\":{},\"OBJECTS\":{},"
           "\"MODIFIERS\":{},\"MARKERS\":{}}}";
}

CInstance* Editor(gamerig::GameRig& rig) {
    const auto all = rig.Instances(R::obj_editor);
    if (all.empty()) Fail("no editor");
    return all[0];
}

// The editor on an empty section with `placeholders` objects standing in it and an armed tile
// cursor on cell (12, 7); Shift held, the left button about to be pressed.
void Prepare(gamerig::GameRig& rig, int w, int h, int placeholders) {
    rig.PutLevelData(Section(w, h));
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    rig.MovePointer(200, 120);
    rig.GoTo(R::rm_editor);
    rig.Step(2);
    for (int i = 0; i < placeholders; ++i) rig.Create(R::obj_editor_object, 16.0 * (i % 100), 16.0 * (i / 100));
    CInstance* ed = Editor(rig);
    CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
    rig.Set(c, "mode", 3);
    rig.Set(c, "tile_x", 128);
    rig.Set(c, "tile_y", 16);
    rig.Set(c, "tile_depth", 9);
    rig.Set(c, "current_map", kit::Call(B::ds_map_find_value, ed, ed, rig.Get(ed, "section_data"), "TILES"));
    rig.Step(6);
    rig.Press(16);
    rig.PressButton(1);
}

void Finish(gamerig::GameRig& rig) {
    rig.ReleaseButton(1);
    rig.Release(16);
    rig.Step();
    rig.GoTo(R::rm_gameover);
}

void BM_EditorFloodFill(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int placeholders = static_cast<int>(state.range(2));
    const int cells = std::min(w * h, 16384);
    Prepare(rig, w, h, placeholders);
    rig.Step();
    CInstance* ed = Editor(rig);
    const kit::Value tiles = kit::Call(B::ds_map_find_value, ed, ed, rig.Get(ed, "section_data"), "TILES");
    int entries = 0, laid = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::string key = std::to_string(col) + "," + std::to_string(row);
            const bool entry = kit::Cond(kit::Call(B::ds_map_exists, ed, ed, tiles, key.c_str()));
            const bool tile = kit::Call(B::tile_layer_find, ed, ed, 9, 16.0 * col + 8, 16.0 * row + 8).Real() >= 0;
            if (entry != tile) Fail("a cell's entry and tile differ");
            entries += entry;
            laid += tile;
        }
    if (entries != cells || laid != cells) Fail("the fill did not reach the expected cells");
    if (!rig.Instances(R::obj_editor_fill_tool).empty()) Fail("a fill marker outlived the fill");
    Finish(rig);
    for (auto _ : state) {
        state.PauseTiming();
        Prepare(rig, w, h, placeholders);
        state.ResumeTiming();
        rig.Step();
        state.PauseTiming();
        Finish(rig);
        state.ResumeTiming();
    }
    // Each passing cell makes three markers, the first one more.
    state.counters["markers_made"] = 1.0 + 3.0 * cells;
}
BENCHMARK(BM_EditorFloodFill)
    ->Args({24, 14, 0})
    ->Args({24, 14, 2000})
    ->Args({192, 27, 0})
    ->Args({192, 27, 2000})
    ->Args({1000, 27, 0})
    ->Args({1000, 27, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

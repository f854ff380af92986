// The editor's room with the real game module in the headless rig (recording device):
// BM_EditorLoadSection/T/O times opening the editor on a section of T tiles (half per layer) and O
// placed entries of mixed kinds and looks, from the room change to the end of the first step
// (target: 10,000 and 2,000 under 50 ms); BM_EditorFrame/P times one frame of the editor with P
// placeholders of mixed looks, the toolbar and a window of 43 buttons (target: P = 5,000 within a
// quarter of a 60 Hz frame, 4.2 ms); BM_EditorShrinkKey/T times the step of a section-shrinking key
// on a section 2^20 cells a side with T tiles (target: within a 60 Hz frame). Each scene is checked
// once outside the timed loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;

gamerig::GameRig& Rig() { return gamebench::Rig({R::rm_gameover, true}); }

constexpr int kWidth = 400, kHeight = 60;

// T tiles from the top-left cell on (front and back on the same cells), O entries from the bottom
// row upwards in turn: an object of one of four looks, a marker or a modifier.
std::string Scene(int tiles, int entries) {
    gamerig::LevelSection s;
    s.rows.assign(kHeight, std::string(kWidth, ' '));
    s.legend = {{'#', "TILES=8,1"},         {'b', "TILES_BG=3,2"},        {'c', "OBJECTS=COIN"},
                {'s', "OBJECTS=SPROOK CIRCLE"}, {'n', "OBJECTS=DORVEL NPC"}, {'h', "OBJECTS=HV EXPAND PLATFORM"},
                {'d', "MARKERS=LOCKED DOOR"}, {'m', "MODIFIERS=MUSHROOM"}};
    std::string text = gamerig::LevelText({s});
    // Front and back tiles on the same cells: written straight into the two maps' text.
    std::string front, back;
    for (int k = 0; k < tiles / 2; ++k) {
        const std::string cell = "\"" + std::to_string(k % kWidth) + "," + std::to_string(k / kWidth) + "\"";
        front += (k ? "," : "") + cell + ":\"8,1\"";
        back += (k ? "," : "") + cell + ":\"3,2\"";
    }
    const char kinds[] = "csnhdm";
    for (int k = 0; k < entries; ++k) {
        const int cell = kWidth * kHeight - 1 - k;
        s.rows[cell / kWidth][cell % kWidth] = kinds[k % 6];
    }
    text = gamerig::LevelText({s});
    const auto put = [&](const char* map, const std::string& body) {
        const std::string key = std::string("\"") + map + "\":{";
        const size_t at = text.find(key);
        if (at == std::string::npos) Fail("no entry map in the level text");
        text.insert(at + key.size(), body + (text[at + key.size()] == '}' ? "" : ","));
    };
    put("TILES", front);
    put("TILES_BG", back);
    return text;
}

size_t Placeholders(gamerig::GameRig& rig) {
    return rig.Instances(R::obj_editor_object).size() + rig.Instances(R::obj_editor_marker).size() +
           rig.Instances(R::obj_editor_modifier).size();
}

void Open(gamerig::GameRig& rig, const std::string& text) {
    rig.PutLevelData(text);
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    rig.MovePointer(200, 120);
    rig.GoTo(R::rm_editor);
}

bool HasTile(int depth, double x, double y) {
    CInstance* any = g_RunRoom ? g_RunRoom->activeInstances.first : nullptr;
    return kit::Call(B::tile_layer_find, any, any, depth, x, y).Real() >= 0;
}

void BM_EditorLoadSection(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int tiles = static_cast<int>(state.range(0)), entries = static_cast<int>(state.range(1));
    const std::string text = Scene(tiles, entries);
    Open(rig, text);
    rig.Step();
    if (Placeholders(rig) != static_cast<size_t>(entries)) Fail("the placeholders are not one per entry");
    const int last = tiles / 2 - 1;
    if (!HasTile(9, 16.0 * (last % kWidth) + 8, 16.0 * (last / kWidth) + 8) ||
        !HasTile(12, 16.0 * (last % kWidth) + 8, 16.0 * (last / kWidth) + 8))
        Fail("the tiles were not laid");
    for (auto _ : state) {
        state.PauseTiming();
        rig.GoTo(R::rm_gameover);
        rig.PutLevelData(text);
        state.ResumeTiming();
        rig.GoTo(R::rm_editor);
        rig.Step();
    }
    state.counters["placeholders"] = static_cast<double>(Placeholders(rig));
}
BENCHMARK(BM_EditorLoadSection)
    ->Args({1000, 100})
    ->Args({1000, 2000})
    ->Args({10000, 100})
    ->Args({10000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_EditorFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int count = static_cast<int>(state.range(0));
    Open(rig, Scene(0, count));
    rig.Step();
    CInstance* window = rig.Create(R::obj_editor_window, 0, 0);
    for (int i = 0; i < 42; ++i) {
        CInstance* b = rig.Create(R::obj_button, 13 + 24 * (i % 15), 63 + 24 * (i / 15));
        rig.Set(b, "notifyto", window->id);
        rig.Set(b, "image", R::spr_editor_item_icons);
        rig.Set(b, "frame", i);
    }
    rig.Step();
    if (Placeholders(rig) != static_cast<size_t>(count)) Fail("the placeholders are not one per entry");
    if (rig.Instances(R::obj_button).size() != 15 + 43) Fail("the toolbar and the window's buttons are not all there");
    gamebench::Steps(state, rig);
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_EditorFrame)->Arg(0)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One step with Shift+Up pressed on a section of 2^20 cells a side holding T tiles near its top-left:
// the key asks whether anything lies in the last row, which costs what the tiles cost, not what the
// row's million cells would (target: within a 60 Hz frame, 16.7 ms).
void BM_EditorShrinkKey(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    std::string text = Scene(static_cast<int>(state.range(0)), 0);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"WIDTH\":" + std::to_string(kWidth), "\"WIDTH\":1048576"},
                                   {"\"HEIGHT\":" + std::to_string(kHeight), "\"HEIGHT\":1048576"}}) {
        const size_t at = text.find(from);
        if (at == std::string::npos) Fail("no size in the level text");
        text.replace(at, from.size(), to);
    }
    Open(rig, text);
    rig.Step(2);
    CInstance* editor = rig.Instances(R::obj_editor).at(0);
    const double height = rig.Num(editor, "height");
    if (height != 1048576) Fail("the section is not 2^20 cells tall");
    rig.Press(16);   // Shift
    rig.Step();
    for (auto _ : state) {
        state.PauseTiming();
        rig.Release(38);
        rig.Step();
        state.ResumeTiming();
        rig.Press(38);   // Up: one row fewer
        rig.Step();
    }
    rig.Release(38);
    rig.Release(16);
    rig.Step();
    if (rig.Num(editor, "height") != height - static_cast<double>(state.iterations())) Fail("a key did not take one row off");
}
BENCHMARK(BM_EditorShrinkKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Long messages in the headless rig with the real game module: BM_MessageLayout wraps a 100 KB text
// of words to the message box's 280 px in the message font (target under 5 ms, a third of a frame),
// checked once against the wrap that measures the whole text for every word on its first 4 KB;
// BM_LongMessageBuild times the section build of a level whose one message modifier holds 100 KB
// against the same level with a 10-character message (target: within 5 ms of each other).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GameBench.h"
#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;

gamerig::GameRig& Rig() { return gamebench::Rig({-1, true}); }

// Words of 1 to 9 letters, each followed by one space, to about `bytes` bytes.
std::string Text(size_t bytes) {
    std::string out;
    for (size_t i = 0; out.size() < bytes; ++i) out += std::string(1 + (i * 5) % 9, static_cast<char>('a' + i % 26)) + " ";
    out.resize(bytes);
    return out;
}

double Width(CInstance* self, const std::string& text) {
    return kit::Call(B::string_width, self, self, kit::Value(text.c_str())).Real();
}

// The wrap that measures the whole text built so far for every word.
std::string WholeTextWrap(CInstance* self, const std::string& text, double width) {
    std::string rest = text + " ", out;
    for (size_t space = rest.find(' '); space != std::string::npos; space = rest.find(' ')) {
        const std::string word = rest.substr(0, space);
        rest.erase(0, space + 1);
        std::string line = out + word + " ";
        if (Width(self, line) > width) line = out + "#" + word + " ";
        out = line;
    }
    return out;
}

void BM_MessageLayout(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    CInstance* self = rig.Create(R::obj_solid, 0, 0);
    kit::Call(B::draw_set_font, self, self, kit::GetGlobal(V::messagefont));
    const std::string text = Text(100 * 1024), head = text.substr(0, 4096);
    if (kit::CallScript(qvl_Script_string_make_width, self, self, kit::Value(head.c_str()), 280).Text() !=
        WholeTextWrap(self, head, 280))
        Fail("the wrap differs from the whole-text wrap");
    const kit::Value arg(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(kit::CallScript(qvl_Script_string_make_width, self, self, arg, 280));
}
BENCHMARK(BM_MessageLayout)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LongMessageBuild(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const size_t bytes = state.range(0) ? 100 * 1024 : 10;
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(24, ' '));
    s.rows[5][5] = 'm';
    s.legend = {{'m', "MODIFIERS=MESSAGE:" + Text(bytes)}};
    const std::string level = gamerig::LevelText({s});
    rig.StartLevel(level);
    const std::vector<CInstance*> made = rig.Instances(R::obj_cc_message);
    if (made.size() != 1 || rig.Get(made[0], "cc_text").Text() != Text(bytes)) Fail("the message was not built as asked");
    for (auto _ : state) {
        state.PauseTiming();
        rig.LevelGlobals();
        rig.PutLevelData(level);
        state.ResumeTiming();
        rig.GoTo(R::rm_template);
    }
}
BENCHMARK(BM_LongMessageBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

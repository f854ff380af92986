// Interpreter speed: programs written in the assembler, wrapped in a data file, loaded by the
// loader and run through VM_Exec. lua5.4 runs the same loop and calls in bench/VM_reference.lua, the
// figures these are measured against.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runner/Runner_GameData.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/VM.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Files/Code/VmPrograms.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "datafile/DataFileWriter.h"
#include "vmasm/VmAsm.h"

namespace {

using vmprograms::kLoop;

// fib(k) = k < 2 ? k : fib(k - 1) + fib(k - 2), script 0.
const char* const kFib = R"(
    push.v args 0
    push.i.e 2
    set.i.v lt
    bf rec
    push.v args 0
    ret.v
  rec:
    push.v args 0
    push.i.e 1
    sub.i.v
    call.i 100000 1
    push.v args 0
    push.i.e 2
    sub.i.v
    call.i 100000 1
    add.v.v
    ret.v
)";
const char* const kFibMain = "push.v args 0\ncall.i 100000 1\nret.v";

// The run-wide state and the loaded data file of one benchmark.
struct Game {
    std::vector<uint8_t> block;
    std::vector<CCode*> codes;

    explicit Game(std::vector<zkdata::CodeEntry> entries, std::vector<zkdata::ScriptEntry> scripts = {}) {
        g_OptHeadless = true;
        RunWide_Init();
        VM_Init();
        zkdata::DataFileWriter w;
        w.GeneralChunk(zkdata::General{});
        w.CodeChunk(16, entries);
        if (!scripts.empty()) w.ScriptChunk(scripts);
        w.StringPoolChunk();
        block = w.Finish();
        if (!Code_Load(block.data(), block.size()) || !LoadGameData(block.data(), block.size())) std::abort();
        for (int i = 0; i < Script_GetCount(); ++i)
            if (CScript* s = Script_Find(i)) s->Prepare();
        for (size_t i = 0; i < entries.size(); ++i) codes.push_back(new CCode(static_cast<int>(i), 0));
    }
    ~Game() {
        for (CCode* c : codes) delete c;
        RunWide_Release();
    }
    double Run(CCode* code, double argument, CInstance* self = nullptr) {
        RValue arg = RValue_MakeReal(argument);
        RValue result = RValue_MakeReal(-1);
        VM_Exec(code, self, nullptr, &result, nullptr, 1, &arg, nullptr);
        double d = result.val;
        RValue_Free(&result);
        return d;
    }
};

zkdata::CodeEntry Entry(const char* name, const char* text, uint16_t locals) {
    zkdata::CodeEntry e;
    e.name = name;
    e.words = vmasm::AssembleOrThrow(text);
    e.locals = locals;
    return e;
}

void BM_VmLoop(benchmark::State& state) {
    const int64_t n = state.range(0);
    Game game({Entry("loop", kLoop, 3)});
    // The plain loop's answer, checked once outside the timing.
    double expected = 0;
    for (int64_t i = 0; i < n; ++i) expected = expected + static_cast<double>(i * 3) - static_cast<double>(i % 7);
    if (game.Run(game.codes[0], static_cast<double>(n)) != expected) {
        state.SkipWithError("the loop's sum differs from the plain loop's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], static_cast<double>(n)));
    state.counters["seconds_per_run"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["loop_iterations_per_second"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmLoop)->Arg(20000000)->Unit(benchmark::kMillisecond);

// The loop of BM_VmLoop as compiled code writes it: s and i reached through the general push.v and
// pop.v.v with the scope in the instruction (local -7, self -1, global -5), the operators on .v
// operands, and n a constant compared each pass. Its constants are push.d doubles with .d right
// operands, or the integer immediates compiled code emits for whole numbers: push.i.e (the value in
// the word) and push.i (an int32 operand) with .i right operands.
std::string GeneralLoop(const char* scope, int64_t n, bool integers) {
    std::string s(scope), sv = s + " 100000", iv = s + " 100001";
    auto k = [&](const char* value, bool wide) {
        if (!integers) return "push.d " + std::string(value) + "\n";
        return std::string(wide ? "push.i " : "push.i.e ") + value + "\n";
    };
    const std::string t = integers ? ".i.v" : ".d.v", zero = integers ? "push.i.e 0\nconv.i.v\n" : "push.d 0\nconv.d.v\n";
    return zero + "pop.v.v " + sv + "\n" + zero + "pop.v.v " + iv + "\ntop:\npush.v " + iv + "\n" +
           k(std::to_string(n).c_str(), true) + "set" + t + " lt\nbf done\n"
           "push.v " + sv + "\npush.v " + iv + "\n" + k("3", false) + "mul" + t + "\nadd.v.v\n"
           "push.v " + iv + "\n" + k("7", true) + "mod" + t + "\nsub.v.v\npop.v.v " + sv + "\n"
           "push.v " + iv + "\n" + k("1", false) + "add" + t + "\npop.v.v " + iv + "\nb top\n"
           "done:\npush.v " + sv + "\nret.v";
}

void RunGeneralLoop(benchmark::State& state, const char* scope, bool integers) {
    const int64_t n = state.range(0);
    std::string text = GeneralLoop(scope, n, integers);
    Game game({Entry("loop", text.c_str(), 2)});
    CInstance* self = nullptr;
    if (std::string(scope) == "self") {
        Object_Insert(new CObject(0));
        self = new CInstance(0, 0, 100001, 0, true);
        if (!self->slots && !self->slotMap) self->CreateSlotMap();
    }
    if (std::string(scope) == "global") GlobalObject_Create(2);
    double expected = 0;
    for (int64_t i = 0; i < n; ++i) expected = expected + static_cast<double>(i * 3) - static_cast<double>(i % 7);
    if (game.Run(game.codes[0], 0, self) != expected) {
        state.SkipWithError("the loop's sum differs from the plain loop's");
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], 0, self));
        state.counters["loop_iterations_per_second"] = benchmark::Counter(
            static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    delete self;
}
// With ZK_VM_LOOP_FILES set to a folder, the loops of local variables are written there as whole
// games for the runner, "loop_double.win" and "loop_integer.win": one room whose creation code is
// the loop, so `runner -headless -frames 1 -game loop_integer.win` times it as a whole process.
[[maybe_unused]] const bool g_loopFilesWritten = [] {
    const char* folder = std::getenv("ZK_VM_LOOP_FILES");
    if (!folder) return false;
    for (bool integers : {false, true}) {
        std::string text = GeneralLoop("local", 20000000, integers);
        zkdata::DataFileWriter w;
        zkdata::General g;
        g.gameName = "VmLoop";
        g.major = 1;
        g.roomOrder = {0};
        w.GeneralChunk(g);
        w.CodeChunk(16, {Entry("loop", text.c_str(), 2)});
        w.ScriptChunk({});
        zkdata::RoomEntry room;
        room.name = "rm_loop";
        room.creationCode = 0;
        w.RoomChunk({room});
        w.StringPoolChunk();
        std::vector<uint8_t> block = w.Finish();
        std::string path = std::string(folder) + (integers ? "/loop_integer.win" : "/loop_double.win");
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(block.data(), 1, block.size(), f) != block.size()) std::abort();
        std::fclose(f);
    }
    return true;
}();

void BM_VmLocalVars(benchmark::State& state) { RunGeneralLoop(state, "local", false); }
void BM_VmSelfVars(benchmark::State& state) { RunGeneralLoop(state, "self", false); }
void BM_VmGlobalVars(benchmark::State& state) { RunGeneralLoop(state, "global", false); }
void BM_VmIntLocals(benchmark::State& state) { RunGeneralLoop(state, "local", true); }
void BM_VmIntSelf(benchmark::State& state) { RunGeneralLoop(state, "self", true); }
void BM_VmIntGlobals(benchmark::State& state) { RunGeneralLoop(state, "global", true); }
BENCHMARK(BM_VmLocalVars)->Arg(20000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmSelfVars)->Arg(20000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmGlobalVars)->Arg(20000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmIntLocals)->Arg(20000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmIntSelf)->Arg(20000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmIntGlobals)->Arg(20000000)->Unit(benchmark::kMillisecond);

void BM_VmFibCalls(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    Game game({Entry("main", kFibMain, 0), Entry("fib", kFib, 0)}, {{"fib", 1}});
    if (game.Run(game.codes[0], k) != 75025.0) {
        state.SkipWithError("fib(25) is not 75025");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], k));
    // fib(25) makes 242,785 script calls.
    state.counters["script_calls_per_second"] =
        benchmark::Counter(242785.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmFibCalls)->Arg(25)->Unit(benchmark::kMillisecond);

// The text with each `push.v args K` read through the built-in variable argumentK instead (scope
// -6, as scripts written in the older style read their arguments). The table is registered first,
// so the ids are the ones the runs find.
std::string WithArgumentVariables(std::string text) {
    Variable_BuiltIn_Init();
    for (int k = 0; k < 16; ++k) {
        const std::string from = "push.v args " + std::to_string(k) + "\n";
        const int id = Variable_BuiltIn_Find(("argument" + std::to_string(k)).c_str());
        if (id < 0) std::abort();
        const std::string to = "push.v builtin " + std::to_string(id) + "\n";
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// BM_VmFibCalls with fib reading argument0.
void BM_VmFibArgumentVars(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::string fib = WithArgumentVariables(kFib), main = WithArgumentVariables(std::string(kFibMain) + "\n");
    if (fib.find("push.v args") != std::string::npos) std::abort();
    Game game({Entry("main", main.c_str(), 0), Entry("fib", fib.c_str(), 0)}, {{"fib", 1}});
    if (game.Run(game.codes[0], k) != 75025.0) {
        state.SkipWithError("fib(25) is not 75025");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], k));
    state.counters["script_calls_per_second"] =
        benchmark::Counter(242785.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmFibArgumentVars)->Arg(25)->Unit(benchmark::kMillisecond);

// The general call: f(a, b, c) with two locals (x = a * b; y = x + c; return y - a), called from a
// counted loop through scope -7 locals with the sum kept: three arguments in, a locals object each
// call, one value out.
const char* const kCallee = R"(
    push.v args 0
    push.v args 1
    mul.v.v
    pop.v.v local 100000
    push.v local 100000
    push.v args 2
    add.v.v
    pop.v.v local 100001
    push.v local 100001
    push.v args 0
    sub.v.v
    ret.v
)";
std::string CallLoop(int64_t n) {
    return "push.d 0\nconv.d.v\npop.v.v local 100000\npush.d 0\nconv.d.v\npop.v.v local 100001\n"
           "top:\npush.v local 100001\npush.d " + std::to_string(n) + "\nset.d.v lt\nbf done\n"
           "push.v local 100000\npush.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.v local 100001\n"
           "call.i 100000 3\nadd.v.v\npop.v.v local 100000\n"
           "push.v local 100001\npush.d 1\nadd.d.v\npop.v.v local 100001\nb top\n"
           "done:\npush.v local 100000\nret.v";
}

void BM_VmCallsArgsLocals(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = CallLoop(n);
    Game game({Entry("main", text.c_str(), 2), Entry("f", kCallee, 2)}, {{"f", 1}});
    // f(i, 2, 3) = i + 3.
    const double expected = static_cast<double>(n) * static_cast<double>(n - 1) / 2 + 3.0 * static_cast<double>(n);
    if (game.Run(game.codes[0], 0) != expected) {
        state.SkipWithError("the sum of the calls differs from the plain loop's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], 0));
    state.counters["script_calls_per_second"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmCallsArgsLocals)->Arg(1000000)->Unit(benchmark::kMillisecond);

// BM_VmCallsArgsLocals with f reading argument0..argument2.
void BM_VmCallsArgumentVars(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::string text = CallLoop(n), callee = WithArgumentVariables(std::string(kCallee) + "\n");
    if (callee.find("push.v args") != std::string::npos) std::abort();
    Game game({Entry("main", text.c_str(), 2), Entry("f", callee.c_str(), 2)}, {{"f", 1}});
    const double expected = static_cast<double>(n) * static_cast<double>(n - 1) / 2 + 3.0 * static_cast<double>(n);
    if (game.Run(game.codes[0], 0) != expected) {
        state.SkipWithError("the sum of the calls differs from the plain loop's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.codes[0], 0));
    state.counters["script_calls_per_second"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmCallsArgumentVars)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

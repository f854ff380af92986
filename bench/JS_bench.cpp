// Number texts and property access of the script-object runtime. Each benchmark checks its result
// once outside the timed loop.
//   BM_FormatDouble vs BM_ToCharsShortest and BM_ToNumber vs BM_Strtod: target within 2x.
//   BM_PropertyGet/Set on chains of 1 to 4 objects vs BM_SlotMapFind: an own get within 2x of the map
//   find, each prototype level adding at most one such find; BM_SlotMapFindChain is the same walk
//   by slot id alone, the floor of a chain (a miss in each map before the last).
//   BM_ComputedNames: the name map's growth for 100,000 computed names read once (counter).
//   BM_ArraySort/N/kind: Array.prototype.sort of N numbers, with the default (text) comparison or a
//   native user comparison, on random input or on input every middle pivot splits worst (all values
//   equal: quadratic, so only at 1,000): a regression guard.
//   BM_RegExpNoMatch/len: search of a pattern that is nowhere in a text of 1 KB to 1 MB; target: 1 MB
//   under 50 ms (one search, not one per byte).
//   BM_StringMethodOnPrimitive/len: charAt on a primitive text of 1 KB to 1 MB, which wraps a String
//   object (one placeholder per unit) on every call: a regression guard.
//   BM_CollectBesideNumbers/0|1: one collection with one live struct, without (0) or with (1) a
//   global array of 1,000,000 plain numbers, as each step makes it: the cost follows the objects,
//   not the numbers (target: the two within 2x).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_GC.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Runner/Runner_Functions.h"
#include "Runner/Runner_Globals.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "Object/Instance.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Array_Proto.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_RegExp.h"
#include "javascript/JS_String_Pattern.h"
#include "javascript/JS_String_Proto.h"
#include "Code/Code_StringHelpers.h"
#include "javascript/JS_Convert.h"

namespace {

const std::vector<double>& Doubles() {
    static std::vector<double> values = [] {
        std::mt19937_64 random(11);
        std::vector<double> v;
        v.reserve(1000000);
        while (v.size() < 1000000) {
            uint64_t bits = random();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d) && d != 0) v.push_back(d);
        }
        return v;
    }();
    return values;
}

const std::vector<std::string>& Texts() {
    static std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        t.reserve(Doubles().size());
        char buf[64];
        for (double d : Doubles()) {
            *std::to_chars(buf, buf + sizeof buf - 1, d).ptr = '\0';
            t.emplace_back(buf);
        }
        return t;
    }();
    return texts;
}

void BM_FormatDouble(benchmark::State& state) {
    char buf[256];
    JS_FormatDouble(buf, 1.5e21, sizeof buf);
    if (std::strcmp(buf, "1500000000000000000000") != 0) state.SkipWithError("wrong text");
    for (auto _ : state)
        for (double d : Doubles()) benchmark::DoNotOptimize(JS_FormatDouble(buf, d, sizeof buf));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Doubles().size()));
}
BENCHMARK(BM_FormatDouble)->Unit(benchmark::kMillisecond);

void BM_ToCharsShortest(benchmark::State& state) {
    char buf[64];
    for (auto _ : state)
        for (double d : Doubles()) benchmark::DoNotOptimize(std::to_chars(buf, buf + sizeof buf, d).ptr);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Doubles().size()));
}
BENCHMARK(BM_ToCharsShortest)->Unit(benchmark::kMillisecond);

void BM_ToNumber(benchmark::State& state) {
    if (JS_StringToNumber(Texts()[0].c_str()) != Doubles()[0]) state.SkipWithError("wrong number");
    for (auto _ : state)
        for (const std::string& t : Texts()) benchmark::DoNotOptimize(JS_StringToNumber(t.c_str()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}
BENCHMARK(BM_ToNumber)->Unit(benchmark::kMillisecond);

void BM_Strtod(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& t : Texts()) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}
BENCHMARK(BM_Strtod)->Unit(benchmark::kMillisecond);

// A run-wide state with two instance variables (slot ids 0 and 1 have fixed roles) and a chain of
// objects whose last holds "target".
struct World {
    World() {
        RunWide_Init();
        g_ScriptObjectsInUse = true;
        VariableNames_Init(0, 2);
        VariableName_Register("first", kScopeSelf, 0);
        VariableName_Register("second", kScopeSelf, 1);
        GlobalObject_Create(0);
    }
    ~World() {
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        RunWide_Release();
    }
    // depth objects, each the prototype of the one before; the last has "target" and some others.
    ZKObjectBase* Chain(int depth) {
        ZKObjectBase* head = nullptr;
        ZKObjectBase* prev = nullptr;
        for (int i = 0; i < depth; ++i) {
            RValue v;
            ZKObjectBase* o = JS_NewPlainObject(&v);
            for (int k = 0; k < 6; ++k) {
                RValue filler = RValue_MakeReal(k);
                filler.flags = 7;
                JS_DefineOwnProperty(o, ("level" + std::to_string(i) + "_" + std::to_string(k)).c_str(), &filler, false);
            }
            if (prev) prev->prototype = o;
            else head = o;
            prev = o;
        }
        RValue target = RValue_MakeReal(42);
        target.flags = 7;
        JS_DefineOwnProperty(prev, "target", &target, false);
        return head;
    }
};

void BM_PropertyGet(benchmark::State& state) {
    World world;
    ZKObjectBase* o = world.Chain(static_cast<int>(state.range(0)));
    RValue out;
    JS_GetProperty(o, &out, "target");
    if (out.val != 42) state.SkipWithError("wrong value");
    for (auto _ : state) {
        JS_GetProperty(o, &out, "target");
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_PropertyGet)->DenseRange(1, 4);

void BM_PropertySet(benchmark::State& state) {
    World world;
    ZKObjectBase* o = world.Chain(static_cast<int>(state.range(0)));
    RValue value = RValue_MakeReal(7);
    JS_PutProperty(o, &value, "own", false);
    RValue out;
    JS_GetProperty(o, &out, "own");
    if (out.val != 7) state.SkipWithError("wrong value");
    for (auto _ : state) {
        value.val += 1;
        JS_PutProperty(o, &value, "own", false);
    }
}
BENCHMARK(BM_PropertySet)->DenseRange(1, 4);

// The floor: one find of the same slot id in a slot map of the same size.
void BM_SlotMapFind(benchmark::State& state) {
    World world;
    ZKObjectBase* o = world.Chain(1);
    int id = VariableName_FindSlot(false, "target");
    for (auto _ : state) benchmark::DoNotOptimize(o->slotMap->FindIndex(id));
}
BENCHMARK(BM_SlotMapFind);

// The floor of a chain: the id looked up level by level in the chain's own slot maps (misses until
// the last), with no name to resolve and no hooks. BM_PropertyGet/n less this is the get's own cost.
void BM_SlotMapFindChain(benchmark::State& state) {
    World world;
    ZKObjectBase* o = world.Chain(static_cast<int>(state.range(0)));
    int id = VariableName_FindSlot(false, "target");
    const RValue* found = nullptr;
    for (auto _ : state) {
        found = nullptr;
        for (ZKObjectBase* p = o; p && !found; p = p->prototype) {
            int32_t index = p->slotMap->FindIndex(id);
            if (index >= 0) found = p->slotMap->elements[index].value;
        }
        benchmark::DoNotOptimize(found);
    }
    if (!found || found->val != 42) state.SkipWithError("wrong value");
}
BENCHMARK(BM_SlotMapFindChain)->DenseRange(1, 4);

// Reading 100,000 computed names once each: every new name joins the variable-name map.
void BM_ComputedNames(benchmark::State& state) {
    World world;
    ZKObjectBase* o = world.Chain(1);
    char name[32];
    int32_t before = 0, after = 0;
    for (auto _ : state) {
        before = VariableNames_InstanceCount();
        RValue out;
        for (int i = 0; i < 100000; ++i) {
            std::snprintf(name, sizeof name, "computed%d_%lld", i, static_cast<long long>(state.iterations()));
            JS_GetProperty(o, &out, name);
        }
        after = VariableNames_InstanceCount();
    }
    state.counters["names_added"] = static_cast<double>(after - before);
}
BENCHMARK(BM_ComputedNames)->Iterations(1)->Unit(benchmark::kMillisecond);

void NumberDifference(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_MakeReal(args[0].val - args[1].val);
}

// kind: 0 default comparison on random input, 1 default on equal values, 2 user on random, 3 user on
// equal values.
void BM_ArraySort(benchmark::State& state) {
    World world;
    JS_InitPrototypes();
    const int n = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    std::mt19937 random(5);
    std::vector<RValue> values(static_cast<size_t>(n));
    for (RValue& v : values) v = RValue_MakeReal(kind % 2 == 0 ? static_cast<double>(random() % 1000000) : 7.0);
    RValue array, result = RValue_MakeUndefined();
    JS_NewArray(array, nullptr, nullptr, n, values.data());
    ZKObjectBase* elements = JS_ElementsOf(array.pObj);
    RValue comparator = RValue_MakeObject(JS_CreateNativeFunction(NumberDifference, 2, false));
    auto* self = reinterpret_cast<CInstance*>(array.pObj);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(elements->slots, values.data(), sizeof(RValue) * values.size());
        state.ResumeTiming();
        JS_Array_Sort(result, self, nullptr, kind >= 2 ? 1 : 0, &comparator);
    }
    // Checked once: ascending by the comparison used.
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i) {
        if (kind >= 2) ordered = elements->slots[i - 1].val <= elements->slots[i].val;
        else ordered = JS_Array_CompareDefault(nullptr, &elements->slots[i - 1], &elements->slots[i]) <= 0;
    }
    if (!ordered) state.SkipWithError("not sorted");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArraySort)
    ->Args({1000, 0})->Args({100000, 0})->Args({1000, 1})
    ->Args({1000, 2})->Args({100000, 2})->Args({1000, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
RValue TextOf(const std::string& text) {
    RValue v = RValue_MakeUnset();
    RValue_CreateString(&v, text.c_str());
    return v;
}

void BM_RegExpNoMatch(benchmark::State& state) {
    World world;
    JS_InitPrototypes();
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    RValue pattern = TextOf("y|zz"), regexp = RValue_MakeUndefined();
    JS_RegExp_Construct(regexp, nullptr, nullptr, 1, &pattern);
    RValue subject = TextOf(text);
    RValue wrapped = RValue_MakeUnset();
    F_JS_ToObject(&wrapped, &subject);
    auto* self = reinterpret_cast<CInstance*>(wrapped.pObj);
    RValue result = RValue_MakeUndefined();
    for (auto _ : state) {
        JS_String_Search(result, self, nullptr, 1, &regexp);
        benchmark::DoNotOptimize(result);
    }
    if (RValue_Kind(&result) != VALUE_REAL || result.val != -1) state.SkipWithError("found a match");
    state.SetBytesProcessed(state.iterations() * state.range(0));
    RValue_Free(&pattern);
    RValue_Free(&subject);
}

void BM_StringMethodOnPrimitive(benchmark::State& state) {
    World world;
    JS_InitPrototypes();
    const int64_t n = state.range(0);
    RValue subject = TextOf(std::string(static_cast<size_t>(n), 'a') + "b");
    RValue at = RValue_MakeReal(static_cast<double>(n)), result = RValue_MakeUndefined();
    for (auto _ : state) {
        // The member call's wrap of the primitive, as the interpreter makes it, then the method.
        RValue wrapped = RValue_MakeUnset();
        F_JS_ToObject(&wrapped, &subject);
        JS_String_CharAt(result, reinterpret_cast<CInstance*>(wrapped.pObj), nullptr, 1, &at);
        state.PauseTiming();
        GC_Collect();
        state.ResumeTiming();
    }
    if (RValue_Kind(&result) != VALUE_STRING || std::strcmp(RValue_GetCString(&result), "b") != 0)
        state.SkipWithError("wrong character");
    RValue_Free(&result);
    RValue_Free(&subject);
}
}  // namespace

BENCHMARK(BM_RegExpNoMatch)->RangeMultiplier(32)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringMethodOnPrimitive)->RangeMultiplier(32)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

namespace {
// The start-up tables the global object's set-up copies from, as the runner registers them.
struct RunnerTables {
    RunnerTables() {
        InitQVLFunctions();
        Code_Constant_Init();
        Variable_BuiltIn_Init();
    }
    ~RunnerTables() {
        Variable_BuiltIn_FreeAll();
        Code_Constant_Free();
        Function_FreeAll();
    }
};

// Every prototype and constructor and the global and qv objects over the runner's real tables.
void BM_ScriptObjectSetUp(benchmark::State& state) {
    World world;
    RunnerTables tables;
    for (auto _ : state) {
        JS_InitPrototypes();
        state.PauseTiming();
        GC_Shutdown();
        GlobalObject_Create(0);
        state.ResumeTiming();
    }
    state.counters["qv_functions"] = Function_Count();
}
BENCHMARK(BM_ScriptObjectSetUp)->Unit(benchmark::kMillisecond);

// An instance made and destroyed; range 0: script objects off (1: on, with an accessor per instance
// variable, freed by the collector every 64 instances).
void BM_InstanceCreateScriptObjects(benchmark::State& state) {
    World world;
    RunnerTables tables;
    g_ScriptObjectsInUse = state.range(0) != 0;
    if (g_ScriptObjectsInUse) JS_InitPrototypes();
    int id = 100001;
    for (auto _ : state) {
        auto* instance = new CInstance(0, 0, id++, -1, false);
        delete instance;
        if (g_ScriptObjectsInUse && (id & 63) == 0) {
            state.PauseTiming();
            GC_Collect();
            state.ResumeTiming();
        }
    }
    g_ScriptObjectsInUse = true;
}
BENCHMARK(BM_InstanceCreateScriptObjects)->Arg(0)->Arg(1);
}  // namespace

namespace {
void BM_CollectBesideNumbers(benchmark::State& state) {
    World world;
    RValue live;
    ZKObjectBase* kept = JS_NewPlainObject(&live);
    g_pGlobal->AddProperty("live", &live, JS_ATTR_ALL);
    if (state.range(0) != 0) {
        constexpr int32_t kNumbers = 1000000;
        RValue numbers = RValue_MakeUndefined();
        // From the last element down, so each row grows once.
        for (int32_t i = kNumbers - 1; i >= 0; --i) {
            const RValue n = RValue_MakeReal(i);
            RValue_SetArrayElement(&numbers, &n, i);
        }
        g_pGlobal->AddProperty("tiles", &numbers, JS_ATTR_ALL);
        RValue_Free(&numbers);
    }
    // The collection of the step before.
    GC_Collect();
    for (auto _ : state) GC_Collect();
    if (kept->tableIndex < 0 || g_ObjectTable.objects[kept->tableIndex] != kept) state.SkipWithError("the struct was freed");
    state.counters["marked"] = g_GCStats.marked;
}
BENCHMARK(BM_CollectBesideNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

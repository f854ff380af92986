// Built-in variable reads and writes through the table, beside a direct field read. Targets: a read
// under 10 ns, a write under 40 ns.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "Object/Instance.h"
#include "Runner/Runner_Globals.h"
#include "Variable/Variable_Support.h"

namespace {

// Built once through F() and shared by every benchmark here; the instance sits at 12, 34, and the
// box check below runs before any timing starts.
struct Fixture {
    Fixture() {
        RunWide_Init();
        Variable_BuiltIn_Init();
        instance = new CInstance(12, 34, 100000, -1, false);
        // With the flag cleared, the check below expects the stored 7 back, so the table read
        // matches the field rather than a recomputed box.
        instance->bboxDirty = false;
        instance->bbox_left = 7;
        // Checked once outside the timed loops: the table reads the fields the direct read does.
        RValue r = RValue_MakeUndefined();
        if (!Variable_GetValue(instance, Variable_BuiltIn_Find("x"), kVarNoIndex, &r) || r.val != instance->x ||
            !Variable_GetValue(instance, Variable_BuiltIn_Find("bbox_left"), kVarNoIndex, &r) || r.val != 7)
            std::abort();
    }
    CInstance* instance;
};

Fixture& F() {
    // A function-local static, so the fixture is built on the first benchmark that runs and never
    // deleted.
    static Fixture* f = new Fixture();
    return *f;
}

void BM_FieldRead(benchmark::State& state) {
    CInstance* i = F().instance;
    for (auto _ : state) {
        double d = i->x;
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_FieldRead);

// With dirty set, the flag is raised again before every read, so each timed read meets a dirty
// box; the clean cases read what is stored.
void BM_VarGet(benchmark::State& state, const char* name, bool dirty) {
    CInstance* i = F().instance;
    int id = Variable_BuiltIn_Find(name);
    // One result slot reused across iterations, so the loop times only the lookup by id.
    RValue r = RValue_MakeUndefined();
    for (auto _ : state) {
        if (dirty) i->bboxDirty = true;
        Variable_GetValue(i, id, kVarNoIndex, &r);
        benchmark::DoNotOptimize(r.val);
    }
}
BENCHMARK_CAPTURE(BM_VarGet, x, "x", false);
BENCHMARK_CAPTURE(BM_VarGet, bbox_left_clean, "bbox_left", false);
BENCHMARK_CAPTURE(BM_VarGet, bbox_left_dirty, "bbox_left", true);
BENCHMARK_CAPTURE(BM_VarGet, view_xview0, "view_xview", false);

void BM_VarSet(benchmark::State& state, const char* name) {
    CInstance* i = F().instance;
    int id = Variable_BuiltIn_Find(name);
    // The value grows by one each iteration, so every write stores a new number.
    double n = 0;
    for (auto _ : state) {
        RValue v = RValue_MakeReal(n);
        n += 1;
        Variable_SetValue(i, id, kVarNoIndex, &v);
    }
}
BENCHMARK_CAPTURE(BM_VarSet, x, "x");
BENCHMARK_CAPTURE(BM_VarSet, hspeed, "hspeed");
BENCHMARK_CAPTURE(BM_VarSet, direction, "direction");

}  // namespace

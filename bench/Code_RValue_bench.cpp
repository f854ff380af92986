#include <benchmark/benchmark.h>

#include "Code/Code_Array.h"
#include "Code/Code_Operators.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"

// Copying a string value is one reference-count change, never a copy of the text.
static void BM_CopyStringValue(benchmark::State& state) {
    RValue s;
    s.v64 = 0;
    s.flags = 0;
    RValue_CreateString(&s, "a text long enough that copying it would show in the timing");
    for (auto _ : state) {
        RValue c;
        RValue_Copy(&c, &s);
        benchmark::DoNotOptimize(c.pRefString);
        RValue_Free(&c);
    }
    RValue_Free(&s);
}
BENCHMARK(BM_CopyStringValue);

// Number conversions allocate nothing.
static void BM_GetInt32OfNumber(benchmark::State& state) {
    RValue v = RValue_MakeReal(12345.678);
    for (auto _ : state) benchmark::DoNotOptimize(RValue_GetInt32(&v));
}
BENCHMARK(BM_GetInt32OfNumber);

// Reading an element of an owned array: a lookup, no copy.
static void BM_ArrayCellRead(benchmark::State& state) {
    RValue a = RValue_MakeUndefined();
    RValue x = RValue_MakeReal(1);
    RValue_SetArrayElement(&a, &x, ArrayIndex_Pack(3, 99));
    for (auto _ : state) benchmark::DoNotOptimize(RValue_ArrayCell(&a, ArrayIndex_Pack(3, 50)));
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayCellRead);

static void BM_AddAssignInt32(benchmark::State& state) {
    RValue l = RValue_MakeInt32(0);
    RValue r = RValue_MakeInt32(3);
    for (auto _ : state) {
        RValue_AddAssign(&l, &r);
        benchmark::DoNotOptimize(l.v32);
    }
}
BENCHMARK(BM_AddAssignInt32);

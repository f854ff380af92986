// The yardstick: a fixed piece of work of our own, built into every benchmark program and timed among
// its rows, so that the table can tell the host's speed at the time from a row's own.
// This host is a virtual machine whose speed moves in phases: in a slow one the engine's rows take up
// to twice as long (BM_VmIntLocals 1.5-1.9 times, BM_StepFrameEmpty 1.5-1.7, BM_VarGet/bbox_left_dirty
// 1.8-2.3), while a chain of multiplies or a walk through a shuffled list moves by a tenth and a sort of
// random keys by a fifth. What slows most is code that runs fast because the branch predictor has
// learnt it (an interpreter's dispatch, data-dependent loops) and floating-point work through the maths
// library, so the yardstick is made of the same: a small interpreter running a fixed program, Collatz
// paths, and the bounding boxes of turned rectangles. A pass took 1.5-1.6 times as long in the same
// slow phases, and kept about 1/450 of BM_VmIntLocals/20000000 in every phase.
// It uses nothing of the engine, so no change of ours moves it; every pass does the same work on the
// same data and gives the same result. It follows the interpreter-like rows closely (correlation 0.96)
// but the rows of clock reads and variables loosely (0.29-0.70), so tools/bench/run_benchmarks.py moves
// no bound by it: it prints its reading beside each absolute row of the same program, and its spread
// over the program's runs marks the rows on the line.
// BM_Yardstick: one pass of the three parts; reported, no target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// A register machine of eight operations over a fixed program of 64, run 3,000 times a pass: the
// dispatch follows a pattern the predictor learns. Its numbers wrap: unsigned, with a shift that keeps
// the sign.
struct Machine {
    std::vector<uint8_t> program;
    std::vector<uint64_t> memory;

    Machine() : program(64), memory(256, 1) {
        uint32_t seed = 11;
        for (uint8_t& op : program) op = static_cast<uint8_t>(Next(seed) % 8);
    }

    uint64_t Run() {
        std::fill(memory.begin(), memory.end(), 1);
        uint64_t a = 1, b = 2;
        uint32_t p = 0;
        for (int round = 0; round < 3000; ++round) {
            for (uint8_t op : program) {
                switch (op) {
                    case 0: a += b; break;
                    case 1: b ^= static_cast<uint64_t>(static_cast<int64_t>(a) >> 3); break;
                    case 2: memory[p & 255] = a; break;
                    case 3: a = memory[(p * 7) & 255] + 1; break;
                    case 4: b += (a & 1) ? 3 : ~uint64_t{0}; break;
                    case 5: p += static_cast<uint32_t>(b); break;
                    case 6: a = a * 3 + b; break;
                    default: b = (b << 1) | (a & 1); break;
                }
            }
        }
        return a + b;
    }
};

// The steps of the Collatz paths from 1 to 2,000: short loops whose exits depend on the data.
uint64_t CollatzSteps() {
    uint64_t steps = 0;
    for (uint64_t n = 1; n <= 2000; ++n) {
        for (uint64_t v = n; v != 1; v = (v & 1) ? 3 * v + 1 : v / 2) ++steps;
    }
    return steps;
}

// The bounding boxes of 1,024 rectangles, each turned by its own angle, floored to whole pixels.
struct Boxes {
    std::vector<double> angles;

    Boxes() : angles(1024) {
        uint32_t seed = 5;
        for (double& a : angles) a = static_cast<double>(Next(seed) % 36000) / 100.0;
    }

    double Sum() const {
        double sum = 0;
        for (double deg : angles) {
            const double r = deg * (3.14159265358979323846 / 180.0);
            const double c = std::cos(r), s = std::sin(r);
            double left = 1e300, top = 1e300;
            for (const double x : {-8.0, 24.0}) {
                for (const double y : {-4.0, 12.0}) {
                    left = std::min(left, x * c - y * s);
                    top = std::min(top, x * s + y * c);
                }
            }
            sum += std::floor(left) + std::floor(top);
        }
        return sum;
    }
};

void BM_Yardstick(benchmark::State& state) {
    Machine machine;
    const Boxes boxes;
    const auto pass = [&] { return static_cast<double>(machine.Run() + CollatzSteps()) + boxes.Sum(); };
    const double first = pass();
    for (auto _ : state) {
        const double result = pass();
        benchmark::DoNotOptimize(result);
        if (result != first) {
            state.SkipWithError("the yardstick's pass gave another result");
            break;
        }
    }
}
BENCHMARK(BM_Yardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

#!/usr/bin/env python3
"""Times every benchmark program of bench/ on a release build and writes docs/benchmarks.md.

    python3 tools/bench/run_benchmarks.py [--cpu N] [--jobs J] [--runs R] [--only bench_x,bench_y]
        [--filter REGEX] [--no-build] [--output FILE] [--against OLD_TREE]

Configures and builds the release tree (build/release: optimised, with the benchmarks and the test
rig some of them link), then runs each benchmark program on its own, pinned to one core with taskset
(the programs that draw through llvmpipe get as many cores as its threads), every row RUNS times in
an order shuffled across the program's rows, and writes the table of every row: the median of its
runs' figures with their spread, its worst step where it times each step, its target and whether the
median meets it. The targets are the ones the benchmarks' own comments state; a row whose target cannot
hold says why in NOTES. An absolute target is held at its bound as stated; every program also times the
yardstick (bench/Yardstick_bench.cpp) among its rows, whose reading is shown beside the program's
absolute rows, and a row within the yardstick's spread of its bound is "on the line". Run it on a quiet
machine: other work on the pinned core shows in every figure.

The committed table is made by a whole run only: with --only or --filter the table holds just the rows
run and goes beside the build (BUILD_DIR/benchmarks-partial.md) unless --output names another file.

With --against, the old commit's source tree (a worktree), nothing is written: its release tree and this
one are built, and each program of --only (the rows of --filter) is run in the one and the other in turn,
RUNS times each, one pass of the rows a run; every row's time in the new tree over the old one's of the
same turn is printed, their median and spread. That, not the table, tells whether a change made a row slower.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# A target: the row (a full match of its name without the iteration and timing suffixes), what is
# compared ("time" is the mean real time a iteration; anything else names a counter, in its own
# unit), the bound (milliseconds for "time" and for *_ms counters), and the comparison.
# ("ratio", row, other, factor): the row's time at most `factor` times the other row's.
T = lambda row, what, bound, op="<=": ("abs", row, what, bound, op)
R = lambda row, other, factor: ("ratio", row, other, factor)

FRAME_MS = 2.0          # a level frame of 200 members of any family
WORST_MS = 4.0          # the longest step of such a frame
RUNS = 5                # runs of every row; a row's figure is the median of its runs
MIN_TIME = 0.1          # seconds a row without a fixed iteration count runs for, each run
TARGETS = [
    # The game's families: a frame of 200 members within 2 ms, its longest step within 4 ms.
    T(r"BM_EnemyFrame/(1|3|5|6|7|8|10|11|12)/200", "time", FRAME_MS),
    T(r"BM_EnemyFrame/9/200", "time", FRAME_MS),
    R(r"BM_EnemyFrame/3/1000", "BM_EnemyFrame/3/200", 5.5),
    R(r"BM_EnemyFrame/2/100", "BM_EnemyFrame/0/100", 1.0),
    T(r"BM_BossFrame/.*", "busiest_ms", 0.5),
    T(r"BM_BossCrowd/200", "time", FRAME_MS),
    T(r"BM_ThrowerFrame/200", "time", FRAME_MS),
    T(r"BM_FireBars/100", "time", 1.0),
    T(r"BM_AirshipSection/500", "time", 1.0),
    T(r"BM_AirshipWalkers/200", "time", FRAME_MS),
    T(r"BM_BitersAndHeavies/200", "time", FRAME_MS),
    T(r"BM_GeneratorStorm/50", "time", FRAME_MS),
    T(r"BM_CastleHazards/200", "time", FRAME_MS),
    T(r"BM_MountFrame/[0-2]", "time", FRAME_MS),
    T(r"BM_PowerFrame/[01]", "time", FRAME_MS),
    T(r"BM_PowerFrame/2", "p95_ms", FRAME_MS),
    T(r"BM_DreamWorldFrame/200", "time", FRAME_MS),
    T(r"BM_PudroFrame/200", "time", FRAME_MS),
    T(r"BM_CactusColumn/128", "time", 1.0),
    T(r"BM_(Ghosts|NetCrawlers|LittleSparks|SprookSnakes|Murvos|FishFrame|BubbleFrame|FireSnakes|Fumbrels)/200", "time", FRAME_MS),
    T(r"BM_Shots/100", "time", 1.0),
    T(r"BM_RingGhosts/20", "time", 1.0),
    T(r"BM_BallEggs/300", "time", 1.0),
    T(r"BM_(ThrowerWeapons|FrozenBlocks|Storm|LeapingFish)/200", "time", FRAME_MS),
    T(r"BM_FireTails/50", "time", FRAME_MS),
    T(r"BM_ShotsFrame/0/50", "time", 1.0),
    T(r"BM_ShotsFrame/[1-5]/200", "time", FRAME_MS),
    T(r"BM_ThrowablesFrame/200", "time", FRAME_MS),
    T(r"BM_LevelFrame/200", "time", FRAME_MS),
    T(r"BM_LevelFrameCulled/10000", "time", 1.0),
    T(r"BM_MarkerPairs/100/500", "time", 0.5),
    T(r"BM_WaterfallRoomStart/500", "time", 10.0),
    T(r"BM_MechanismLevel/5", "time", FRAME_MS),
    T(r"BM_PlayerForm/5", "time", FRAME_MS),
    T(r"BM_Player(Step|Swim|Climb)", "time", 0.050),
    # Blocks, coins, modifiers and the level.
    T(r"BM_BlockField/1500", "time", 1.0),
    T(r"BM_PSwitchSwap", "time", 8.0, "<"),
    T(r"BM_ModifierSteps/[12]", "time", FRAME_MS, "<"),
    T(r"BM_SectionBuild/0", "time", 30.0),
    T(r"BM_SectionBuild/1", "time", 150.0),
    T(r"BM_LevelStep/running:[01]", "time", FRAME_MS),
    T(r"BM_StormFrame/27", "time", 0.5),
    T(r"BM_MessageLayout", "time", 5.0),
    # The editor and the menu.
    T(r"BM_EditorLoadSection/10000/2000", "time", 50.0),
    T(r"BM_EditorFrame/5000", "time", 4.2),
    T(r"BM_EditorShrinkKey/.*", "time", 16.7),
    T(r"BM_EditorFloodFill/192/27/0", "time", 100.0),
    T(r"BM_EditorFloodFill/192/27/2000", "time", 200.0),
    T(r"BM_EditorFloodFill/1000/27/.*", "time", 400.0),
    T(r"BM_MenuRebuild/1000", "time", 16.0),
    T(r"BM_MenuCreate/1000", "time", 50.0),
    # The engine.
    T(r"BM_MixBlock/128", "time", 1.67),
    T(r"BM_AudioTick/16", "time", 0.020),
    T(r"BM_AudioTick/128", "time", 0.200),
    T(r"BM_IdleFrameHooks", "time", 0.020),
    T(r"BM_ProfilerSection", "time", 0.0001),
    T(r"BM_GlyphCacheMiss", "time", 0.050),
    T(r"BM_RepresentativeRoom", "time", 8.0),
    T(r"BM_RebuildEventLists", "time", 10.0),
    T(r"BM_Snapshot", "time", 2.0),
    T(r"BM_Cull/10000", "time", 1.0),
    T(r"BM_LevelBuildTiles/20000", "time", 10.0),
    T(r"BM_StepFrameEmpty/10000", "time", 1.0),
    T(r"BM_SkeletonPoseDraw", "time", 0.050),
    T(r"BM_PhysicsParticleStep/10000", "time", 5.0),
    T(r"BM_PhysicsParticleDraw/10000", "time", 1.0),
    T(r"BM_ParticleUpdateAllEmpty", "time", 0.001),
    T(r"BM_GamepadPoll(StandIn)?/.*", "time", 0.020),
    T(r"BM_VarGet/.*", "time", 0.000010),
    T(r"BM_VarSet/.*", "time", 0.000040),
    T(r"BM_RegExpNoMatch/1048576", "time", 50.0),
    # The bound is for later draws of a made model; a first draw tessellates the whole model and
    # grows with it, so its rows are timed without one.
    T(r"BM_ModelDraw/vertices:\d+/first:0", "cpu", 0.050),
    R(r"BM_SocketRoundTrip", "BM_PlainSocketRoundTrip", 2.0),
    R(r"BM_FormatDouble", "BM_ToCharsShortest", 2.0),
    R(r"BM_JsonDecodeNamedTwice/(\d)/1", r"BM_JsonDecodeNamedTwice/\1/0", 3.0),
    R(r"BM_JsonDecodeNames/1", "BM_JsonDecodeNames/0", 5.0),
    R(r"BM_JsonDecodeRecords/[12]/(\d+)", r"BM_JsonDecodeRecords/0/\1", 1.1),
    R(r"BM_JsonDecodeRecords/[34]/(\d+)", r"BM_JsonDecodeRecords/0/\1", 2.0),
    R(r"BM_CollectBesideNumbers/1", "BM_CollectBesideNumbers/0", 2.0),
    R(r"BM_ToNumber", "BM_Strtod", 2.0),
    R(r"BM_NsfsWriteReadLine/(\d+)", r"BM_StdioWriteReadLine/\1", 2.0),
    R(r"BM_LoadGameDataFile", "BM_ReadGameDataFile", 2.0),
    R(r"BM_BuiltinCollisionRectangle/1", "BM_BuiltinCollisionRectangle/0", 1.1),
    R(r"BM_BuiltinPlaceMeeting/1", "BM_BuiltinPlaceMeeting/0", 1.1),
    R(r"BM_BuiltinInstanceExists/1", "BM_BuiltinInstanceExists/0", 1.1),
    R(r"BM_MapAdd/(\d+)/\d", r"BM_StdMapAdd/\1", 2.0),
    R(r"BM_MapFind/(\d+)/\d", r"BM_StdMapFind/\1", 2.0),
    R(r"BM_MapDelete/(\d+)/\d", r"BM_StdMapDelete/\1", 2.0),
    R(r"BM_MapNames/1", "BM_MapNames/0", 5.0),
    R(r"BM_ListAdd/(\d+)", r"BM_VectorAdd/\1", 2.0),
    R(r"BM_ListRead/(\d+)", r"BM_VectorRead/\1", 2.0),
    R(r"BM_GridRegion", "BM_PlainGridRegion", 2.0),
    T(r"BM_MapWalk/5000", "time", 1.0),
    R(r"BM_BufferCompress", "BM_Compress2", 1.2),
    R(r"BM_BufferDecompress", "BM_Uncompress", 1.2),
    R(r"BM_BufferGrowth", "BM_VectorGrowth", 2.0),
    T(r"BM_VectorShapeDraw/65536", "time", 4.0),
]

# The yardstick: a row of every program (bench/Yardstick_bench.cpp), a fixed piece of work that no
# change of ours moves, timed among the program's rows in the same shuffled order, so that its runs are
# spread over the program's own time and tell the host's speed while the program ran. It follows the
# interpreter-like rows (correlation 0.96 across phases) but not the rows of clock reads and variables
# (0.29-0.70): their ratio to it drifted 1.3-1.5x between runs, so a bound scaled by it was as noisy as
# the row. The bounds are held as stated; the yardstick's reading is printed beside the absolute rows,
# and its spread in the program's runs marks the rows it could have put either side of their bound.
YARDSTICK = "BM_Yardstick"
# (real, CPU) milliseconds of the yardstick on this host in its slow phase, printed in its row so that a
# reader can tell the phase the program ran in. Measured on 2026-12-17 in 227 runs of bench_vm pinned to
# one core, each timing BM_VmIntLocals/20000000 and the yardstick eight times in shuffled order: the two
# kept a ratio near 450 to 1 through every phase (437-463 in four runs of five; 0.34-0.37 ms beside
# 152-165 ms, 0.59-0.66 ms beside 273-305 ms); this is the yardstick's median in the five runs where
# BM_VmIntLocals read 273-305 ms of CPU, as it read in most runs of that day (274-337 ms; 167 ms in the
# fast phase). A quiet core's wall clock reads the same as the CPU time.
YARDSTICK_MS = (0.62, 0.62)

# Rows whose worst step is held to WORST_MS: the crowds of 200 members of a family (and the bosses).
WORST_ROWS = [r"BM_EnemyFrame/\d+/200", r"BM_BossFrame/.*", r"BM_BossCrowd/200", r"BM_(ThrowerFrame|AirshipWalkers|BitersAndHeavies|CastleHazards)/200",
              r"BM_(DreamWorldFrame|PudroFrame|Ghosts|NetCrawlers|LittleSparks|SprookSnakes|Murvos|FishFrame|BubbleFrame|FireSnakes|Fumbrels)/200",
              r"BM_(ThrowerWeapons|FrozenBlocks|Storm|LeapingFish)/200", r"BM_ShotsFrame/\d/200", r"BM_ThrowablesFrame/200",
              r"BM_MountFrame/\d", r"BM_PowerFrame/\d", r"BM_LevelFrame/200", r"BM_WheelWithWalkers/4"]

# Why a row's target cannot hold on this kind of machine, by row (a full match).
NOTES = {
    "BM_BuiltinInstanceExists/1": "a call through the built-in table has a fixed cost (table entry, argument copied, "
    "result value made, read and released) of about 6 ns; the query itself takes 6 ns, so 10 % cannot hold "
    "(measured pinned, quiet: 5.8-6.1 ns direct, 11.9-12.3 ns through the table, 1.96-2.1x)",
    "BM_BuiltinCollisionRectangle/1": "seven arguments copied and read plus the fixed cost of a table call come to "
    "about 16 ns against a 55 ns query (measured pinned, quiet: 54-55 ns direct, 70-72 ns through the table, 1.29-1.33x)",
    "BM_BuiltinPlaceMeeting/1": "the fixed cost of a table call and three arguments, about 20 ns, against a 70 ns "
    "query (measured pinned, quiet: 70-72 ns direct, 90-94 ns through the table, 1.26-1.33x)",
    "BM_ProfilerSection": "a pair reads the steady clock three times (twice in the open, so that the profiler's own "
    "time is taken out of the sections around it, once in the close); this virtual machine's clock source is kvm-clock "
    "(it marks the TSC unstable), where a read costs 30-35 ns (measured pinned: 32.7-35.1 ns a read, 13-16 ns for the "
    "TSC itself), so the reads alone come to about 100 ns and the pair's own work, about 200 instructions, adds 15-20 ns. "
    "It would take a TSC clock source (a read of about 15 ns, about 65 ns a pair) or an open that reads the clock once "
    "and so counts its own time in the section around it",
}

# Programs drawing through llvmpipe, which runs this many threads: they get as many cores.
GL_PROGRAMS = {"bench_frame": 4, "bench_graphics": 4}

SUFFIX = re.compile(r"(/(iterations|repeats|min_time|min_warmup_time):[^/]+|/(real_time|manual_time|process_time))+$")


def row_name(name):
    return SUFFIX.sub("", name)


def to_ms(value, unit):
    return value * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


def scale(ms):
    """(factor, unit, decimals) that show a figure in milliseconds readably."""
    if ms >= 1:
        return 1.0, "ms", 0 if ms >= 100 else 2
    if ms >= 0.001:
        return 1e3, "µs", 2
    return 1e6, "ns", 1


def fmt_ms(ms):
    factor, unit, decimals = scale(ms)
    return f"{ms * factor:.{decimals}f} {unit}"


def fmt_spread(values, kind="ms"):
    """The median of the runs' values, then their lowest and highest in the median's unit."""
    med = statistics.median(values)
    if kind == "ms":
        factor, unit, decimals = scale(med)
        unit = " " + unit
    elif kind == "ratio":
        factor, unit, decimals = 1.0, "×", 2
    else:
        factor, unit, decimals = 1.0, "", 2 if abs(med) < 100 else 0
    text = f"{med * factor:.{decimals}f}{unit}"
    if len(values) > 1:
        text += f" ({min(values) * factor:.{decimals}f}-{max(values) * factor:.{decimals}f})"
    return text


def sh(cmd, **kw):
    print("+", " ".join(str(c) for c in cmd), flush=True)
    return subprocess.run(cmd, check=True, **kw)


def build(source, build_dir, jobs, only=()):
    """The release tree of `source` in `build_dir`, its benchmark programs built (those of `only` if given)."""
    sh(["cmake", "-S", str(source), "-B", str(build_dir), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DZK_BUILD_TESTS=ON", "-DZK_BUILD_BENCH=ON"], stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", str(build_dir), "-j", str(jobs), "--target",
        *[p for p in programs(build_dir) if not only or p in only]])


def programs(build_dir):
    out = subprocess.run(["ninja", "-C", str(build_dir), "-t", "targets", "all"], check=True, capture_output=True, text=True).stdout
    return sorted({m.group(1) for m in re.finditer(r"^(?:bench/)?(bench_\w+):", out, re.M)})


def cores(count, first):
    online = os.sched_getaffinity(0)
    chosen = [c for c in sorted(online) if c >= first][:count]
    return ",".join(str(c) for c in chosen or sorted(online)[:count])


def run(prog, cpus, env, out_json, bench_filter=None, min_time=MIN_TIME, runs=RUNS):
    # The runs of all rows in one process, in shuffled order: the program's own start (a game rig, a
    # level) is paid once, and a burst of other work strikes one run of a row rather than all of them.
    cmd = ["taskset", "-c", cpus, str(prog), f"--benchmark_out={out_json}", "--benchmark_out_format=json",
           f"--benchmark_min_time={min_time}", f"--benchmark_repetitions={runs}",
           "--benchmark_enable_random_interleaving=true"]
    if bench_filter:
        cmd.append(f"--benchmark_filter={bench_filter}")
    started = time.monotonic()
    p = subprocess.run(cmd, env=env, capture_output=True, text=True, cwd=env["TEST_TMPDIR"])
    rows = []
    try:
        rows = [b for b in json.loads(Path(out_json).read_text())["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    except (OSError, ValueError, KeyError):
        pass
    return p, rows, time.monotonic() - started


def row_filter(name):
    """The filter that picks exactly the row `name`. Only the regular expressions' own characters are
    escaped: the library's expressions refuse an escaped '-' or '/', which Python's escape writes."""
    return "^" + re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name) + "$"


def with_yardstick(bench_filter):
    """A filter that picks the rows of `bench_filter` and the yardstick's; None (every row) stays."""
    return f"({bench_filter})|^{YARDSTICK}$" if bench_filter else None


def run_program(prog, cpus, env, work, min_time=MIN_TIME, runs=RUNS, bench_filter=None):
    """Every row of one program (those `bench_filter` picks, if given), `runs` runs each; rows a crash
    cut off run one by one, a crashing row noted. Gives (results, failed, seconds): results one
    {row: result} map per run, failed {row: (message, number of runs it failed in)}."""
    out_json = work / f"{prog.name}.json"
    p, rows, seconds = run(prog, cpus, env, out_json, bench_filter, min_time=min_time, runs=runs)
    failed = {}
    if p.returncode != 0:
        listing = [str(prog), "--benchmark_list_tests=true"] + ([f"--benchmark_filter={bench_filter}"] if bench_filter else [])
        listed = subprocess.run(listing, env=env, capture_output=True, text=True).stdout.split()
        rows = []
        for name in listed:
            one = work / f"{prog.name}.one.json"
            q, got, s = run(prog, cpus, env, one, row_filter(name), min_time, runs)
            seconds += s
            if q.returncode != 0 or not got:
                said = [l for l in q.stderr.strip().splitlines() if "Library was built as DEBUG" not in l]
                tail = (said or ["the program stopped without a message (exit status %d)" % q.returncode])[-1]
                failed[row_name(name)] = (tail, runs - len(got))  # the runs before the stop count
            rows += got
    by_run = [{} for _ in range(runs)]
    for b in rows:
        name = row_name(b["name"])
        if b.get("error_occurred"):
            failed[name] = (b.get("error_message", "error"), failed.get(name, ("", 0))[1] + 1)
        else:
            by_run[min(b.get("repetition_index", 0), runs - 1)][name] = b
    return by_run, failed, seconds


def time_programs(progs, runs, env, work, min_time=MIN_TIME, log=print, bench_filter=None):
    """Runs every program once, each row `runs` times. `progs` holds (name, path, cores). Gives
    (name, runs, failed, seconds) per program (see run_program)."""
    timed = []
    for name, path, cpus in progs:
        log(f"{name} on cores {cpus}")
        timed.append((name, *run_program(path, cpus, env, work, min_time, runs, bench_filter)))
    return timed


def compare(pairs, runs, env, work, bench_filter=None, min_time=MIN_TIME, log=print):
    """Times an old and a new build of each program in turn, `runs` runs of each, one pass of the rows
    (those of `bench_filter` and the yardstick's) a run; the first of a turn alternates, so that a drift
    of the host strikes both alike. `pairs` holds (name, old path, new path, cores). Gives the lines
    printed: every row's new time over the old one of the same turn (median and spread), and both times."""
    lines = []
    for name, old, new, cpus in pairs:
        log(f"{name} on cores {cpus}: {runs} runs of the old and the new build in turn")
        times = {"old": [], "new": []}
        for turn in range(runs):
            for label in (("old", "new") if turn % 2 == 0 else ("new", "old")):
                out_json = work / f"{name}.{label}.json"
                out_json.unlink(missing_ok=True)  # a run that stops before writing leaves no rows of the last
                p, rows, _ = run(old if label == "old" else new, cpus, env, out_json, with_yardstick(bench_filter), min_time, 1)
                if p.returncode != 0:
                    said = [l for l in p.stderr.strip().splitlines() if "Library was built as DEBUG" not in l]
                    lines.append(f"{name}: a run of the {label} build failed: "
                                 f"{(said or ['exit status %d' % p.returncode])[-1]}")
                times[label].append({row_name(b["name"]): time_ms(b) for b in rows if not b.get("error_occurred")})
        lines.append(f"{name}:")
        for row in sorted({r for run in times["old"] + times["new"] for r in run}):
            turns = [(o[row], n[row]) for o, n in zip(times["old"], times["new"]) if row in o and row in n]
            if not turns:
                lines.append(f"  {row}: {'new' if any(row in n for n in times['new']) else 'old'} only")
                continue
            olds, news = zip(*turns)
            lines.append(f"  {row}: new / old {fmt_spread([n / o for o, n in turns], 'ratio')}; "
                         f"new {fmt_spread(news)}, old {fmt_spread(olds)}")
    for line in lines:
        log(line)
    return lines


def time_ms(b):
    return to_ms(b["real_time"], b["time_unit"])


def cpu_ms(b):
    return to_ms(b["cpu_time"], b["time_unit"])


def target(name):
    """The first target whose pattern matches the row: ("abs", what, bound, op) or ("ratio", the row
    it is measured against, factor, "<="); None when none is stated."""
    for t in TARGETS:
        if t[0] == "abs":
            _, pattern, what, bound, op = t
            if re.fullmatch(pattern, name):
                return ("abs", what, bound, op)
            continue
        _, pattern, other, factor = t
        m = re.fullmatch(pattern, name)
        if m:
            return ("ratio", m.expand(other) if "\\" in other else other, factor, "<=")
    return None


def measured(t, b, run):
    """What a target holds in one run of the row: its time, its CPU time, a counter, or its time over
    that of the same run's reference row; None where the run lacks it."""
    if t[0] == "ratio":
        ref = run.get(t[1])
        return time_ms(b) / time_ms(ref) if ref else None
    what = t[1]
    if what == "time":
        return time_ms(b)
    if what == "cpu":
        return cpu_ms(b)
    return b.get(what)


def in_ms(what):
    return what in ("time", "cpu") or what.endswith("_ms")


def on_cpu(what):
    """Whether a figure is a CPU time (the "cpu" figure or a CPU counter) rather than a wall-clock one."""
    return "cpu" in what


def yardstick(by_run):
    """The program's yardstick runs as {"real": [ms...], "cpu": [ms...]}; None where it has none."""
    runs = [run[YARDSTICK] for run in by_run if YARDSTICK in run]
    if not runs:
        return None
    return {"real": [time_ms(b) for b in runs], "cpu": [cpu_ms(b) for b in runs]}


def spread(values):
    """The largest departure of a run from the runs' median, over the median: the runs lie within the
    median × (1 ± spread)."""
    med = statistics.median(values)
    return max(max(values) / med - 1, 1 - min(values) / med) if med > 0 else 0.0


def stick_text(stick, what):
    """The yardstick's reading on the clock of a figure: its median ± its spread."""
    values = stick["cpu" if on_cpu(what) else "real"]
    return f"{'CPU ' if on_cpu(what) else ''}{fmt_ms(statistics.median(values))} ± {spread(values) * 100:.1f} %"


def verdict(values, bound, strict=False, band=0.0):
    """Met at the median of the runs. "on the line" where the runs' own spread crosses the bound, or
    where the median lies within the bound × (1 ± band), band being the yardstick's spread on the
    figure's clock in the program's runs: the host's speed moved that much while the program ran."""
    ok = (lambda v: v < bound) if strict else (lambda v: v <= bound)
    med = statistics.median(values)
    met = [ok(v) for v in values]
    near = band > 0 and abs(med - bound) <= band * bound
    if ok(med):
        return "yes" if all(met) and not near else "yes, on the line"
    return "**no**, on the line" if any(met) or near else "**no**"


def judge(name, samples, stick=None):
    """(target text, met text) of a row from its runs' (result, run) pairs, an absolute bound in
    milliseconds held as stated and on the line within the spread of `stick` (yardstick's reading;
    None: the row's own runs alone); met text None where no run has what the target holds; None when no
    target is stated."""
    t = target(name)
    if t is None:
        return None
    values = [v for v in (measured(t, b, run) for b, run in samples) if v is not None]
    op = "<" if t[3] == "<" else "≤"
    if t[0] == "ratio":
        text = f"{op} {t[2]}× {t[1]}"
        if values:
            text += f" (is {fmt_spread(values, 'ratio')})"
        return (text, verdict(values, t[2]) if values else None)
    what, bound = t[1], t[2]
    ms = in_ms(what)
    band = spread(stick["cpu" if on_cpu(what) else "real"]) if stick and ms else 0.0
    prefix = "" if what == "time" else ("CPU " if what == "cpu" else what + " ")
    text = f"{prefix}{op} {fmt_ms(bound) if ms else bound}"
    if what != "time" and values:
        text += f" (is {fmt_spread(values, 'ms' if ms else 'number')})"
    elif what != "time":
        text = f"{what} {op} {bound}"
    return (text, verdict(values, bound, t[3] == "<", band) if values else None)


def worst_target(name):
    return any(re.fullmatch(p, name) for p in WORST_ROWS)


COMMITTED = ROOT / "docs" / "benchmarks.md"


def output_path(output, only, bench_filter, build_dir):
    """Where the table goes: the committed table for a whole run, the build's folder for a partial one
    (--only or --filter), or --output; a partial run never writes the committed table."""
    partial = bool(only or bench_filter)
    if output is None:
        return build_dir / "benchmarks-partial.md" if partial else COMMITTED
    if partial and Path(output).resolve() == COMMITTED.resolve():
        sys.exit(f"{output} is made by a whole run only (no --only, no --filter); a partial run's table goes "
                 f"elsewhere (by default {build_dir / 'benchmarks-partial.md'})")
    return Path(output)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=str(ROOT / "build" / "release"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)), help="the core to pin to (default: the last)")
    ap.add_argument("--runs", type=int, default=RUNS, help=f"runs of every row (default {RUNS})")
    ap.add_argument("--only", default="", help="comma-separated programs to run (a partial table, see --output)")
    ap.add_argument("--filter", default="", help="the rows to run, a regular expression as --benchmark_filter takes "
                    "(the yardstick runs too; a partial table, see --output)")
    ap.add_argument("--no-build", action="store_true", help="use the release tree(s) as they are")
    ap.add_argument("--output", default=None, help=f"the table (default {COMMITTED.relative_to(ROOT)} for a whole run, "
                    "BUILD_DIR/benchmarks-partial.md for a partial one)")
    ap.add_argument("--against", metavar="OLD_TREE", help="the old commit's source tree: time its release build "
                    "(OLD_TREE/build/release) and this one in turn and print new / old for every row; writes no table")
    args = ap.parse_args()

    build_dir = Path(args.build_dir).resolve()  # the programs run in a scratch folder
    only = [n for n in args.only.split(",") if n]
    output = None if args.against else output_path(args.output, only, args.filter, build_dir)
    if not args.no_build:
        build(ROOT, build_dir, args.jobs, only)
    names = programs(build_dir)
    if only:
        names = [n for n in names if n in only]
    work = Path(tempfile.mkdtemp(prefix="zk-bench-"))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", TEST_TMPDIR=str(work))
    cpus = {n: cores(GL_PROGRAMS.get(n, 1), args.cpu - GL_PROGRAMS.get(n, 1) + 1) for n in names}
    if args.against:
        old_build = Path(args.against).resolve() / "build" / "release"
        if not args.no_build:
            build(Path(args.against).resolve(), old_build, args.jobs, only)
        pairs = [(n, old_build / "bench" / n, build_dir / "bench" / n, cpus[n]) for n in names]
        for n, old, _, _ in pairs:
            if not old.exists():
                print(f"{n}: not in the old build")
        compare([p for p in pairs if p[1].exists()], args.runs, env, work, args.filter or None,
                log=lambda line: print(line, flush=True))
        shutil.rmtree(work, ignore_errors=True)
        return
    started = time.monotonic()
    load = os.getloadavg()
    progs = [(n, build_dir / "bench" / n, cpus[n]) for n in names]
    results = time_programs(progs, args.runs, env, work, log=lambda line: print(line, flush=True),
                            bench_filter=with_yardstick(args.filter))
    for n, by_run, failed, seconds in results:
        print(f"{n}: {len(by_run[0]) if by_run else 0} rows, {len(failed)} failed, {seconds:.0f} s", flush=True)
    total = time.monotonic() - started
    shutil.rmtree(work, ignore_errors=True)
    write_table(output, results, total, load, args.runs, args.only, cpu=args.cpu, bench_filter=args.filter)


def table_lines(results, runs):
    """The table's rows, one a benchmark row, from time_programs' results."""
    lines = []
    for prog, by_run, failed, _ in results:
        names = list(dict.fromkeys(name for run in by_run for name in run))
        stick = yardstick(by_run)
        for name in names:
            samples = [(run[name], run) for run in by_run if name in run]
            verdict_ = judge(name, samples, stick)
            worst = [b["worst_ms"] for b, _ in samples if b.get("worst_ms") is not None]
            worst_cpu = [b["worst_cpu_ms"] for b, _ in samples if b.get("worst_cpu_ms") is not None]
            worst_text = fmt_spread(worst) if worst else ""
            if worst_cpu:
                worst_text += ("; " if worst_text else "") + f"CPU {fmt_spread(worst_cpu)}"
            met_parts = []
            target_text = ""
            clocks = []  # the figures judged against an absolute bound, for the yardstick beside them
            if verdict_:
                target_text, met = verdict_
                met_parts.append(met or "—")
                t = target(name)
                if t[0] == "abs" and in_ms(t[1]):
                    clocks.append(t[1])
            if worst_cpu and worst_target(name):
                target_text += ("; " if target_text else "") + f"worst ≤ {fmt_ms(WORST_MS)}"
                band = spread(stick["cpu"]) if stick else 0.0
                worst_met = verdict(worst_cpu, WORST_MS, band=band)
                met_parts.append(worst_met if worst_met.startswith("yes") else worst_met.replace("**no**", "**no** (worst)"))
                clocks.append("worst_cpu_ms")
            if name == YARDSTICK:
                target_text = f"the host's slow phase: {fmt_ms(YARDSTICK_MS[0])} (CPU {fmt_ms(YARDSTICK_MS[1])})"
                clocks = ["time"]
                if stick:
                    met_parts.append(f"{statistics.median(stick['real']) / YARDSTICK_MS[0]:.2f}× the slow phase "
                                     f"(CPU {statistics.median(stick['cpu']) / YARDSTICK_MS[1]:.2f}×)")
            stick_cell = "; ".join(dict.fromkeys(stick_text(stick, w) for w in clocks)) if stick else ""
            note = NOTES.get(name, "")
            times = [time_ms(b) for b, _ in samples]
            cpus = [cpu_ms(b) for b, _ in samples]
            figure = fmt_spread(times)
            if abs(statistics.median(cpus) - statistics.median(times)) > 0.2 * statistics.median(times):
                figure += f"; CPU {fmt_spread(cpus)}"
            if len(samples) < runs:
                figure += f"; {len(samples)} of {runs} runs"
            lines.append(f"| {prog} | {name} | {figure} | {worst_text} | {target_text or 'reported'} | {stick_cell} | "
                         f"{', '.join(met_parts) or ''}{(' — ' + note) if note else ''} |")
        for name, (why, count) in failed.items():
            lines.append(f"| {prog} | {name} | failed in {count} of {runs} runs: {why.replace('|', '/')} | | | | **no** |")
    return lines


def write_table(path, results, total, load, runs, only="", cpu=None, bench_filter=""):
    """The table of this run's rows alone, its header naming the host and counting them."""
    lines = table_lines(results, runs)
    counts = {"met": 0, "missed": 0, "line": 0, "none": 0, "failed": 0}
    for l in lines:
        cells = l.split("|")
        met = cells[-2]
        if cells[2].strip() == YARDSTICK:
            continue
        if cells[3].strip().startswith("failed"):
            counts["failed"] += 1
        elif "**no**" in met:
            counts["missed"] += 1
        elif "yes" in met:
            counts["met"] += 1
        else:
            counts["none"] += 1
        if "on the line" in met:
            counts["line"] += 1
    cpu_model = ""
    try:
        with open("/proc/cpuinfo") as info:
            cpu_model = next(l.split(":", 1)[1].strip() for l in info if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    asked = [f"--only {only}"] * bool(only) + [f"--filter '{bench_filter}'"] * bool(bench_filter)
    command = " ".join(["python3 tools/bench/run_benchmarks.py"] + ([f"--cpu {cpu}"] if cpu is not None else []) + asked)
    partial = (f"A partial run ({', '.join(asked)}): not the committed table, which a whole run makes; it holds "
               "the rows of this run alone.\n\n") if asked else ""
    pinned = f"core {cpu}" if cpu is not None else "one core"
    took = f"{total:.0f} s" if total < 90 else f"{round(total / 60)} minutes"
    rows = "The rows asked of the benchmark programs" if asked else "Every row of every benchmark program"
    busy = ("" if load[0] <= (os.cpu_count() or 1) / 2 else
            " The machine was busy: the wall-clock figures carry other programs' work, so a miss there may be"
            " the machine's; the CPU figures beside them are the rows' own (themselves inflated by the shared caches).")
    head = f"""# Benchmarks

{partial}{rows} in `bench/`, from one run of

    {command}

on the release build (`-O3`), which builds `build/release` and runs each program once, one at a time,
pinned with `taskset` to {pinned} (`bench_frame` and `bench_graphics` to four cores ending there, for
llvmpipe's threads), each of its rows {runs} times ({took} of running on this machine,
besides the build), the runs of all its rows in shuffled order, so that a burst of other work on the
machine strikes one run of a row rather than all of them; a row without a fixed iteration count runs for
{MIN_TIME} s a run. "Figure" is the median of the runs' mean real time of one iteration (one step for the
frames), with the lowest and highest run beside it in brackets; "worst step" is the longest single step
of a run where the benchmark times each step (the frames of the game's families), the median and spread
of the runs on the wall clock and in the step's own CPU time; the 4 ms bound on a crowd's worst step is
held against the CPU time, which other work on the core does not inflate, and a pause of this virtual
machine's (single steps of 5-17 ms at random step numbers, in CPU time too) that strikes one run does
not move the median.

Host: {cpu_model or platform.processor()}, {os.cpu_count()} cores, kernel {platform.release()}, load average
{load[0]:.2f}, {load[1]:.2f}, {load[2]:.2f} at the start; pinned to {pinned}; {datetime.date.today().isoformat()}.
The host is a virtual machine whose speed moves in phases (the same build has read `BM_VmIntLocals`
152-175 ms in some minutes and 270-340 ms in others; a phase lasts from a minute to an hour), and the
absolute rows move with the host's phase: a figure in milliseconds is what the row took in this run on
this host. Every absolute target is held at its bound as stated. Every program also times `{YARDSTICK}`
among its rows, in the same shuffled order: a fixed piece of work of our own (`bench/Yardstick_bench.cpp`,
nothing of the engine). Its own row says the phase the program ran in, against its time in the host's
slow phase ({fmt_ms(YARDSTICK_MS[0])}); the "Yardstick" column gives its median and spread beside each
absolute row of the program, on the clock the row is judged on (CPU time for the CPU figures and a
crowd's worst step): "± s %" says that every run of the yardstick lay within its median × (1 ± s). The
yardstick follows the interpreter-like rows closely (correlation 0.96 across phases) and the rows of
clock reads and variables loosely (0.29-0.70), so it is shown beside the bounds and moves none of them.

A target is held against the median of the runs; a ratio is taken run by run, the row against its
reference row of the same run. "yes" is met, "**no**" missed; "on the line" says the row could have
fallen the other side of its bound in this same run: its runs' own spread crosses the bound (some runs
meet it and some do not), or, for an absolute target, its median lies within the bound × (1 ± s), s
being the program's yardstick spread on that clock ("yes, on the line", "**no**, on the line"). The
targets are those the benchmarks state; relative ones name the row they are measured against. A row
without a stated target is reported. A regression is found by timing the old and the new build in turn
(`--against`, see README.md), not by this table.

Met {counts['met']}, missed {counts['missed']} ({counts['line']} of the met and missed on the line),
reported {counts['none']}, failed {counts['failed']}: the rows of this run alone.{busy}

| Program | Row | Figure | Worst step | Target | Yardstick | Met |
|---|---|---|---|---|---|---|
"""
    path.write_text(head + "\n".join(lines) + "\n")
    print(f"wrote {path}: met {counts['met']}, missed {counts['missed']}, on the line {counts['line']}, "
          f"reported {counts['none']}, failed {counts['failed']}")

if __name__ == "__main__":
    main()

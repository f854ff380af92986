"""The benchmark table: every row timed in several runs, the median and the runs' spread kept, and
"on the line" where the spread crosses the row's target; an absolute target held at the host's speed
the program's yardstick read.

The programs timed here are small stand-ins that write Google Benchmark's JSON output, each run of a
row giving the figures of its turn from a plan, so a row can sit on its bound as real rows do."""
import json
import os
import stat
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "bench"))
import run_benchmarks as rb  # noqa: E402

# A stand-in program: plan[run][row] = {"time": ms, counters...}, {"error": message} for a run that
# reports an error, or "crash" for a run that stops the program.
PROGRAM = textwrap.dedent('''\
    #!{python}
    import json, re, sys
    from pathlib import Path
    plan = json.loads((Path(__file__).parent / "{name}.plan").read_text())
    args = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    # The library's expressions refuse an escape of a character that is not one of their own.
    f = args.get("benchmark_filter", "")
    if any(f[i] == chr(92) and f[i + 1] not in chr(92) + "^$.|?*+()[]{{}}" for i in range(len(f) - 1)):
        sys.exit("Could not compile benchmark re: Invalid escape in regular expression")
    if args.get("benchmark_list_tests") == "true":
        print("\\n".join(plan[0]))
        sys.exit(0)
    with open("calls", "a") as calls:  # in the folder it runs in, for the order of the runs
        calls.write(__file__ + "\\n")
    out = []
    for run in range(int(args.get("benchmark_repetitions", 1))):
        for n, row in plan[run].items():
            if "benchmark_filter" in args and not re.search(args["benchmark_filter"], n):
                continue
            if row == "crash":
                Path(args["benchmark_out"]).write_text(json.dumps({{"benchmarks": out}}))
                sys.exit("stopped in " + n)
            row = dict(row)
            if "error" in row:
                out.append(dict(name=n, run_type="iteration", repetition_index=run, error_occurred=True,
                                error_message=row["error"], real_time=0, cpu_time=0, time_unit="ns"))
                continue
            ms = row.pop("time")
            out.append(dict(name=n, run_type="iteration", repetition_index=run, real_time=ms * 1e6,
                            cpu_time=row.pop("cpu", ms) * 1e6, time_unit="ns", **row))
    Path(args["benchmark_out"]).write_text(json.dumps({{"benchmarks": out}}))
''')


def cells(results, runs):
    """The table's cells by row name (a row that also failed has two lines)."""
    rows = {}
    for line in rb.table_lines(results, runs):
        cells = [c.strip() for c in line.split("|")[1:-1]]
        rows.setdefault(cells[1], []).append(cells)
    return rows


def timed(plan):
    """time_programs' result for one program whose runs gave the plan's figures."""
    by_run = []
    for rows in plan:
        run = {}
        for name, row in rows.items():
            row = dict(row)
            ms = row.pop("time")
            run[name] = dict(name=name, real_time=ms * 1e6, cpu_time=row.pop("cpu", ms) * 1e6, time_unit="ns", **row)
        by_run.append(run)
    return [("bench_x", by_run, {}, 0.0)]


class TableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = Path(self.folder.name)
        self.env = dict(os.environ, TEST_TMPDIR=str(self.dir))
        self.cpu = str(min(os.sched_getaffinity(0)))

    def tearDown(self):
        self.folder.cleanup()

    def program(self, name, plan):
        path = self.dir / name
        path.write_text(PROGRAM.format(python=sys.executable, name=name))
        path.chmod(path.stat().st_mode | stat.S_IXUSR)
        (self.dir / f"{name}.plan").write_text(json.dumps(plan))
        return (name, path, self.cpu)

    def table(self, *programs, runs=5):
        results = rb.time_programs(list(programs), runs, self.env, self.dir, log=lambda line: None)
        return results, cells(results, runs)

    def test_a_row_is_judged_at_the_median_of_its_runs(self):
        cases = [
            # (row, its target, mean times of the five runs in ms, figure, met)
            # a row that sits on its bound: met in the first run, missed at the median
            ("BM_MessageLayout", "≤ 5.00 ms", [4.9, 5.3, 5.2, 4.8, 5.1], "5.10 ms (4.80-5.30)", "**no**, on the line"),
            ("BM_MessageLayout", "≤ 5.00 ms", [4.9, 5.3, 4.7, 4.8, 5.0], "4.90 ms (4.70-5.30)", "yes, on the line"),
            ("BM_MessageLayout", "≤ 5.00 ms", [3.2, 3.3, 3.4, 3.1, 3.3], "3.30 ms (3.10-3.40)", "yes"),
            ("BM_MessageLayout", "≤ 5.00 ms", [5.2, 5.3, 5.4, 6.1, 5.3], "5.30 ms (5.20-6.10)", "**no**"),
            # a strict bound: the median on it misses
            ("BM_PSwitchSwap", "< 8.00 ms", [8.0, 7.9, 8.0, 8.1, 8.0], "8.00 ms (7.90-8.10)", "**no**, on the line"),
            ("BM_VarGet/bbox_left_dirty", "≤ 10.0 ns", [1.01e-5, 1.33e-5, 1.15e-5, 1.12e-5, 1.05e-5], "11.2 ns (10.1-13.3)", "**no**"),
            # no stated target
            ("BM_Unlisted", "reported", [1.0, 2.0, 3.0, 4.0, 5.0], "3.00 ms (1.00-5.00)", ""),
        ]
        for row, target, times, figure, met in cases:
            with self.subTest(row=row, times=times):
                rows = cells(timed([{row: {"time": t}} for t in times]), 5)
                self.assertEqual(rows[row], [["bench_x", row, figure, "", target, "", met]])

    def test_an_absolute_row_is_judged_at_its_stated_bound_with_the_yardstick_beside_it(self):
        # One code timed in three phases of the host: the rows and the yardstick move together, the
        # bound stays as stated, and the yardstick's reading is shown beside the row so that a reader
        # sees the phase. A row that a change of ours made slower misses in a slow phase as in any.
        cases = [
            # (phase, yardstick in ms as (real, CPU), row, its time in each run, target, yardstick cell, met)
            ("usual", (0.62, 0.62), "BM_StepFrameEmpty/10000", 0.90, "≤ 1.00 ms", "620.00 µs ± 0.0 %", "yes"),
            ("slow", (1.00, 1.00), "BM_StepFrameEmpty/10000", 1.44, "≤ 1.00 ms", "1.00 ms ± 0.0 %", "**no**"),
            ("fast", (0.37, 0.37), "BM_StepFrameEmpty/10000", 0.64, "≤ 1.00 ms", "370.00 µs ± 0.0 %", "yes"),
            ("slow", (1.00, 1.00), "BM_VarGet/bbox_left_dirty", 13.2e-6, "≤ 10.0 ns", "1.00 ms ± 0.0 %", "**no**"),
            # A strict bound stays strict.
            ("usual", (0.62, 0.62), "BM_PSwitchSwap", 8.0, "< 8.00 ms", "620.00 µs ± 0.0 %", "**no**"),
            # A CPU figure has the yardstick's CPU reading beside it.
            ("shared", (2.0, 1.0), "BM_ModelDraw/vertices:1000/first:0", 0.06,
             "CPU ≤ 50.00 µs (is 60.00 µs (60.00-60.00))", "CPU 1.00 ms ± 0.0 %", "**no**"),
            ("shared", (2.0, 1.0), "BM_BossFrame/wheel", 0.1,
             "busiest_ms ≤ 500.00 µs (is 300.00 µs (300.00-300.00))", "2.00 ms ± 0.0 %", "yes"),
        ]
        for phase, (real, cpu), row, ms, target, stick, met in cases:
            with self.subTest(phase=phase, row=row, ms=ms):
                plan = [{rb.YARDSTICK: {"time": real, "cpu": cpu}, row: {"time": ms, "busiest_ms": 3 * ms}}] * 3
                rows = cells(timed(plan), 3)
                self.assertEqual(rows[row][0][4:], [target, stick, met])
        # A ratio and a row without a target have no yardstick beside them.
        plan = [{rb.YARDSTICK: {"time": 1.0}, "BM_FormatDouble": {"time": 0.15}, "BM_ToCharsShortest": {"time": 0.1}}] * 3
        rows = cells(timed(plan), 3)
        self.assertEqual(rows["BM_FormatDouble"][0][5], "")
        self.assertEqual(rows["BM_ToCharsShortest"][0][4:], ["reported", "", ""])

    def test_a_row_within_the_yardsticks_spread_of_its_bound_is_on_the_line(self):
        # The yardstick's runs lay within 5 % of their median: a row whose median is within 5 % of its
        # bound could have fallen either side in another minute of the same run.
        stick = [1.0, 0.95, 1.0, 1.05, 1.0]
        cases = [
            # (row, its times in the five runs, met)
            ("BM_StepFrameEmpty/10000", [0.94] * 5, "yes"),
            ("BM_StepFrameEmpty/10000", [0.96] * 5, "yes, on the line"),
            ("BM_StepFrameEmpty/10000", [1.0] * 5, "yes, on the line"),
            ("BM_StepFrameEmpty/10000", [1.04] * 5, "**no**, on the line"),
            ("BM_StepFrameEmpty/10000", [1.06] * 5, "**no**"),
            # the row's own runs crossing the bound put it on the line too
            ("BM_StepFrameEmpty/10000", [0.90, 0.90, 1.10, 0.80, 0.90], "yes, on the line"),
            ("BM_StepFrameEmpty/10000", [1.20, 1.10, 0.99, 1.30, 1.20], "**no**, on the line"),
            ("BM_PSwitchSwap", [7.7] * 5, "yes, on the line"),
            ("BM_PSwitchSwap", [7.5] * 5, "yes"),
        ]
        for row, times, met in cases:
            with self.subTest(row=row, times=times):
                plan = [{rb.YARDSTICK: {"time": y}, row: {"time": t}} for y, t in zip(stick, times)]
                rows = cells(timed(plan), 5)
                self.assertEqual(rows[row][0][5:], ["1.00 ms ± 5.0 %", met])
        # A ratio is not moved by the host's speed: only its own runs put it on the line.
        plan = [{rb.YARDSTICK: {"time": y}, "BM_FormatDouble": {"time": 0.195}, "BM_ToCharsShortest": {"time": 0.1}}
                for y in stick]
        self.assertEqual(cells(timed(plan), 5)["BM_FormatDouble"][0][6], "yes")
        # The spread of the clock the figure is read on: a CPU figure and a crowd's worst step by the
        # yardstick's CPU runs, a wall-clock figure by its real ones.
        plan = [{rb.YARDSTICK: {"time": y, "cpu": 1.0},
                 "BM_ModelDraw/vertices:1000/first:0": {"time": 0.049, "cpu": 0.049},
                 "BM_BossCrowd/200": {"time": 1.95, "worst_ms": 3.9, "worst_cpu_ms": 3.9}} for y in stick]
        rows = cells(timed(plan), 5)
        self.assertEqual(rows["BM_ModelDraw/vertices:1000/first:0"][0][5:], ["CPU 1.00 ms ± 0.0 %", "yes"])
        self.assertEqual(rows["BM_BossCrowd/200"][0][4:], [
            "≤ 2.00 ms; worst ≤ 4.00 ms", "1.00 ms ± 5.0 %; CPU 1.00 ms ± 0.0 %", "yes, on the line, yes"])
        # One run of the yardstick struck by other work widens its spread: the host was not steady.
        plan = [{rb.YARDSTICK: {"time": y}, "BM_StepFrameEmpty/10000": {"time": 0.5}} for y in (1.5, 1.4, 3.0)]
        rows = cells(timed(plan), 3)
        self.assertEqual(rows["BM_StepFrameEmpty/10000"][0][5:], ["1.50 ms ± 100.0 %", "yes, on the line"])
        # A program without a yardstick: the row's own runs alone.
        plan = [{"BM_StepFrameEmpty/10000": {"time": 0.99}}] * 3
        self.assertEqual(cells(timed(plan), 3)["BM_StepFrameEmpty/10000"][0][5:], ["", "yes"])

    def test_a_ratio_is_taken_run_by_run(self):
        # Both rows slow down together in the third run: the ratio of each run stays under 2.
        plan = [{"BM_FormatDouble": {"time": a}, "BM_ToCharsShortest": {"time": b}}
                for a, b in [(0.15, 0.10), (0.16, 0.10), (0.60, 0.40), (0.17, 0.10), (0.15, 0.10)]]
        rows = cells(timed(plan), 5)
        self.assertEqual(rows["BM_FormatDouble"][0][4], "≤ 2.0× BM_ToCharsShortest (is 1.50× (1.50-1.70))")
        self.assertEqual(rows["BM_FormatDouble"][0][6], "yes")

    def test_a_crowd_keeps_the_median_of_its_worst_steps(self):
        # One run struck by a pause of the machine: the median holds, the spread shows it.
        worst = [2.0, 2.1, 15.0, 2.2, 1.9]
        plan = [{"BM_BossCrowd/200": {"time": 1.5, "worst_ms": w + 0.1, "worst_cpu_ms": w}} for w in worst]
        row = cells(timed(plan), 5)["BM_BossCrowd/200"][0]
        self.assertEqual(row[3], "2.20 ms (2.00-15.10); CPU 2.10 ms (1.90-15.00)")
        self.assertEqual(row[4], "≤ 2.00 ms; worst ≤ 4.00 ms")
        self.assertEqual(row[6], "yes, yes, on the line")
        # Every run over the bound misses.
        plan = [{"BM_BossCrowd/200": {"time": 1.5, "worst_ms": 5.0, "worst_cpu_ms": 5.0}}] * 3
        rows = cells(timed(plan), 3)
        self.assertEqual(rows["BM_BossCrowd/200"][0][6], "yes, **no** (worst)")

    def test_every_row_runs_the_asked_times_and_failures_are_counted(self):
        first = self.program("bench_first", [{"BM_MixBlock/128": {"time": t}} for t in (0.5, 0.7, 0.6)])
        crashing = self.program("bench_second", [
            {"BM_Snapshot": {"time": 1.0}, "BM_Cull/10000": {"time": 0.5}, "BM_Cull/1000": {"time": 0.1}},
            {"BM_Snapshot": "crash", "BM_Cull/10000": {"time": 0.6}, "BM_Cull/1000": {"error": "no room"}},
            {"BM_Snapshot": {"time": 1.2}, "BM_Cull/10000": {"time": 0.7}, "BM_Cull/1000": {"time": 0.3}}])
        results, rows = self.table(first, crashing, runs=3)
        self.assertEqual([(name, len(runs)) for name, runs, *_ in results], [("bench_first", 3), ("bench_second", 3)])
        self.assertEqual(rows["BM_MixBlock/128"][0][2], "600.00 µs (500.00-700.00)")
        # The rows after the crash ran one by one; the crashing row keeps the run before its stop.
        self.assertEqual(rows["BM_Cull/10000"][0][2], "600.00 µs (500.00-700.00)")
        self.assertEqual(rows["BM_Snapshot"], [["bench_second", "BM_Snapshot", "1.00 ms; 1 of 3 runs", "", "≤ 2.00 ms", "", "yes"],
                                               ["bench_second", "BM_Snapshot", "failed in 2 of 3 runs: stopped in BM_Snapshot",
                                                "", "", "", "**no**"]])
        # A run that reports an error is left out of the figure and counted.
        self.assertEqual(rows["BM_Cull/1000"][0][2], "200.00 µs (100.00-300.00); 2 of 3 runs")
        self.assertEqual(rows["BM_Cull/1000"][1][2], "failed in 1 of 3 runs: no room")

    def test_rows_after_a_crash_are_picked_by_their_exact_names(self):
        # Names with the characters row arguments use: a negative argument, a dot, a plus.
        crashing = self.program("bench_third", [
            {"BM_Snapshot": "crash", "BM_PlayerForm/-1": {"time": 0.2}, "BM_Scale/1.5+x": {"time": 0.4}},
            {"BM_Snapshot": {"time": 1.0}, "BM_PlayerForm/-1": {"time": 0.2}, "BM_Scale/1.5+x": {"time": 0.4}}])
        _, rows = self.table(crashing, runs=2)
        self.assertEqual(rows["BM_PlayerForm/-1"][0][2], "200.00 µs (200.00-200.00)")
        self.assertEqual(rows["BM_Scale/1.5+x"][0][2], "400.00 µs (400.00-400.00)")
        for name in ["BM_PlayerForm/-1", "BM_Scale/1.5+x", "BM_A(b)[c]"]:
            self.assertTrue(rb.re.fullmatch(rb.row_filter(name)[1:-1], name), name)

    def test_the_header_counts_the_rows_of_this_run_and_names_the_host(self):
        # The yardstick's row is printed and not counted.
        reference = rb.YARDSTICK_MS
        rb.YARDSTICK_MS = (1.0, 1.0)
        self.addCleanup(setattr, rb, "YARDSTICK_MS", reference)
        plan = [{"BM_MessageLayout": {"time": t}, "BM_Snapshot": {"time": 1.0}, rb.YARDSTICK: {"time": y}}
                for t, y in [(4.9, 1.0), (5.1, 0.98), (5.2, 1.02)]]
        out = self.dir / "benchmarks.md"
        rb.write_table(out, timed(plan), 1080.0, (0.5, 0.75, 1.25), 3, cpu=7)
        text = out.read_text()
        prose = " ".join(text.split())
        self.assertIn("Every row of every benchmark program in `bench/`, from one run of "
                      "python3 tools/bench/run_benchmarks.py --cpu 7 on the release build", prose)
        self.assertIn("each of its rows 3 times (18 minutes of running on this machine", prose)
        self.assertIn("Met 1, missed 1 (1 of the met and missed on the line), reported 0, failed 0: "
                      "the rows of this run alone.", prose)
        self.assertIn(f"{os.cpu_count()} cores, kernel {rb.platform.release()}, load average 0.50, 0.75, 1.25 "
                      "at the start; pinned to core 7", prose)
        self.assertIn("absolute rows move with the host's phase", prose)
        self.assertIn("| bench_x | BM_MessageLayout | 5.10 ms (4.90-5.20) |  | ≤ 5.00 ms | 1.00 ms ± 2.0 % "
                      "| **no**, on the line |", text)
        self.assertIn("| bench_x | BM_Yardstick | 1.00 ms (0.98-1.02) |  | the host's slow phase: 1.00 ms (CPU 1.00 ms) "
                      "| 1.00 ms ± 2.0 % | 1.00× the slow phase (CPU 1.00×) |", text)

    def test_a_partial_run_keeps_no_rows_of_earlier_runs_and_says_it_is_partial(self):
        # A table written before by a whole run, with rows of a program not run now.
        out = self.dir / "benchmarks.md"
        out.write_text("# Benchmarks\n\n| Program | Row | Figure | Worst step | Target | Met |\n|---|---|---|---|---|---|\n"
                       "| bench_y | BM_Cull/10000 | 500.00 µs (400.00-600.00) |  | ≤ 1.00 ms | yes |\n"
                       "| bench_x | BM_Snapshot | 3.00 ms (3.00-3.00) |  | ≤ 2.00 ms | **no** |\n")
        plan = [{"BM_Snapshot": {"time": 1.0}}] * 3
        rb.write_table(out, timed(plan), 60.0, (0.5, 0.5, 0.5), 3, only="bench_x")
        text = out.read_text()
        self.assertNotIn("bench_y", text)
        self.assertEqual([l for l in text.splitlines() if l.startswith("| bench_")],
                         ["| bench_x | BM_Snapshot | 1.00 ms (1.00-1.00) |  | ≤ 2.00 ms |  | yes |"])
        prose = " ".join(text.split())
        self.assertIn("Met 1, missed 0 (0 of the met and missed on the line), reported 0, failed 0: "
                      "the rows of this run alone.", prose)
        self.assertIn("A partial run (--only bench_x): not the committed table", prose)
        self.assertIn("The rows asked of the benchmark programs in `bench/`, from one run of "
                      "python3 tools/bench/run_benchmarks.py --only bench_x on the release build", prose)

    def test_a_partial_run_writes_its_table_beside_the_build(self):
        build = self.dir / "release"
        committed = rb.ROOT / "docs" / "benchmarks.md"
        cases = [
            # (--output, --only, --filter, the table written)
            (None, "", "", committed),
            (None, "bench_vm", "", build / "benchmarks-partial.md"),
            (None, "", "BM_Vm.*", build / "benchmarks-partial.md"),
            (str(self.dir / "mine.md"), "bench_vm", "", self.dir / "mine.md"),
            (str(self.dir / "mine.md"), "", "", self.dir / "mine.md"),
        ]
        for output, only, bench_filter, path in cases:
            with self.subTest(output=output, only=only, bench_filter=bench_filter):
                self.assertEqual(rb.output_path(output, only, bench_filter, build), path)
        # The committed table is only made by a whole run.
        for output in [str(committed), os.path.relpath(committed)]:
            with self.subTest(output=output), self.assertRaises(SystemExit):
                rb.output_path(output, "bench_vm", "", build)

    def test_old_and_new_are_timed_in_turn_and_compared_run_by_run(self):
        def tree(name, plan):
            folder = self.dir / name
            folder.mkdir()
            path = folder / "bench_a"
            path.write_text(PROGRAM.format(python=sys.executable, name="bench_a"))
            path.chmod(path.stat().st_mode | stat.S_IXUSR)
            (folder / "bench_a.plan").write_text(json.dumps(plan))
            return path
        old = tree("old", [{"BM_Cull/10000": {"time": 1.0}, rb.YARDSTICK: {"time": 0.6}, "BM_Gone": {"time": 1.0},
                            "BM_Other": {"time": 1.0}}])
        new = tree("new", [{"BM_Cull/10000": {"time": 1.5}, rb.YARDSTICK: {"time": 0.6}, "BM_Added": {"time": 1.0},
                            "BM_Other": {"time": 1.0}}])
        lines = rb.compare([("bench_a", old, new, self.cpu)], 4, self.env, self.dir, "BM_Cull|BM_Gone|BM_Added",
                           log=lambda line: None)
        # Each round runs the two in turn, the first of a round alternating, so a drift of the host
        # strikes both alike.
        self.assertEqual([Path(l).parent.name for l in (self.dir / "calls").read_text().split()],
                         ["old", "new", "new", "old", "old", "new", "new", "old"])
        text = "\n".join(lines)
        self.assertIn("BM_Cull/10000: new / old 1.50× (1.50-1.50); new 1.50 ms (1.50-1.50), old 1.00 ms (1.00-1.00)", text)
        # The yardstick runs beside the filtered rows, a check that the two ran alike.
        self.assertIn(f"{rb.YARDSTICK}: new / old 1.00× (1.00-1.00)", text)
        self.assertIn("BM_Gone: old only", text)
        self.assertIn("BM_Added: new only", text)
        self.assertNotIn("BM_Other", text)

if __name__ == "__main__":
    unittest.main()

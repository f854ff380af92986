#!/usr/bin/env python3
"""json_decode's first decode in a fresh process against Python's json.loads, shape by shape.

    python3 tools/bench/json_first_decode.py build/release/bench/bench_json [--runs 5] [--cpu N]

bench_json writes its texts (ZK_JSON_WRITE_SHAPES): the developers' document, object-heavy text with
escaped characters, array-heavy text (69,000 small lists a MB), the document with one surrogate
pair, and BM_JsonDecodeRecords' records (without repeats, naming one member twice, naming two
twice, read again on their own, and one object naming each member twice), each at 1 and 10 MB.
Each run starts a fresh process that reads the text, then decodes it once (bench_json with
ZK_JSON_FIRST_DECODE, Python with json.loads), and reports the decode's processor time, the growth of the process's peak resident memory across it and the page faults it took (on a
virtual machine the first touch of memory is much of a first decode's time). The two programs run in turn on
the same core (taskset, when --cpu is given); the table gives the medians of the runs, Python's time
over ours (goal >= 1; >= 1.3 for the records naming one or two members twice) and our peak over
Python's (goal <= 4).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

PYTHON_FIRST = '''
import json, resource, sys, time
def peak():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
text = open(sys.argv[1], encoding="utf-8").read()
before = peak()
faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
t = time.process_time()
json.loads(text)
t = time.process_time() - t
print(t, peak() - before, resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults)
'''

SHAPES = ["document", "objects", "arrays", "document_pair", "records", "records_twice", "records_twice_2", "records_again",
          "names_twice"]


def run(cmd, env=None):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env)
    seconds, kb, faults = out.stdout.split()
    if float(seconds) < 0:
        sys.exit(f"the decode failed: {' '.join(cmd)}")
    return float(seconds) * 1000, int(kb) / 1024, int(faults)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench_json")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", help="the core both programs are pinned to")
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--sizes", default="1,10")
    args = parser.parse_args()
    pin = ["taskset", "-c", args.cpu] if args.cpu else []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([args.bench_json], check=True, env=dict(os.environ, ZK_JSON_WRITE_SHAPES=folder))
        print("| shape | MB | ours ms | Python ms | Python/ours | ours peak MB | Python peak MB | peak ratio | "
              "ours faults | Python faults |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for shape in args.shapes.split(","):
            for size in args.sizes.split(","):
                path = os.path.join(folder, f"{shape}_{size}mb.json")
                ours, theirs = [], []
                for _ in range(args.runs):
                    ours.append(run(pin + [args.bench_json], dict(os.environ, ZK_JSON_FIRST_DECODE=path)))
                    theirs.append(run(pin + [sys.executable, "-c", PYTHON_FIRST, path]))
                t = statistics.median(r[0] for r in ours)
                pt = statistics.median(r[0] for r in theirs)
                m = statistics.median(r[1] for r in ours)
                pm = statistics.median(r[1] for r in theirs)
                f = statistics.median(r[2] for r in ours)
                pf = statistics.median(r[2] for r in theirs)
                print(f"| {shape} | {os.path.getsize(path) / 1e6:.1f} | {t:.1f} | {pt:.1f} | {pt / t:.2f} | "
                      f"{m:.1f} | {pm:.1f} | {m / pm:.2f} | {f:.0f} | {pf:.0f} |", flush=True)


main()

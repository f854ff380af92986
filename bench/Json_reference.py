# The peer figures for bench_json's BM_JsonDecode1MB, BM_JsonDecode10MB, BM_JsonDecodeFirst and
# BM_JsonEncode1MB: Python's json module (and node's JSON, when given --node) on the same text. Write
# the texts with
#   ZK_JSON_DOCUMENT=/tmp/doc.json bench_json --benchmark_filter=JsonDecode1MB
#   ZK_JSON_DOCUMENT=/tmp/doc.json bench_json --benchmark_filter=JsonDecode10MB
# then run: python3 bench/Json_reference.py /tmp/doc.json [--node] (and on /tmp/doc.json.10mb).
# Times are processor time (best of 20), as the benchmark's CPU column, since a loaded machine
# makes wall time noise. The first decode is timed in fresh processes (best of 10), with the growth
# of the process's peak resident memory across it, as BM_JsonDecodeFirst takes them. The first
# decode of the other shapes (BM_JsonDecodeFirstShape) against Python: tools/bench/json_first_decode.py.
import json
import subprocess
import sys
import time

FIRST = '''
import json, sys, time
def peak():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
text = open(sys.argv[1], encoding="utf-8").read()
before = peak()
t = time.process_time()
json.loads(text)
print(time.process_time() - t, peak() - before)
'''


def first_decode(path):
    best_time, peak_kb = float("inf"), 0
    for _ in range(10):
        out = subprocess.run([sys.executable, "-c", FIRST, path], check=True, capture_output=True, text=True)
        seconds, kb = out.stdout.split()
        best_time = min(best_time, float(seconds))
        peak_kb = max(peak_kb, int(kb))
    return best_time, peak_kb


def best(runs, fn):
    b = float("inf")
    for _ in range(runs):
        t = time.process_time()
        fn()
        b = min(b, time.process_time() - t)
    return b


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    value = json.loads(text)
    decode = best(20, lambda: json.loads(text))
    encode = best(20, lambda: json.dumps(value))
    print(f"python json.loads: {decode * 1000:.2f} ms, json.dumps: {encode * 1000:.2f} ms ({len(text)} bytes)")
    first, peak_kb = first_decode(path)
    print(f"python first json.loads in a fresh process: {first * 1000:.2f} ms, peak memory +{peak_kb / 1024:.1f} MB")
    if "--node" in sys.argv:
        script = (
            "const fs=require('fs');const t=fs.readFileSync(process.argv[1],'utf8');const v=JSON.parse(t);"
            "function best(f){let b=1e9;for(let i=0;i<20;i++){const s=process.hrtime.bigint();f();"
            "const d=Number(process.hrtime.bigint()-s)/1e6;if(d<b)b=d;}return b;}"
            "console.log('node JSON.parse: '+best(()=>JSON.parse(t)).toFixed(2)+' ms, JSON.stringify: '+"
            "best(()=>JSON.stringify(v)).toFixed(2)+' ms');"
        )
        subprocess.run(["node", "-e", script, path], check=True)


main()

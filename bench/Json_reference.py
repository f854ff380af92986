# The peer figures for bench_json's BM_JsonDecode1MB and BM_JsonEncode1MB: Python's json module
# (and node's JSON, when given --node) on the same text. Write the text with
#   ZK_JSON_DOCUMENT=/tmp/doc.json bench_json --benchmark_filter=1MB
# then run: python3 bench/Json_reference.py /tmp/doc.json [--node]
# Times are processor time (best of 20), as the benchmark's CPU column, since a loaded machine
# makes wall time noise.
import json
import subprocess
import sys
import time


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

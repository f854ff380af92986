"""Checks json_encode and json_decode against a model of the printed layout written here from its
description (members in the map walk order, six-decimal doubles, the escape set) and against Python's
json module both ways."""
import json
import os
import random
import subprocess
import sys
import tempfile
import zlib

DRIVER = sys.argv[1]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}:\n got  {got[:400]!r}\n want {want[:400]!r}")


class I32(int):
    """A 32-bit integer value: printed as its low 32 bits, signed."""


class Undefined:
    pass


def bucket(key):
    return (zlib.crc32(key.encode()) ^ 0xFFFFFFFF) & 0xFF


ESCAPES = {"\b": "\\b", "\t": "\\t", "\n": "\\n", "\r": "\\r", '"': '\\"', "/": "\\/", "\\": "\\\\"}


def quote(text):
    out = []
    for ch in text:
        if ch in ESCAPES:
            out.append(ESCAPES[ch])
        elif ord(ch) < 0x20:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def encode(v):
    if isinstance(v, dict):
        keys = sorted(v, key=bucket)   # stable: insertion order inside a bucket
        return "{" + "".join((", " if i else " ") + quote(k) + ": " + encode(v[k]) for i, k in enumerate(keys)) + " }"
    if isinstance(v, list):
        return "[" + "".join((", " if i else " ") + encode(x) for i, x in enumerate(v)) + " ]"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, I32):
        n = int(v) & 0xFFFFFFFF
        return "%d" % (n - (1 << 32) if n >= 1 << 31 else n)
    if isinstance(v, Undefined) or v is None:
        return "null"
    if isinstance(v, float):
        return "%f" % v
    if isinstance(v, str):
        return quote(v)
    raise TypeError(v)


def decoded(v, member=True):
    """The tree json_decode makes of a json.loads value: numbers (and booleans) become doubles, null
    members are left out, null elements become 0."""
    if isinstance(v, dict):
        return {k: decoded(x) for k, x in v.items() if x is not None}
    if isinstance(v, list):
        return [0.0 if x is None else decoded(x, False) for x in v]
    if isinstance(v, bool):
        return 1.0 if v else 0.0
    if isinstance(v, (int, float)):
        return float(v)
    return v


# --- goldens ---
level = {"MAIN": {"KEEP_POWERUP": 0.0, "HEIGHT": 27.0, "WIDTH": 192.0, "MUSIC": "LAND", "BACKGROUND": "CLASSIC",
                  "RAIN": 0.0, "SNOW": 0.0, "CLASSIC_SCROLL": 0.0, "DAREDEVIL": 0.0,
                  "TILES": {"3,25": 12.0}, "TILES_BG": {}, "OBJECTS": {"10,20": "obj_coin"}, "MODIFIERS": {},
                  "MARKERS": {}}}
kinds = {"escapes": "b\b t\t n\n r\r q\" s/ bs\\ one\x01 us\x1f ff\f del\x7f \u00e9", "half": -0.5, "big": 1e20,
         "int32": I32(7), "bool": True, "int64": I32((1 << 32) + 5), "undefined": Undefined(), "emptymap": {},
         "emptylist": [], "nested": [1.0, "x", [2.0], {"y": 0.25}]}
out = subprocess.run([DRIVER, "goldens"], check=True, capture_output=True).stdout.decode()
got = dict(line.split("\t", 1) for line in out.splitlines())
check("golden kinds", got.get("kinds"), encode(kinds))
check("golden level", got.get("level"), encode(level))
check("level text parses back", json.loads(got["level"]), level)
check("int64 prints its low word", '"int64": 5,' in got["kinds"] or '"int64": 5 }' in got["kinds"], True)

# --- json.dumps texts decode to the same tree and print in the model's layout ---
rng = random.Random(124)
words = ["a", "b", "TILES", "x/y", "tab\there", "quote\"", "\u00e9t\u00e9", "\U0001F600", "ctl\x02", "2"]


def tree(depth):
    kind = rng.randrange(8 if depth < 4 else 5)
    if kind == 0:
        return rng.choice(words)
    if kind == 1:
        return rng.randrange(-1000, 1000) / 8
    if kind == 2:
        return rng.choice([True, False, None, 3000000000])
    if kind == 3:
        return rng.randrange(-50, 50)
    if kind == 4:
        return rng.choice(words) * 2
    if kind == 5:
        return [tree(depth + 1) for _ in range(rng.randrange(4))]
    return {rng.choice(words) + str(i): tree(depth + 1) for i in range(rng.randrange(5))}


texts, wants = [], []
for i in range(60):
    t = {"k%d" % j: tree(1) for j in range(rng.randrange(1, 6))}
    text = json.dumps(t, ensure_ascii=(i % 2 == 0), separators=(",", ":") if i % 3 else (", ", ": "))
    texts.append(text)
    wants.append(decoded(t))
with tempfile.NamedTemporaryFile(dir=os.environ.get("TEST_TMPDIR"), delete=False) as f:
    f.write("\n".join(texts).encode() + b"\n")
    path = f.name
try:
    out = subprocess.run([DRIVER, "roundtrip", path], check=True, capture_output=True).stdout.decode()
finally:
    os.unlink(path)
lines = out.split("\n")
for i, want in enumerate(wants):
    check("dumps text %d re-encoded" % i, lines[i], encode(want))
    check("dumps text %d read by json.loads" % i, json.loads(lines[i]), want)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("json peers ok")

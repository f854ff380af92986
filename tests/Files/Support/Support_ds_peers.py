"""Checks the data structures and the random generator against models written here from their
descriptions: the map walk order, the WELL512 words and integer draws, and list texts made with
struct."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

DRIVER = sys.argv[1]
failures = []


def run(op, data, *args):
    with tempfile.NamedTemporaryFile(dir=os.environ.get("TEST_TMPDIR"), delete=False) as f:
        f.write(data)
        path = f.name
    try:
        return subprocess.run([DRIVER, op, path, *map(str, args)], check=True, capture_output=True).stdout.decode()
    finally:
        os.unlink(path)


def run_args(op, *args):
    return subprocess.run([DRIVER, op, *map(str, args)], check=True, capture_output=True).stdout.decode()


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got[:200]!r} want {want[:200]!r}")


# --- map walk: buckets by the low 8 bits of the uninverted CRC-32, insertion order inside ---
def bucket(key):
    return (zlib.crc32(key.encode()) ^ 0xFFFFFFFF) & 0xFF


def model_walk(keys):
    seen, unique = set(), []
    for k in keys:
        if k not in seen:
            seen.add(k)
            unique.append(k)
    return sorted(unique, key=bucket)   # sorted() is stable: insertion order inside a bucket


rng = random.Random(20)
alphabet = "abcdefghijklmnopqrstuvwxyz0123456789,"
keys = ["".join(rng.choice(alphabet) for _ in range(rng.randint(1, 12))) for _ in range(1000)]
keys += ["%d,%d" % (rng.randint(0, 300), rng.randint(0, 60)) for _ in range(500)]
check("map walk", run("mapwalk", "\n".join(keys).encode()).splitlines(), model_walk(keys))
check("map walk a b c", run("mapwalk", b"a\nb\nc").splitlines(), ["b", "c", "a"])


# --- WELL512 ---
def to_i32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def seed_state(seed):
    b = to_i32(seed)
    state = []
    for _ in range(16):
        s = to_i32(b * 214013 + 2531011)
        b = (s >> 16) & 0x7FFFFFFF   # Python's >> on a negative int is arithmetic
        state.append(b)
    return state


class Well:
    def __init__(self, seed):
        self.s = seed_state(seed)
        self.i = 0

    def next(self):
        M = 0xFFFFFFFF
        s, i = self.s, self.i
        a = s[i]
        c = s[(i + 13) & 15]
        b = (a ^ c ^ (a << 16) ^ (c << 15)) & M
        c = s[(i + 9) & 15]
        c = (c ^ (c >> 11)) & M
        a = s[i] = (b ^ c) & M
        d = (a ^ ((a << 5) & 0xDA442D24)) & M
        i = (i + 15) & 15
        self.i = i
        a = s[i]
        s[i] = (a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28)) & M
        return s[i]

    def int64(self, m):
        w1 = self.next()
        w2 = self.next()
        v = ((w2 & 0x7FFFFFFF) << 32) | w1
        if m == 0:
            return 0
        r = v % abs(m)
        return r if m > 0 else -r


for seed in (0, 1, -1, 0x12345678):
    w = Well(seed)
    want = [str(w.next()) for _ in range(64)]
    check(f"words of seed {seed}", run_args("random", seed).splitlines(), want)

for seed, n, a, b in ((0, 6, 5, 5), (7, -3, 7, 3), (99, 0, -10, 10), (5, 1000000, -(2**40), 2**40)):
    w = Well(seed)
    want = []
    for _ in range(8):
        ir = w.int64(n + 1 if n >= 0 else n - 1)
        lo, hi = min(a, b), max(a, b)
        rr = lo + w.int64(hi - lo + 1)
        want.append(f"{ir} {rr}")
    check(f"irandom draws of seed {seed}", run_args("irandom", seed, n, a, b).splitlines(), want)


# --- list texts made with struct ---
def text(kind, payload):
    return struct.pack("<i", kind) + payload


def string(s):
    b = s.encode()
    return struct.pack("<i", len(b)) + b


values = [
    (text(0, struct.pack("<d", 1.5)), "real 1.5"),
    (text(13, struct.pack("<d", 1.0)), "bool 1"),
    (text(1, string("héllo")), "string héllo"),
    (text(1, string("")), "string "),
    (text(7, struct.pack("<i", -7)), "int32 -7"),
    (text(10, struct.pack("<q", -(2**40))), "int64 -1099511627776"),
    (text(5, b""), "kind 5"),
    (text(3, struct.pack("<q", 0x1234)), "ptr (nil)"),
    (text(2, struct.pack("<ii", 1, 1) + text(0, struct.pack("<d", 2.0))), "array"),
    # A marked value is its kind word alone and reads as undefined; the values after it still read.
    (text(0x40000000, b""), "kind 5"),
    (text(0, struct.pack("<d", 3.0)), "real 3"),
]
body = struct.pack("<ii", 302, len(values)) + b"".join(v for v, _ in values)
want = "ok\n" + "".join(d + "\n" for _, d in values)
for case in (str.upper, str.lower):
    check(f"list text {case.__name__}", run("listread", case(body.hex()).encode()), want)
older = struct.pack("<ii", 301, 2) + text(0, struct.pack("<d", 4.0)) + text(1, string(""))
check("older list text", run("listread", older.hex().encode()), "ok\nreal 4\nstring <none>\n")

# Hostile counts and lengths: refused, nothing allocated for them.
hostile = [
    struct.pack("<ii", 302, 0x7FFFFFFF),
    struct.pack("<ii", 302, -1),
    struct.pack("<ii", 302, 1) + text(1, struct.pack("<i", 0x7FFFFFF0)),
    struct.pack("<ii", 302, 1) + text(1, struct.pack("<i", -5)),
    struct.pack("<ii", 302, 1) + text(2, struct.pack("<i", 0x10000000)),
    struct.pack("<ii", 302, 1) + text(0, b"\0\0\0"),
    struct.pack("<i", 302),
    struct.pack("<ii", 202, 0),
    b"",
]
for i, h in enumerate(hostile):
    check(f"hostile list text {i}", run("listread", h.hex().encode()), "refused\n")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("data structures and random agree with the models")

"""Checks buffers against a model of alignment, wrapping and the wrap phase, and their digests,
Base64 and zlib streams against Python's standard library."""
import base64
import hashlib
import math
import random
import struct
import subprocess
import sys
import zlib

DRIVER = sys.argv[1]
failures = []

SIZES = {1: 1, 2: 1, 3: 2, 4: 2, 5: 4, 6: 4, 8: 4, 9: 8, 10: 1, 12: 8}
PACK = {1: "<B", 2: "<b", 3: "<H", 4: "<h", 5: "<I", 6: "<i", 8: "<f", 9: "<d", 10: "<B", 12: "<q"}


def run(lines):
    # Bytes, split on line feeds only: read strings may hold any other byte.
    out = subprocess.run([DRIVER], input=("\n".join(lines) + "\n").encode(), capture_output=True, check=True)
    return out.stdout.decode("latin-1").split("\n")[:-1]


# Every check's lines go to one driver process: each check starts with "new" or "bytes", which
# replace the driver's buffer, and the driver answers one line a line, so the answers split back by
# the checks' line counts.
checks = []


def queue(lines, compare):
    checks.append((lines, compare))


def run_all():
    got = run([line for lines, _ in checks for line in lines])
    if len(got) != sum(len(lines) for lines, _ in checks):
        failures.append(f"the driver answered {len(got)} lines for {sum(len(lines) for lines, _ in checks)}")
    at = 0
    for lines, compare in checks:
        compare(got[at:at + len(lines)])
        at += len(lines)


class Model:
    """Fixed (0), grow (1) and wrap (2) buffers as the buffer rules describe them."""

    def __init__(self, size, kind, alignment):
        self.data = bytearray(size)
        self.kind = kind
        self.align = alignment
        self.pos = 0
        self.phase = 0
        self.used = size

    def align_pos(self):
        a = self.align
        p = (self.phase + self.pos + a - 1) // a * a - self.phase
        if self.kind == 2:
            while p >= len(self.data):
                self.phase = (self.phase + len(self.data)) % a
                p -= len(self.data)
        self.pos = p

    def step(self):
        self.pos += 1
        if self.kind == 2 and self.pos == len(self.data):
            self.phase = (self.phase + len(self.data)) % self.align
            self.pos = 0

    def write(self, dtype, value):
        self.align_pos()
        if self.pos >= len(self.data) and self.kind != 1:
            return "-2"
        item = value.encode() + b"\0" if dtype == 11 else struct.pack(PACK[dtype], value)
        end = self.pos + len(item)
        if end > len(self.data):
            if self.kind == 1:
                n = len(self.data) or end
                while n < end:
                    n *= 2
                self.data += bytearray(n - len(self.data))
            elif self.kind != 2:
                return "-2"
        for byte in item:
            self.data[self.pos] = byte
            self.step()
        self.used = min(max(self.used, end if self.kind == 2 else self.pos), len(self.data))
        return "0"

    def read(self, dtype):
        self.align_pos()
        if self.pos >= len(self.data):
            return "-1 -3"
        if dtype == 11:
            end = self.data.find(b"\0", self.pos, self.used) if self.pos < self.used else self.pos
            if end < 0:
                end = self.used
            text = self.data[self.pos:end].hex()
            self.pos = end + 1
            return "0 s:" + text
        n = SIZES[dtype]
        if self.kind != 2 and self.pos + n > len(self.data):
            return "-1 -3"
        raw = bytearray()
        for _ in range(n):
            raw.append(self.data[self.pos])
            self.step()
        v = struct.unpack(PACK[dtype], bytes(raw))[0]
        return "0 " + (repr(v) if dtype in (8, 9) else str(v))

    def seek(self, base, offset):
        if base == 0:
            self.pos, self.phase = max(offset, 0), 0
        elif base == 1:
            p = self.pos + offset
            if self.kind == 2:
                size, a = len(self.data), self.align
                while p < 0:
                    self.phase = (self.phase + a - size % a) % a
                    p += size
                while p >= size:
                    self.phase = (self.phase + size) % a
                    p -= size
            self.pos = max(p, 0)
        return str(self.pos)


def same_number(got, want):
    """The driver prints doubles with 17 digits; the model with repr."""
    g, w = got.split(" ", 1), want.split(" ", 1)
    if g[0] != w[0] or len(g) != len(w):
        return False
    if w[1].startswith("s:"):
        return g[1] == w[1]
    a, b = float(g[1]), float(w[1])
    return a == b or (math.isnan(a) and math.isnan(b))


rng = random.Random(31)
for trial in range(300):
    kind = rng.choice([0, 1, 2])
    alignment = rng.choice([1, 2, 4, 8])
    size = rng.randint(1, 24)
    model = Model(size, kind, alignment)
    lines, want = [f"new {size} {kind} {alignment}"], ["ok"]
    for _ in range(rng.randint(1, 30)):
        action = rng.random()
        if action < 0.5:
            dtype = rng.choice(list(PACK) + [11])
            if dtype == 11:
                value = "".join(rng.choice("abc") for _ in range(rng.randint(0, 5)))
            elif dtype in (8, 9):
                value = rng.choice([0.5, -2.25, 1e10])
            else:
                lo, hi = {"B": (0, 255), "b": (-128, 127), "H": (0, 65535), "h": (-32768, 32767),
                          "I": (0, 2**32 - 1), "i": (-2**31, 2**31 - 1), "q": (-2**40, 2**40)}[PACK[dtype][1]]
                value = rng.randint(lo, hi)
                if dtype == 10:
                    value = rng.randint(0, 1)
            lines.append(f"w {dtype} {value}")
            want.append(model.write(dtype, value))
        elif action < 0.8:
            dtype = rng.choice(list(PACK) + [11])
            lines.append(f"r {dtype}")
            want.append(model.read(dtype))
        else:
            base = rng.choice([0, 1])
            offset = rng.randint(-60, 60)
            lines.append(f"seek {base} {offset}")
            want.append(model.seek(base, offset))
    lines += ["state", "hex"]
    want += [f"{model.pos} {model.phase} {len(model.data)} {model.used}", model.data.hex()]

    def compare_trial(got, trial=trial, lines=lines, want=want):
        for i, (g, w) in enumerate(zip(got, want)):
            ok = same_number(g, w) if lines[i].startswith("r ") else g == w
            if not ok:
                failures.append(f"trial {trial} line {i} '{lines[i]}': got {g!r} want {w!r}\n  " + "\n  ".join(lines[: i + 1]))
                break
    queue(lines, compare_trial)

# Saved bytes equal struct-packed bytes.
lines = ["new 0 1 1", "w 1 200", "w 6 -7", "w 9 0.1", "w 12 -3", "w 3 513", "hex"]
check_hex = struct.pack("<Bidqh", 200, -7, 0.1, -3, 513).hex()


def compare_packed(got):
    if not got[-1].startswith(check_hex):
        failures.append(f"packed bytes: got {got[-1]} want {check_hex}")


queue(lines, compare_packed)

# Digests, Base64 and zlib over Python-made bytes, wrap buffers over their unrolled bytes.
for n in (1, 3, 64, 1000, 70000):
    data = rng.randbytes(n)

    def compare_digests(got, n=n, data=data):
        if got[1] != hashlib.md5(data).hexdigest() or got[2] != hashlib.sha1(data).hexdigest():
            failures.append(f"digests of {n} bytes")
        if got[3] != base64.b64encode(data).decode():
            failures.append(f"base64 of {n} bytes")
        if zlib.decompress(bytes.fromhex(got[4])) != data:
            failures.append(f"our zlib stream of {n} bytes")
    queue([f"bytes {data.hex()}", "md5 0 -1", "sha1 0 -1", "b64 0 -1", f"compress 0 {n}"], compare_digests)
    for level in range(10):
        stream = zlib.compress(data, level)

        def compare_inflated(got, n=n, data=data, level=level):
            if got[1] != data.hex():
                failures.append(f"inflating level {level} of {n} bytes")
        queue([f"bytes {stream.hex()}", "inflate"], compare_inflated)
wrap = bytes(range(1, 14))
lines = ["new 13 2 1"] + [f"w 1 {b}" for b in wrap] + ["md5 9 40", "sha1 -2 5"]
unrolled = (wrap * 5)[9:49]


def compare_wrap(got):
    if got[-2] != hashlib.md5(unrolled).hexdigest():
        failures.append("md5 over wrap laps")
    if got[-1] != hashlib.sha1((wrap * 2)[11:16]).hexdigest():
        failures.append("sha1 from a negative offset")


queue(lines, compare_wrap)
run_all()

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

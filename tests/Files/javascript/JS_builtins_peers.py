"""Compares the runtime's Number texts, day arithmetic, String.fromCharCode, the UTF-16 String methods
and JSON with models over Python's own printf, datetime, codecs and json."""
import datetime
import json
import os
import random
import struct
import subprocess
import sys
import tempfile

DRIVER = sys.argv[1]
failures = []
rng = random.Random(90)


def ask(lines):
    with tempfile.NamedTemporaryFile("w", dir=os.environ.get("TEST_TMPDIR"), delete=False) as f:
        f.write("".join(line + "\n" for line in lines))
        path = f.name
    try:
        out = subprocess.run([DRIVER, "builtins", path], check=True, capture_output=True).stdout.decode()
    finally:
        os.unlink(path)
    answers = out.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} questions, {len(answers)} answers")
    return answers


def compare(what, questions, wants):
    for q, got, want in zip(questions, ask(questions), wants):
        if got != want:
            failures.append(f"{what}: {q}: got {got!r} want {want!r}")


def hexs(b):
    return b.hex()


def bits(d):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", d))[0]


def g17(x):
    text = "%.17g" % x
    return text


# --- toFixed, toExponential, toPrecision against printf ---------------------------------------------

def random_value():
    kind = rng.randrange(5)
    if kind == 0:
        return rng.uniform(-1000, 1000)
    if kind == 1:
        return float(rng.randint(-10**6, 10**6)) / rng.choice([1, 2, 4, 8, 1000])
    if kind == 2:
        return rng.uniform(-1, 1) * 10.0 ** rng.randint(-30, 20)
    if kind == 3:
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64) & ~(0x7FF << 52) | (rng.randint(900, 1100) << 52)))[0]
    return rng.choice([0.5, 1.5, 2.5, -0.5, 1.005, 0.0, -0.0, 123.456, 1e20, -1e300])


questions, wants = [], []
for _ in range(2000):
    v = random_value()
    method = rng.choice(["toFixed", "toExponential", "toPrecision"])
    if method == "toPrecision":
        p = rng.randint(1, 20)
        t = "%.*g" % (p, v)
        if p > len(t) and "." not in t:
            t = "%.*f" % (p - len(t), v)
    elif method == "toFixed":
        if v >= 1e21:   # the number's own text there, which the unit tests cover
            v = -v
        p = rng.randint(0, 20)
        t = "%.*f" % (p, v)
    else:
        p = rng.randint(0, 20)
        t = "%.*e" % (p, v)
    questions.append(f"{method} {bits(v)} {p}")
    wants.append("s" + hexs(t.encode()))
compare("number text", questions, wants)

# --- day arithmetic against the proleptic Gregorian calendar ----------------------------------------

EPOCH = datetime.date(1970, 1, 1).toordinal()


def ordinal(y, m=1, d=1):
    """Day number of y-m-d for any year, by the calendar's 400-year period."""
    q, r = divmod(y - 1, 400)
    return q * 146097 + datetime.date(r + 1, m, d).toordinal()


def civil(days):
    q, r = divmod(days + EPOCH - 1, 146097)
    d = datetime.date.fromordinal(r + 1)
    return q * 400 + d.year, d.month - 1, d.day


questions, wants = [], []
for _ in range(5000):
    y = rng.randint(-271821, 275760)
    questions.append(f"timefromyear {y}")
    wants.append(g17(86400000.0 * (ordinal(y) - EPOCH)))
    m = rng.randint(-30, 30)
    d = rng.randint(1, 31)
    ym, mn = y + m // 12, m % 12
    questions.append(f"makeday {y} {m} {d}")
    wants.append(g17(float(ordinal(ym, mn + 1, 1) - EPOCH + d - 1)))
    t = rng.randint(-8640000000000000, 8640000000000000)
    if rng.randrange(4) == 0:   # the first and last millisecond of a year
        t = 86400000 * (ordinal(y) - EPOCH) - rng.randint(0, 1)
    year, month, date = civil(t // 86400000)
    questions.append(f"yearfromtime {t}")
    wants.append(f"{g17(float(year))} {month} {date}")
compare("days", questions, wants)

# --- String.fromCharCode against the UTF-16 codec ---------------------------------------------------


def units_to_utf8(units):
    """The pinned rule: a high surrogate not followed by a low one is dropped unless it is the last
    unit; a zero unit ends the text; the rest is the codec's surrogatepass decoding."""
    kept = []
    for i, u in enumerate(units):
        if 0xD800 <= u <= 0xDBFF and i + 1 < len(units) and not 0xDC00 <= units[i + 1] <= 0xDFFF:
            continue
        kept.append(u)
    if 0 in kept:
        kept = kept[:kept.index(0)]
    raw = struct.pack("<%dH" % len(kept), *kept)
    return raw.decode("utf-16-le", "surrogatepass").encode("utf-8", "surrogatepass")


questions, wants = [], []
for _ in range(1000):
    units = [rng.choice([rng.randint(1, 0x7F), rng.randint(0x80, 0xFFFF), rng.randint(0xD800, 0xDBFF),
                         rng.randint(0xDC00, 0xDFFF), 0, rng.randint(0x10000, 0x2FFFF)])
             for _ in range(rng.randint(0, 8))]
    questions.append("fromcharcode " + " ".join(map(str, units)))
    wants.append("s" + hexs(units_to_utf8([u & 0xFFFF for u in units])))
compare("fromCharCode", questions, wants)

# --- the String methods over UTF-16 units -----------------------------------------------------------

ALPHABET = ["a", "b", "X", "\u00e9", "\u20ac", "\u0800", "\U0001F600", "\U00010428"]


def units_of(text):
    raw = text.encode("utf-16-le")
    return list(struct.unpack("<%dH" % (len(raw) // 2), raw))


def arg(v):
    return ("s" + hexs(v.encode())) if isinstance(v, str) else str(v)


def find(units, needle, start):
    for i in range(start, len(units) - len(needle) + 1):
        if units[i:i + len(needle)] == needle:
            return i
    return -1


questions, wants = [], []
for _ in range(3000):
    text = "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 8)))
    u = units_of(text)
    n = len(u)
    method = rng.choice(["charAt", "charCodeAt", "slice", "substring", "indexOf", "lastIndexOf"])
    a, b = rng.randint(-4, n + 3), rng.randint(-4, n + 3)
    if method in ("charAt", "charCodeAt"):
        args = [a]
        inside = 0 <= a < n
        want = ("s" + hexs(units_to_utf8([u[a]]))) if method == "charAt" and inside else \
            ("s" if method == "charAt" else str(u[a] if inside else 0))
    elif method == "slice":
        args = [a, b]
        rel = lambda v: max(n + v, 0) if v < 0 else min(v, n)
        s, e = rel(a), rel(b)
        want = "s" + hexs(units_to_utf8(u[s:e] if e > s else []))
    elif method == "substring":
        args = [a, b]
        s, e = min(max(a, 0), n), min(max(b, 0), n)
        s, e = min(s, e), max(s, e)
        want = "s" + hexs(units_to_utf8(u[s:e]))
    else:
        if text and rng.randrange(3):
            i = rng.randrange(len(text))
            needle = text[i:i + rng.randint(0, 3)]
        else:
            needle = rng.choice(["", "a", "zz", "\U0001F600"])
        t = units_of(needle)
        args = [needle, a]
        if method == "indexOf":
            start = min(max(a, 0), n)
            want = str(min(start, n) if not t else find(u, t, start))
        else:
            i = min(a, n - len(t))
            want = "-1"
            while i >= 0:
                if u[i:i + len(t)] == t:
                    want = str(i)
                    break
                i -= 1
    questions.append(f"string {hexs(text.encode())} {method} " + " ".join(arg(x) for x in args))
    wants.append(want)
compare("string method", questions, wants)

# --- JSON.parse and JSON.stringify ------------------------------------------------------------------


def random_tree(depth):
    kind = rng.randrange(8 if depth < 5 else 5)
    if kind == 0:
        return rng.randint(-10**9, 10**9)
    if kind == 1:
        return rng.randint(-10**6, 10**6) / 8
    if kind == 2:
        return "".join(rng.choice(ALPHABET + ['"', "\\", "\n", "/", "\t", " "]) for _ in range(rng.randint(0, 6)))
    if kind == 3:
        return rng.choice([True, False])
    if kind == 4:
        return None
    if kind == 5:
        return [random_tree(depth + 1) for _ in range(rng.randint(0, 4))]
    keys = {"k" + "".join(rng.choice("abcdef") for _ in range(3)) for _ in range(rng.randint(0, 4))}
    return {k: random_tree(depth + 1) for k in keys}


def dump(v):
    if isinstance(v, bool):
        return "1" if v else "0"
    if v is None:
        return "u"
    if isinstance(v, (int, float)):
        return g17(float(v))
    if isinstance(v, str):
        return "s" + hexs(v.encode())
    if isinstance(v, list):
        return "[" + "".join(dump(e) + "/6," for e in v) + "]"
    return "{" + "".join(sorted(hexs(k.encode()) + "=" + dump(e) + "/7," for k, e in v.items())) + "}"


def as_script(v):
    """The value a parse then a stringify gives back: booleans are numbers, null is undefined."""
    if isinstance(v, bool):
        return 1.0 if v else 0.0
    if isinstance(v, list):
        return [as_script(e) for e in v]
    if isinstance(v, dict):
        return {k: as_script(e) for k, e in v.items()}
    return v


trees = [random_tree(0) for _ in range(400)]
deep = 0
for _ in range(63):   # 64 levels as the tokener counts them: the innermost value is one too
    deep = [deep]
trees.append(deep)
texts = [json.dumps(t, ensure_ascii=rng.choice([True, False])) for t in trees]
compare("JSON.parse", ["jsonparse " + hexs(t.encode()) for t in texts], [dump(t) for t in trees])
for t, got in zip(trees, ask(["jsonstringify " + hexs(x.encode()) for x in texts])):
    try:
        back = json.loads(bytes.fromhex(got[1:]).decode())
    except ValueError as e:
        failures.append(f"JSON.stringify of {t!r}: {got!r} does not read back ({e})")
        continue
    if back != as_script(t):
        failures.append(f"JSON.stringify of {t!r}: read back {back!r}")

for f in failures[:40]:
    print(f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)

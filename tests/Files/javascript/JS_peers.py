"""Compares the runtime's number texts and white-space test with models over Python's own."""
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata

DRIVER = sys.argv[1]
failures = []


def run(op, lines=None):
    args = [DRIVER, op]
    path = None
    if lines is not None:
        with tempfile.NamedTemporaryFile("w", dir=os.environ.get("TEST_TMPDIR"), delete=False) as f:
            f.write("".join(line + "\n" for line in lines))
            path = f.name
        args.append(path)
    try:
        return subprocess.run(args, check=True, capture_output=True).stdout.decode()
    finally:
        if path:
            os.unlink(path)


def bits(d):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", d))[0]


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r} want {want!r}")


# --- number to text -------------------------------------------------------------------------------
def shortest(d):
    """Digits and point position from repr, which gives the shortest round-trip digits."""
    m = re.fullmatch(r"(\d+)(?:\.(\d*))?(?:e([+-]\d+))?", repr(abs(d)))
    whole, frac, exp = m.group(1), m.group(2) or "", int(m.group(3) or 0)
    digits = (whole + frac).lstrip("0")
    lead = len(whole + frac) - len((whole + frac).lstrip("0"))
    position = len(whole) + exp - lead
    digits = digits.rstrip("0")
    return digits, position


def layout(d):
    if math.isnan(d):
        return "NaN"
    if math.isinf(d):
        return "Infinity" if d > 0 else "-Infinity"
    if d == 0:
        return "-0" if math.copysign(1, d) < 0 else "0"
    digits, p = shortest(d)
    n = len(digits)
    sign = "-" if d < 0 else ""
    if p <= -6 or p > n + 20:
        e = p - 1
        mant = digits[0] + ("." + digits[1:] if n > 1 else "")
        return f"{sign}{mant}e{'-' if e < 0 else '+'}{abs(e)}"
    if p <= 0:
        return sign + "0." + "0" * -p + digits
    if p >= n:
        return sign + digits + "0" * (p - n)
    return sign + digits[:p] + "." + digits[p:]


rng = random.Random(2024)
values = [123.0, 0.1, -2.5, 1e21, 1.5e21, 1e22, 0.000001, 1.5e-7, 5e-324, 1.7976931348623157e308,
          1.2345678901234568e20, 2.2250738585072014e-308, 2.225073858507201e-308, 9007199254740993.0,
          1e23, 5e-7, 1e-6, 123456789012345680000.0, 0.3, 2 / 3, 1e15, 1e16, 4.35, 0.1 + 0.2]
for _ in range(100000):
    kind = rng.random()
    if kind < 0.6:   # every bit pattern: all exponents, subnormals
        d = struct.unpack("<d", rng.randbytes(8))[0]
    elif kind < 0.8:   # subnormals
        d = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(52)))[0]
    else:   # short decimals, where ties and near-ties live
        d = float(f"{rng.randint(1, 99999)}e{rng.randint(-330, 310)}")
    if math.isfinite(d) and d != 0:
        values.append(d)

got = run("digits", [bits(d) for d in values]).splitlines()
for d, line in zip(values, got):
    want = shortest(d)
    check(f"digits of {d!r}", line, f"{want[0]} {want[1]}")
check("digits line count", len(got), len(values))
got = run("format", [bits(d) for d in values[:20000] + [-v for v in values[:50]]]).splitlines()
for d, line in zip(values[:20000] + [-v for v in values[:50]], got):
    check(f"format of {d!r}", line, layout(d))

# --- text to number -------------------------------------------------------------------------------
SPACE_TABLE = run("space")


def is_space(c):
    cp = ord(c)
    if cp <= 0xA0:
        return cp in (0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xA0)
    if cp == 0x2028:
        return True
    return unicodedata.category(c) in ("Mc", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co")


DECIMAL = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")
HEXDIGITS = "0123456789abcdefABCDEF"


def to_number(text):
    i, n = 0, len(text)
    while i < n and is_space(text[i]):
        i += 1
    if i == n:
        return 0.0
    value = math.nan
    if text.startswith(("0x", "0X"), i):
        i += 2
        if i == n or text[i] not in HEXDIGITS:
            return math.nan
        acc = 0
        while i < n and text[i] in HEXDIGITS:
            acc = (acc * 16 + int(text[i], 16)) & 0xFFFFFFFF
            i += 1
        value = float(acc - (1 << 32) if acc >= 1 << 31 else acc)
    elif text.startswith("Infinity", i):
        value, i = math.inf, i + 8
    elif text.startswith("+Infinity", i):
        value, i = math.inf, i + 9
    elif text.startswith("-Infinity", i):
        value, i = -math.inf, i + 9
    else:
        m = DECIMAL.match(text, i)
        if m:   # Python's float only on the matched literal
            value, i = float(m.group(0)), m.end()
    while i < n and is_space(text[i]):
        i += 1
    return value if i == n else math.nan


texts = ["", "   ", " 12 ", "1 2", "0x1A", "0x", "0xg", "0xFFFFFFFF", "0x80000000", "0x100000000", "Infinity",
         "+Infinity", "-Infinity", "infinity", "Infinityx", ".5", "-", ".", "+.", "5.", "1e", "1e+", "1.e5",
         "-0", "00012", "1e400", "-1e-400", "\u3000 12 \u2029", "\u00851", "\ufeff7", "12\u0301", "0X1f",
         "+0x10", "-Infinity ", "1_000", "\u00a0-3.5e2\u00a0", "\u20281\u2028", "\ud800" if False else "7"]
alphabet = ["0", "1", "5", "9", "x", "X", "a", "F", "g", ".", "+", "-", "e", "E", " ", "\t", "\u00a0", "\u3000",
            "\u2029", "\u0085", "\ufeff", "\u0903", "Infinity", "\U000f0000", "\u00e9", "\n"]
for _ in range(10000):
    texts.append("".join(rng.choice(alphabet) for _ in range(rng.randint(0, 8))))
got = run("tonumber", [t.encode("utf-8", "surrogatepass").hex() for t in texts]).splitlines()
for t, line in zip(texts, got):
    want = to_number(t)
    check(f"number of {t!r}", line, "7ff8000000000000" if math.isnan(want) else bits(want))
check("number line count", len(got), len(texts))

# --- white space over every code point --------------------------------------------------------------
for cp in range(0x110000):
    c = chr(cp)
    if cp > 0xA0 and cp != 0x2028 and unicodedata.category(c) == "Cn":
        continue   # not assigned in this Python's Unicode: a newer table may assign it
    want = "1" if is_space(c) else "0"
    if SPACE_TABLE[cp] != want:
        failures.append(f"white space U+{cp:04X}: got {SPACE_TABLE[cp]} want {want}")
        if len(failures) > 50:
            break

# --- UTF-16 ---------------------------------------------------------------------------------------
pieces = ["a", "\u00e9", "\u0416", "\u07ff", "\u0800", "\uffff", "\U0001f600", "\U0010ffff", "\u007f", "z"]
texts16 = ["", "a\u00e9\U0001f600"] + ["".join(rng.choice(pieces) for _ in range(rng.randint(1, 12))) for _ in range(500)]
got = run("utf16", [t.encode("utf-8").hex() for t in texts16]).splitlines()
for t, line in zip(texts16, got):
    check(f"utf16 of {t!r}", line, t.encode("utf-16-le").hex())
check("utf16 line count", len(got), len(texts16))


def from_units(units):
    """The text of a unit range: pairs join, a lone low surrogate and a high one ending the range
    stay, a high surrogate followed by anything else is dropped."""
    kept, i = [], 0
    while i < len(units):
        u = units[i]
        if 0xD800 <= u <= 0xDBFF and i + 1 < len(units):
            if 0xDC00 <= units[i + 1] <= 0xDFFF:
                kept += [u, units[i + 1]]
                i += 2
                continue
            i += 1
            continue
        kept.append(u)
        i += 1
    raw = b"".join(struct.pack("<H", u) for u in kept)
    return raw.decode("utf-16-le", "surrogatepass").encode("utf-8", "surrogatepass")


unit_lists = [[0x61, 0xE9, 0xD83D, 0xDE00], [0xD800], [0xDC00, 0x41], [0xD800, 0x41], [0xD800, 0xD800, 0xDC00],
              [0x7F, 0x7FF, 0xFFFF]]
choices = [0x41, 0xE9, 0x416, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF, 0x7FF, 0x800]
unit_lists += [[rng.choice(choices) for _ in range(rng.randint(1, 10))] for _ in range(500)]
got = run("utf16back", ["".join(struct.pack("<H", u).hex() for u in us) for us in unit_lists]).splitlines()
for us, line in zip(unit_lists, got):
    check(f"text of units {[hex(u) for u in us]}", line, from_units(us).hex())
check("utf16back line count", len(got), len(unit_lists))

# --- sorting: the comparisons of the recursive middle-pivot quicksort, in order ---------------------
def model_sort(values):
    calls = []

    def sort(first, last):
        if first >= last:
            return
        mid = (first + last) // 2
        values[first], values[mid] = values[mid], values[first]
        j = first
        for i in range(first + 1, last + 1):
            calls.append(f"{values[i]} {values[first]}")
            if values[i] < values[first]:
                j += 1
                values[j], values[i] = values[i], values[j]
        values[first], values[j] = values[j], values[first]
        sort(first, j - 1)
        sort(j + 1, last)

    sys.setrecursionlimit(10000)
    sort(0, len(values) - 1)
    return calls + ["sorted " + " ".join(map(str, values))]


for n in (1000, 37, 2):
    data = [rng.randint(0, n // 3) for _ in range(n)]   # with repeats
    got = run("sort", [" ".join(map(str, data))]).splitlines()
    want = model_sort(list(data))
    check(f"sort of {n} values: comparison count", len(got), len(want))
    if got != want:
        first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), None)
        failures.append(f"sort of {n} values differs at line {first}")

# Array.prototype.sort with a script comparator that prints each pair: the same comparisons, in the
# same order, and the same result as the model, for 500 random arrays.
arrays = [[rng.randint(-50, 50) for _ in range(rng.randint(0, 60))] for _ in range(500)]
got = run("arraysort", [" ".join(map(str, a)) for a in arrays]).splitlines()
want = []
for a in arrays:
    want += model_sort(list(a)) if a else ["sorted "]
want = [w.rstrip() for w in want]
got = [g.rstrip() for g in got]
check("array sort: line count", len(got), len(want))
if got != want:
    first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), None)
    failures.append(f"array sort differs at line {first}: {got[first] if first is not None else ''} / "
                    f"{want[first] if first is not None else ''}")

for f in failures[:40]:
    print(f)
print(f"{len(values)} doubles, {len(texts)} texts, {len(failures)} failures")
sys.exit(1 if failures else 0)

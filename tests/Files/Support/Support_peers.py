"""Compares the runner's digests, Base64, inflation and string built-ins with Python's own."""
import base64
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import zlib

DRIVER = sys.argv[1]
failures = []


# Every question goes to one driver process: the data go to files of their own, the questions in one
# batch, and each answer comes back as "<status> <size>" and its bytes.
questions = []


def ask(what, want, op, data, *args):
    """Compares the driver's answer with want (text when want is a str, bytes otherwise)."""
    questions.append((what, want, op, data, args))


def run_all():
    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as folder:
        lines = []
        for i, (_, _, op, data, args) in enumerate(questions):
            path = os.path.join(folder, str(i))
            with open(path, "wb") as f:
                f.write(data)
            lines.append("\t".join([op, path, *map(str, args)]))
        out = subprocess.run([DRIVER], input=("\n".join(lines) + "\n").encode(), check=True,
                             capture_output=True).stdout
    at = 0
    for what, want, op, _, _ in questions:
        end = out.index(b"\n", at)
        status, size = map(int, out[at:end].split())
        got = out[end + 1:end + 1 + size]
        at = end + 1 + size
        if status != 0:
            failures.append(f"{what}: the driver answered status {status}")
            continue
        check(what, got.decode() if isinstance(want, str) else got, want)
    if at != len(out):
        failures.append(f"the driver answered {len(out) - at} bytes more than asked")


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got[:80]!r} want {want[:80]!r}")


rng = random.Random(1234)
for n in (0, 1, 55, 56, 63, 64, 65, 1 << 20):
    data = rng.randbytes(n)
    ask(f"crc {n}", f"{zlib.crc32(data) ^ 0xFFFFFFFF:08x}", "crc", data)
    ask(f"md5 {n}", hashlib.md5(data).hexdigest(), "md5", data)
    ask(f"sha1 {n}", hashlib.sha1(data).hexdigest(), "sha1", data)
    encoded = base64.b64encode(data)
    ask(f"base64 {n}", encoded, "b64enc", data)
    ask(f"unbase64 {n}", data, "b64dec", encoded)

plain = b"".join(b"line %d of a compressible text\n" % (i % 1000) for i in range(40000))
plain += rng.randbytes(50000)
for level in (1, 9):
    ask(f"inflate level {level}", plain, "inflate", zlib.compress(plain, level))

# Characters whose case mapping is one character each way, from scripts the C library and Python
# map alike; titlecase and context rules stay out (each character is mapped on its own).
ranges = [(0x20, 0x7F), (0xC0, 0x250), (0x370, 0x400), (0x400, 0x530), (0x531, 0x587)]
chars = []
for lo, hi in ranges:
    for cp in range(lo, hi):
        c = chr(cp)
        if not c.isprintable() or len(c.upper()) != 1 or len(c.lower()) != 1:
            continue
        if c.upper() != c and not c.islower():
            continue
        if c.lower() != c and not c.isupper():
            continue
        chars.append(c)
text = "".join(chars)
print(f"{len(text)} characters of case-mapped text")
raw = text.encode()
ask("string_length", str(len(text)), "string_length", raw)
ask("string_upper", "".join(c.upper() for c in text), "string_upper", raw)
ask("string_lower", "".join(c.lower() for c in text), "string_lower", raw)
for start, count in ((0, 5), (1, 1), (100, 300), (len(text) - 3, 10), (len(text), 2)):
    ask(f"string_copy {start} {count}", text[start:start + count], "string_copy", raw, start + 1, count)
for index in (1, 2, 500, len(text)):
    ask(f"string_char_at {index}", text[index - 1], "string_char_at", raw, index)

run_all()
for f in failures:
    print(f)
print(f"{len(failures)} mismatches")
sys.exit(1 if failures else 0)

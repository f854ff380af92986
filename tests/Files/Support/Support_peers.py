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


def run(op, data, *args):
    with tempfile.NamedTemporaryFile(dir=os.environ.get("TEST_TMPDIR"), delete=False) as f:
        f.write(data)
        path = f.name
    try:
        return subprocess.run([DRIVER, op, path, *map(str, args)], check=True, capture_output=True).stdout
    finally:
        os.unlink(path)


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got[:80]!r} want {want[:80]!r}")


rng = random.Random(1234)
for n in (0, 1, 55, 56, 63, 64, 65, 1 << 20):
    data = rng.randbytes(n)
    check(f"crc {n}", run("crc", data).decode(), f"{zlib.crc32(data) ^ 0xFFFFFFFF:08x}")
    check(f"md5 {n}", run("md5", data).decode(), hashlib.md5(data).hexdigest())
    check(f"sha1 {n}", run("sha1", data).decode(), hashlib.sha1(data).hexdigest())
    encoded = base64.b64encode(data)
    check(f"base64 {n}", run("b64enc", data), encoded)
    check(f"unbase64 {n}", run("b64dec", encoded), data)

plain = b"".join(b"line %d of a compressible text\n" % (i % 1000) for i in range(40000))
plain += rng.randbytes(50000)
for level in (1, 9):
    check(f"inflate level {level}", run("inflate", zlib.compress(plain, level)), plain)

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
check("string_length", run("string_length", raw).decode(), str(len(text)))
check("string_upper", run("string_upper", raw).decode(), "".join(c.upper() for c in text))
check("string_lower", run("string_lower", raw).decode(), "".join(c.lower() for c in text))
for start, count in ((0, 5), (1, 1), (100, 300), (len(text) - 3, 10), (len(text), 2)):
    check(f"string_copy {start} {count}", run("string_copy", raw, start + 1, count).decode(),
          text[start:start + count])
for index in (1, 2, 500, len(text)):
    check(f"string_char_at {index}", run("string_char_at", raw, index).decode(), text[index - 1])

for f in failures:
    print(f)
print(f"{len(failures)} mismatches")
sys.exit(1 if failures else 0)

"""Reads the particle export with Python's struct module: for each combination of fields, the bytes
of three particles give back the flags, positions, velocities, colours and categories set."""
import struct
import subprocess
import sys

DRIVER = sys.argv[1]
PARTICLES = [
    # flags, x, y, vx, vy, r, g, b, a, category
    (1, 0.5, -20.0, 3.0, -1.0, 0x56, 0x34, 0x12, 127, 100),
    (2, 10.5, 40.25, -6.0, 2.5, 0xFF, 0x00, 0x80, 255, -7),
    (4, -30.0, 0.0, 0.0, 9.75, 0x00, 0xFF, 0x7F, 0, 0),
]
COMBINATIONS = [1, 2, 4, 8, 16, 6, 31]

lines = ["p " + " ".join(str(v) for v in p) for p in PARTICLES] + [f"w {c}" for c in COMBINATIONS]
out = subprocess.run([DRIVER], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
answers = out.stdout.split()
failures = []
if len(answers) != len(COMBINATIONS):
    failures.append(f"{len(answers)} answers for {len(COMBINATIONS)} combinations")
for what, hexed in zip(COMBINATIONS, answers):
    data = bytes.fromhex(hexed)
    at = 0

    def take(fmt):
        global at
        values = struct.unpack_from(fmt, data, at)
        at += struct.calcsize(fmt)
        return values

    for p in PARTICLES:
        flags, x, y, vx, vy, r, g, b, a, category = p
        if what & 1 and take("<I") != (flags,):
            failures.append(f"{what}: flags of {p}")
        if what & 2:
            got = take("<ff")
            if any(abs(u - v) > 1e-3 for u, v in zip(got, (x, y))):
                failures.append(f"{what}: position {got} of {p}")
        if what & 4:
            got = take("<ff")
            if any(abs(u - v) > 1e-3 for u, v in zip(got, (vx, vy))):
                failures.append(f"{what}: velocity {got} of {p}")
        if what & 8 and take("<I") != (a << 24 | r << 16 | g << 8 | b,):
            failures.append(f"{what}: colour of {p}")
        if what & 16 and take("<i") != (category,):
            failures.append(f"{what}: category of {p}")
    if at != len(data):
        failures.append(f"{what}: {len(data)} bytes written, {at} read")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)

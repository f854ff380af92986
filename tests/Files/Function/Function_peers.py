"""Checks the single-precision math built-ins over a grid of inputs against a model written with
Python's math and struct modules (each named step rounded to a float)."""
import math
import struct
import subprocess
import sys

DRIVER = sys.argv[1]
failures = []

PI = struct.unpack("<f", struct.pack("<f", math.pi))[0]   # the single-precision pi, as a double
ZERO = struct.unpack("<f", struct.pack("<f", 0.00001))[0]
SNAP = struct.unpack("<f", struct.pack("<f", 0.0001))[0]


def f32(x):
    if math.isinf(x) or math.isnan(x):
        return x
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trig_result(r):
    return 0.0 if abs(r) < ZERO else r


def run(calls):
    text = "\n".join(" ".join([name] + [repr(float(a)) for a in args]) for name, args in calls) + "\n"
    out = subprocess.run([DRIVER], input=text.encode(), capture_output=True, check=True)
    return out.stdout.decode().split("\n")[:-1]


def point_direction(x1, y1, x2, y2):
    dx, dy = f32(f32(x2) - f32(x1)), f32(f32(y2) - f32(y1))
    if dx == 0:
        return 270.0 if dy > 0 else 90.0 if dy < 0 else 0.0
    d = f32(f32(math.atan2(dy, dx)) * 180 / PI)
    return -d if d <= 0 else f32(360 - d)


def snap(r):
    whole = float(math.trunc(r))
    return whole if abs(r - whole) < SNAP else r


def lengthdir_x(length, direction):
    rad = f32(f32(direction) * PI / 180)
    return snap(f32(f32(math.cos(rad)) * f32(length)))


def lengthdir_y(length, direction):
    rad = f32(f32(direction) * PI / 180)
    return snap(f32(-(f32(math.sin(rad)) * f32(length))))


def angle_difference(a, b):
    d = f32(f32(a) - f32(b))
    m = f32(math.fmod(d, 360))
    m = f32(m + 540)
    m = f32(math.fmod(m, 360))
    return m - 180


def trig(fn, degrees):
    def model(x):
        x = f32(x)
        if degrees:
            x = f32(x * PI / 180)
        return trig_result(f32(fn(x)))
    return model


def point_distance(x1, y1, x2, y2):
    dx, dy = f32(f32(x2) - f32(x1)), f32(f32(y2) - f32(y1))
    return f32(math.sqrt(f32(dx * dx + dy * dy)))


MODELS = {
    "point_direction": point_direction,
    "point_distance": point_distance,
    "lengthdir_x": lengthdir_x,
    "lengthdir_y": lengthdir_y,
    "angle_difference": angle_difference,
    "sin": trig(math.sin, False),
    "cos": trig(math.cos, False),
    "tan": trig(math.tan, False),
    "dsin": trig(math.sin, True),
    "dcos": trig(math.cos, True),
    "dtan": trig(math.tan, True),
    "arctan": lambda x: trig_result(f32(math.atan(f32(x)))),
    "darctan": lambda x: trig_result(f32(f32(math.atan(f32(x))) * 180 / PI)),
    "darctan2": lambda y, x: trig_result(f32(f32(math.atan2(f32(y), f32(x))) * 180 / PI)),
    "darcsin": lambda x: trig_result(f32(f32(math.asin(f32(x))) * 180 / PI)),
    "arccos": lambda x: trig_result(f32(math.acos(f32(x)))),
}


def grid():
    calls = []
    coords = [-250.5, -10, -1, -0.25, 0, 0.1, 1, 3, 10, 33.3, 640]
    for x1 in (0, 17.5, -3):
        for y1 in (0, -8, 100.25):
            for x2 in coords:
                for y2 in coords:
                    calls.append(("point_direction", (x1, y1, x2, y2)))
                    calls.append(("point_distance", (x1, y1, x2, y2)))
    angles = [a * 7.5 for a in range(-100, 101)] + [0.1, 89.99, 90, 180, 270, 359.9999, 720.5, -0.0001]
    for length in (0, 1, 2.5, 10, 64, 1000, -7):
        for a in angles:
            calls.append(("lengthdir_x", (length, a)))
            calls.append(("lengthdir_y", (length, a)))
    for a in angles[::3]:
        for b in angles[::5]:
            calls.append(("angle_difference", (a, b)))
    for a in angles:
        for name in ("dsin", "dcos", "dtan"):
            calls.append((name, (a,)))
        rad = a * math.pi / 180
        for name in ("sin", "cos", "tan", "arctan"):
            calls.append((name, (rad,)))
    for i in range(-20, 21):
        v = i / 20
        calls += [("darcsin", (v,)), ("arccos", (v,)), ("darctan", (v * 5,)), ("darctan2", (v, 0.5)), ("darctan2", (1, v))]
    return calls


def main():
    calls = grid()
    out = run(calls)
    if len(out) != len(calls):
        print(f"driver answered {len(out)} lines for {len(calls)} calls")
        return 1
    for (name, args), got in zip(calls, out):
        want = MODELS[name](*args)
        if float(got) != want:
            failures.append(f"{name}{args}: got {got}, want {want!r}")
    for f in failures[:40]:
        print(f)
    print(f"{len(calls) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

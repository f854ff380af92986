"""Checks the single-precision math built-ins over a grid of inputs against a model written with
Python's math and struct modules (each named step rounded to a float), and the date built-ins
against Python's calendar, datetime and time modules under UTC and a POSIX zone rule."""
import calendar
import datetime
import math
import os
import struct
import subprocess
import sys
import time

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


def run(calls, env=None):
    text = "\n".join(" ".join([name] + [repr(float(a)) for a in args]) for name, args in calls) + "\n"
    out = subprocess.run([DRIVER], input=text.encode(), capture_output=True, check=True, env=env)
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


def value_of(t):
    return (t + 0.5) / 86400 + 25569


def seconds_into_year(tm):
    start = calendar.timegm((tm.tm_year, 1, 1, 0, 0, 0))
    return calendar.timegm(tm) - start


def date_model(t, zone_is_utc):
    """The getters of the date of Unix time t, as (built-in, expected) pairs."""
    tm = time.gmtime(t) if zone_is_utc else time.localtime(t)
    into = seconds_into_year(tm)
    yday = into // 86400 + 1
    value = value_of(t)
    leap = calendar.isleap(tm.tm_year)
    return [
        ("date_get_year", value, tm.tm_year), ("date_get_month", value, tm.tm_mon), ("date_get_day", value, tm.tm_mday),
        ("date_get_hour", value, tm.tm_hour), ("date_get_minute", value, tm.tm_min),
        ("date_get_second", value, tm.tm_sec), ("date_get_weekday", value, (tm.tm_wday + 1) % 7),
        ("date_get_week", value, yday // 7), ("date_get_day_of_year", value, yday),
        ("date_get_hour_of_year", value, into // 3600), ("date_get_minute_of_year", value, into // 60),
        ("date_get_second_of_year", value, into), ("date_days_in_month", value, calendar.monthrange(tm.tm_year, tm.tm_mon)[1]),
        ("date_days_in_year", value, 366 if leap else 365), ("date_leap_year", value, 1 if leap else 0),
    ]


def inc_month(t, amount):
    tm = time.gmtime(t)
    months = tm.tm_mon - 1 + amount
    y, m = tm.tm_year + months // 12, months % 12 + 1
    t = calendar.timegm((y, m, 1, tm.tm_hour, tm.tm_min, tm.tm_sec)) + (tm.tm_mday - 1) * 86400
    return t if t >= 0 else -1   # a result before 1970 is the library's -1


def check(calls, wants, env, label):
    out = run(calls, env)
    if len(out) != len(calls):
        failures.append(f"{label}: driver answered {len(out)} lines for {len(calls)} calls")
        return 0
    for (name, args), want, got in zip(calls, wants, out):
        if want is None:
            continue
        ok = got == want if isinstance(want, str) else float(got) == want
        if not ok:
            failures.append(f"{label} {name}{args}: got {got}, want {want!r}")
    return len(calls)


def dates(zone, utc):
    env = dict(os.environ, TZ=zone, LC_ALL="C")
    os.environ["TZ"] = zone
    time.tzset()
    calls, wants = [("date_set_timezone", (1 if utc else 0,))], [0]
    stamps = [0, 86400, 951825600, 946684799, 1078099199, 1234567890, 1700000000, 2147483647, 4102444800,
              978220800, 1009843199, 1230768000, 1593561600]
    for t in stamps:
        for name, value, want in date_model(t, utc):
            calls.append((name, (value,)))
            wants.append(want)
        tm = time.gmtime(t) if utc else time.localtime(t)
        fields = (tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec)
        calls.append(("date_create_datetime", fields))
        wants.append(value_of(calendar.timegm(tm) if utc else int(time.mktime(tm))))
        midnight = fields[:3] + (0, 0, 0)
        midnight_t = calendar.timegm(midnight) if utc else int(time.mktime(midnight + (0, 0, -1)))
        if midnight_t >= 0:   # creating a date before 1970 stops the run
            calls.append(("date_create_date", fields[:3]))
            wants.append(value_of(midnight_t))
        for amount in (1, -1, 13, -25):
            calls.append(("date_inc_month", (value_of(t), amount)))
            wants.append(value_of(inc_month(t, amount)))
        calls.append(("date_inc_day", (value_of(t), 40)))
        wants.append(value_of(t + 40 * 86400))
        calls.append(("date_datetime_string", (value_of(t),)))
        wants.append("s:" + time.strftime("%c", tm))
        calls.append(("date_date_string", (value_of(t),)))
        wants.append("s:" + time.strftime("%x", tm))
        calls.append(("date_time_string", (value_of(t),)))
        wants.append("s:" + time.strftime("%X", tm))
    # Before 1970 there are no calendar fields.
    for name, want in [("date_get_year", -1), ("date_get_week", -1), ("date_get_weekday", -1),
                       ("date_get_day_of_year", 0), ("date_get_second_of_year", 0), ("date_days_in_month", 0),
                       ("date_leap_year", 0), ("date_days_in_year", 365), ("date_is_today", 0),
                       ("date_datetime_string", "s:invalid time"), ("date_inc_month", -1)]:
        for value in (0, 25568.5):
            calls.append((name, (value, 1) if name == "date_inc_month" else (value,)))
            wants.append(want)
    for args, want in [((2001, 2, 29), 0), ((2000, 2, 29), 1), ((1969, 12, 31), 0), ((2024, 4, 31), 0), ((-4, 1, 1), 0)]:
        calls.append(("date_valid_date", args))
        wants.append(want)
    calls += [("date_valid_time", (24, 0, 0)), ("date_valid_datetime", (2000, 1, 1, 23, 59, 59)),
              ("date_compare_time", (25569.75, 25570.25)), ("date_day_span", (30000, 30001.5)),
              ("date_hour_span", (30000, 30001.5)), ("date_get_timezone", ())]
    wants += [0, 1, 1, 1.5, 36, 1 if utc else 0]
    return check(calls, wants, env, zone)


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
    total = len(calls)
    total += dates("UTC", True)
    total += dates("EST+5EDT,M3.2.0/2,M11.1.0/2", False)
    total += dates("EST+5EDT,M3.2.0/2,M11.1.0/2", True)
    for f in failures[:40]:
        print(f)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

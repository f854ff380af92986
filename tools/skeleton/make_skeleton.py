#!/usr/bin/env python3
"""Writes the skeleton test fixtures (an atlas text and a skeleton JSON) and the golden poses the
runtime's tests compare against. The poses are computed here, in double precision, from the rules of
README.md alone: this is a second implementation of the transform, timeline, mix, event and bounds
arithmetic, not a copy of the runner's.

    make_skeleton.py <output folder>
"""
import json
import math
import os
import sys

ATLAS = """zkatlas 1
page chain.png 64 32
region upper 0 0 0 32 8 0
region lower 0 32 0 16 8 0
"""

SKELETON = {
    "format": "zkskeleton", "version": 1,
    "bones": [
        {"name": "root", "x": 2, "y": 1},
        {"name": "upper", "parent": "root", "length": 10, "x": 1, "rotation": 30, "scaleX": 1.5},
        {"name": "lower", "parent": "upper", "length": 6, "x": 10, "y": 0.5, "rotation": -45, "scaleY": 0.75},
    ],
    "slots": [
        {"name": "upper", "bone": "upper", "attachment": "upper"},
        {"name": "lower", "bone": "lower", "attachment": "lower"},
        {"name": "hit", "bone": "upper", "attachment": "hitbox"},
    ],
    "skins": [{"name": "default", "attachments": {
        "upper": {"upper": {"x": 5, "width": 12, "height": 3}},
        "lower": {"lower": {"x": 3, "rotation": 10}},
        "hit": {"hitbox": {"type": "boundingbox", "vertices": [0, -2, 10, -2, 10, 2, 0, 2]}},
    }}],
    "events": [{"name": "step", "int": 1}, {"name": "land", "string": "soft"}],
    "animations": [
        {"name": "move",
         "bones": {
             "root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 4, "y": -2}]},
             "upper": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 170}, {"time": 1, "angle": -170}]},
             "lower": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.25, "x": 2, "y": 0.5, "curve": "stepped"},
                                 {"time": 1, "x": 1, "y": 1}],
                       "rotate": [{"time": 0.25, "angle": 20}, {"time": 0.75, "angle": -20}]}},
         "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "land"}]},
        {"name": "other",
         "bones": {"upper": {"rotate": [{"time": 0, "angle": -90}]},
                   "root": {"translate": [{"time": 0, "x": -3, "y": 3}]}}},
    ],
}

POSITION = (5.0, -3.0)


def wrap180(d):
    d = math.fmod(d + 180.0, 360.0)
    if d < 0:
        d += 360.0
    return d - 180.0


def sample(keys, t, angle, default):
    found = None
    for i, k in enumerate(keys):
        if k.get("time", 0) <= t:
            found = i
    if found is None:
        return None
    k0 = keys[found]
    a0 = k0.get("angle" if angle else "x", default)
    b0 = k0.get("y", default)
    if k0.get("curve") == "stepped" or found + 1 == len(keys):
        return a0, b0
    k1 = keys[found + 1]
    a1 = k1.get("angle" if angle else "x", default)
    b1 = k1.get("y", default)
    span = k1.get("time", 0) - k0.get("time", 0)
    p = (t - k0.get("time", 0)) / span if span > 0 else 1.0
    a = a0 + (wrap180(a1 - a0) if angle else a1 - a0) * p
    return a, b0 + (b1 - b0) * p


def duration(anim):
    times = [0.0]
    for timelines in anim.get("bones", {}).values():
        for keys in timelines.values():
            times += [k.get("time", 0) for k in keys]
    times += [e["time"] for e in anim.get("events", [])]
    return max(times)


def setup_pose():
    return [{"x": b.get("x", 0.0), "y": b.get("y", 0.0), "rotation": b.get("rotation", 0.0),
             "scaleX": b.get("scaleX", 1.0), "scaleY": b.get("scaleY", 1.0)} for b in SKELETON["bones"]]


def apply(anim, local, time, loop, alpha):
    d = duration(anim)
    t = math.fmod(time, d) if loop and d > 0 else time
    names = [b["name"] for b in SKELETON["bones"]]
    for bone_name, timelines in anim.get("bones", {}).items():
        i = names.index(bone_name)
        setup = SKELETON["bones"][i]
        bone = local[i]
        for kind, keys in timelines.items():
            v = sample(keys, t, kind == "rotate", 1.0 if kind == "scale" else 0.0)
            if v is None:
                continue
            if kind == "rotate":
                bone["rotation"] += wrap180(setup.get("rotation", 0.0) + v[0] - bone["rotation"]) * alpha
            elif kind == "translate":
                bone["x"] += (setup.get("x", 0.0) + v[0] - bone["x"]) * alpha
                bone["y"] += (setup.get("y", 0.0) + v[1] - bone["y"]) * alpha
            else:
                bone["scaleX"] += (setup.get("scaleX", 1.0) * v[0] - bone["scaleX"]) * alpha
                bone["scaleY"] += (setup.get("scaleY", 1.0) * v[1] - bone["scaleY"]) * alpha


def world(local, flip_x=False, flip_y=False):
    out = []
    fx = -1.0 if flip_x else 1.0
    fy = -1.0 if flip_y else 1.0
    for i, b in enumerate(SKELETON["bones"]):
        l = local[i]
        r = math.radians(l["rotation"])
        la, lb = math.cos(r) * l["scaleX"], -math.sin(r) * l["scaleY"]
        lc, ld = math.sin(r) * l["scaleX"], math.cos(r) * l["scaleY"]
        if "parent" not in b:
            out.append([fx * la, fx * lb, fy * lc, fy * ld, POSITION[0] + fx * l["x"], POSITION[1] + fy * l["y"]])
            continue
        p = out[[x["name"] for x in SKELETON["bones"]].index(b["parent"])]
        out.append([p[0] * la + p[1] * lc, p[0] * lb + p[1] * ld, p[2] * la + p[3] * lc, p[2] * lb + p[3] * ld,
                    p[0] * l["x"] + p[1] * l["y"] + p[4], p[2] * l["x"] + p[3] * l["y"] + p[5]])
    return out


def pose_at(name, t):
    local = setup_pose()
    apply(next(a for a in SKELETON["animations"] if a["name"] == name), local, t, False, 1.0)
    return local


def events_between(anim, last, now, loop):
    keys = anim.get("events", [])
    d = duration(anim)
    fired = []

    def rng(a, b):
        fired.extend(k["name"] for k in keys if (k["time"] >= 0 if a < 0 else k["time"] > a) and k["time"] <= b)

    if not loop or d <= 0:
        rng(last, min(now, d if d > 0 else now))
        return fired
    if last < 0:
        rng(-1, min(now, d))
        if now < d:
            return fired
        last = d
    pl, pn = math.floor(last / d), math.floor(now / d)
    a, b = last - pl * d, now - pn * d
    if pl == pn:
        rng(a, b)
    else:
        rng(a, d)
        rng(-1, b)
    return fired


def to_world(bone, x, y):
    return bone[0] * x + bone[1] * y + bone[4], bone[2] * x + bone[3] * y + bone[5]


def inside(poly, x, y):
    n = len(poly) // 2
    c = False
    j = n - 1
    for i in range(n):
        xi, yi, xj, yj = poly[2 * i], poly[2 * i + 1], poly[2 * j], poly[2 * j + 1]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def crosses(poly, x1, y1, x2, y2):
    def side(px, py, qx, qy, rx, ry):
        v = (qx - px) * (ry - py) - (qy - py) * (rx - px)
        return (v > 0) - (v < 0)
    n = len(poly) // 2
    for i in range(n):
        j = (i - 1) % n
        cx, cy, dx, dy = poly[2 * j], poly[2 * j + 1], poly[2 * i], poly[2 * i + 1]
        if side(x1, y1, x2, y2, cx, cy) != side(x1, y1, x2, y2, dx, dy) and \
                side(cx, cy, dx, dy, x1, y1) != side(cx, cy, dx, dy, x2, y2):
            return True
    return False


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "chain.atlas"), "w") as f:
        f.write(ATLAS)
    with open(os.path.join(out, "chain.json"), "w") as f:
        json.dump(SKELETON, f, indent=1)
        f.write("\n")

    golden = {"position": POSITION, "poses": []}
    for t in (0.0, 0.25, 0.5, 0.75, 1.0):
        golden["poses"].append({"time": t, "world": world(pose_at("move", t))})

    # "move" for 0.5 s, then "other" mixed in over 0.4 s: half-way after a further 0.2 s.
    local = setup_pose()
    apply(SKELETON["animations"][0], local, 0.7, True, 1.0)
    apply(SKELETON["animations"][1], local, 0.2, True, 0.5)
    golden["mix"] = {"from_time": 0.5, "mix": 0.4, "after": 0.2, "world": world(local)}

    # Steps of 0.35 s through the looping "move" (duration 1): the events each step fires.
    steps = []
    last = -1.0
    now = 0.0
    for _ in range(8):
        steps.append(events_between(SKELETON["animations"][0], last, now, True))
        last = now
        now = round(now + 0.35, 10)
    golden["events"] = {"step": 0.35, "fired": steps}

    # The hit box on "upper" posed at 0.25 s, flipped in x.
    w = world(pose_at("move", 0.25), flip_x=True)
    verts = SKELETON["skins"][0]["attachments"]["hit"]["hitbox"]["vertices"]
    poly = []
    for i in range(0, len(verts), 2):
        poly += list(to_world(w[1], verts[i], verts[i + 1]))
    xs, ys = poly[0::2], poly[1::2]
    centre = (sum(xs) / 4, sum(ys) / 4)
    points = [centre, (min(xs) - 1, centre[1]), (centre[0] + 0.9 * (poly[0] - centre[0]), centre[1] + 0.9 * (poly[1] - centre[1]))]
    segments = [(centre[0], centre[1], centre[0] + 100, centre[1]), (min(xs) - 5, min(ys) - 5, min(xs) - 1, min(ys) - 5),
                (centre[0] - 0.1, centre[1], centre[0] + 0.1, centre[1])]
    golden["bounds"] = {
        "time": 0.25, "flip_x": True, "polygon": poly, "box": [min(xs), min(ys), max(xs), max(ys)],
        "points": [[p[0], p[1], inside(poly, *p)] for p in points],
        "segments": [[*s, crosses(poly, *s)] for s in segments],
    }
    with open(os.path.join(out, "chain_golden.json"), "w") as f:
        json.dump(golden, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()

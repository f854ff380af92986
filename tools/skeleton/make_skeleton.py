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

# Two bounding polygons, the second on a turned child bone, for the collision tests of an instance's
# placed skeleton: turned by 30 degrees and mirrored in x, with the y-down switch on.
HIT = {
    "format": "zkskeleton", "version": 1,
    "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 12, "y": 2, "rotation": 20}],
    "slots": [{"name": "a", "bone": "root", "attachment": "square"}, {"name": "b", "bone": "arm", "attachment": "tri"}],
    "skins": [{"name": "default", "attachments": {
        "a": {"square": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
        "b": {"tri": {"type": "boundingbox", "vertices": [4, 0, 14, 0, 4, 10]}},
    }}],
}
HIT_PLACE = {"x": 100.0, "y": 100.0, "xscale": -1.0, "yscale": 1.0, "angle": 30.0}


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


def place(skel, x, y, xscale, yscale, angle, y_down=True):
    """World matrices of a skeleton placed as an instance places it: the root at (x, y) turned by the
    angle, its scales the instance's (absolute) times the setup's, a negative scale flipping that axis;
    the y-down switch flips y as well (the two cancel)."""
    bones = skel["bones"]
    out = []
    for i, b in enumerate(bones):
        rot, sx, sy = b.get("rotation", 0.0), b.get("scaleX", 1.0), b.get("scaleY", 1.0)
        lx, ly = b.get("x", 0.0), b.get("y", 0.0)
        if i == 0:
            flip_x, flip_y = xscale * sx < 0, (yscale * sy < 0) != y_down
            rot, sx, sy = angle, abs(xscale * sx), abs(yscale * sy)
        r = math.radians(rot)
        la, lb, lc, ld = math.cos(r) * sx, -math.sin(r) * sy, math.sin(r) * sx, math.cos(r) * sy
        if i == 0:
            fx, fy = (-1.0 if flip_x else 1.0), (-1.0 if flip_y else 1.0)
            out.append([fx * la, fx * lb, fy * lc, fy * ld, x + fx * lx, y + fy * ly])
            continue
        p = out[[o["name"] for o in bones].index(b["parent"])]
        out.append([p[0] * la + p[1] * lc, p[0] * lb + p[1] * ld, p[2] * la + p[3] * lc, p[2] * lb + p[3] * ld,
                    p[0] * lx + p[1] * ly + p[4], p[2] * lx + p[3] * ly + p[5]])
    return out


def polygons(skel, w):
    names = [b["name"] for b in skel["bones"]]
    polys = []
    for slot in skel["slots"]:
        att = skel["skins"][0]["attachments"][slot["name"]][slot["attachment"]]
        bone = w[names.index(slot["bone"])]
        v = att["vertices"]
        poly = []
        for i in range(0, len(v), 2):
            poly += list(to_world(bone, v[i], v[i + 1]))
        polys.append(poly)
    return polys


def near_edge(polys, x, y, eps=0.02):
    for poly in polys:
        n = len(poly) // 2
        for i in range(n):
            j = (i - 1) % n
            ax, ay, bx, by = poly[2 * j], poly[2 * j + 1], poly[2 * i], poly[2 * i + 1]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            if math.hypot(ax + t * dx - x, ay + t * dy - y) < eps:
                return True
    return False


def segment_clear(polys, s, eps=0.02):
    """Neither end of the segment nor any polygon corner lies (nearly) on the other: the answer does
    not hang on rounding."""
    if near_edge(polys, s[0], s[1], eps) or near_edge(polys, s[2], s[3], eps):
        return False
    seg = [s[0], s[1], s[2], s[3]]
    return not any(near_edge([seg], poly[k], poly[k + 1], eps) for poly in polys for k in range(0, len(poly), 2))


def hit_tables():
    w = place(HIT, **HIT_PLACE)
    polys = polygons(HIT, w)
    xs = [v for p in polys for v in p[0::2]]
    ys = [v for p in polys for v in p[1::2]]
    box = [min(xs), min(ys), max(xs), max(ys)]
    inside_any = lambda x, y: any(inside(p, x, y) for p in polys)
    crosses_any = lambda s: any(crosses(p, *s) for p in polys)
    seed = [12345]

    def rnd(lo, hi):  # a small fixed generator, so the tables never change between runs
        seed[0] = (seed[0] * 1103515245 + 12345) % 2147483648
        return lo + (hi - lo) * seed[0] / 2147483648

    lo_x, lo_y, hi_x, hi_y = box[0] - 4, box[1] - 4, box[2] + 4, box[3] + 4
    points = []
    y = lo_y + 0.37
    while y < hi_y:
        x = lo_x + 0.29
        while x < hi_x:
            if not near_edge(polys, x, y):
                points.append([x, y, inside_any(x, y)])
            x += 1.5
        y += 1.5
    lines = []
    while len(lines) < 60:
        s = (rnd(lo_x, hi_x), rnd(lo_y, hi_y), rnd(lo_x, hi_x), rnd(lo_y, hi_y))
        if segment_clear(polys, s):
            lines.append([*s, crosses_any(s)])
    def rect_row(x1, y1, x2, y2):
        # The diagonal, then the four sides: a rectangle holding the polygons wholly inside, its
        # diagonal passing them, meets nothing.
        sides = [(x1, y1, x2, y2), (x1, y1, x2, y1), (x2, y1, x2, y2), (x2, y2, x1, y2), (x1, y2, x1, y1)]
        if not all(segment_clear(polys, e) for e in sides):
            return None
        return [x1, y1, x2, y2, any(crosses_any(e) for e in sides)]

    # Rectangles enclosing both polygons, the first with its diagonal through them, the second
    # stretched until the diagonal passes beside them.
    rects = [rect_row(lo_x, lo_y, hi_x, hi_y)]
    for more in range(5, 400, 5):
        row = rect_row(lo_x, lo_y, hi_x + more, hi_y)
        if row is not None and not row[4]:
            rects.append(row)
            break
    while len(rects) < 40:
        x1, y1 = rnd(lo_x, hi_x), rnd(lo_y, hi_y)
        row = rect_row(x1, y1, x1 + rnd(1, 12), y1 + rnd(1, 12))
        if row is not None:
            rects.append(row)

    def ellipse_hit(l, t, r, b):
        # Integer points of the ellipse within the polygons' box (its corners truncated), by the
        # ellipse equation on whole radii; a zero radius admits only its centre line.
        cx, cy, rx, ry = (l + r) // 2, (t + b) // 2, (r - l) // 2, (b - t) // 2
        for j in range(max(t, math.trunc(box[1])), min(b, math.trunc(box[3])) + 1):
            for i in range(max(l, math.trunc(box[0])), min(r, math.trunc(box[2])) + 1):
                ex = (i - cx) / rx if rx else (0.0 if i == cx else 2.0)
                ey = (j - cy) / ry if ry else (0.0 if j == cy else 2.0)
                if ex * ex + ey * ey <= 1 and inside_any(i, j):
                    return True
        return False

    def ellipse_clear(l, t, r, b):
        return not any(near_edge(polys, i, j) for j in range(t, b + 1) for i in range(l, r + 1))

    ellipses = []
    while len(ellipses) < 40:
        l, t = int(rnd(lo_x, hi_x)), int(rnd(lo_y, hi_y))
        r, b = l + int(rnd(0, 9)), t + int(rnd(0, 9))
        if len(ellipses) % 5 == 0:
            r = l  # every fifth one zero wide
        if ellipse_clear(l, t, r, b):
            ellipses.append([l, t, r, b, ellipse_hit(l, t, r, b)])

    # A solid 10 x 10 sprite (no mask, origin at its corner) placed unturned at (sx, sy): its integer
    # points within the polygons' box.
    def sprite_hit(sx, sy):
        for j in range(max(sy, math.trunc(box[1])), min(sy + 9, math.trunc(box[3])) + 1):
            for i in range(max(sx, math.trunc(box[0])), min(sx + 9, math.trunc(box[2])) + 1):
                if inside_any(i, j):
                    return True
        return False

    sprites = []
    while len(sprites) < 30:
        sx, sy = int(rnd(lo_x - 8, hi_x)), int(rnd(lo_y - 8, hi_y))
        if not any(near_edge(polys, i, j) for j in range(sy, sy + 10) for i in range(sx, sx + 10)):
            sprites.append([sx, sy, sprite_hit(sx, sy)])

    # The same skeleton placed unturned elsewhere: a hit when an edge of one crosses an edge of the other.
    others = []
    while len(others) < 30:
        ox, oy = rnd(lo_x - 20, hi_x), rnd(lo_y, hi_y + 10)
        other = polygons(HIT, place(HIT, ox, oy, 1.0, 1.0, 0.0))
        edges = [(p[2 * ((i - 1) % (len(p) // 2))], p[2 * ((i - 1) % (len(p) // 2)) + 1], p[2 * i], p[2 * i + 1])
                 for p in other for i in range(len(p) // 2)]
        if all(segment_clear(polys, e) for e in edges):
            others.append([ox, oy, any(crosses_any(e) for e in edges)])

    return {
        "place": HIT_PLACE, "y_down": True, "polygons": polys, "box": box,
        "bounding_box": [math.trunc(v + 0.5) for v in box],
        "points": points, "lines": lines, "rects": rects, "ellipses": ellipses, "sprites": sprites,
        "skeletons": others,
    }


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

    with open(os.path.join(out, "hit.json"), "w") as f:
        json.dump(HIT, f, indent=1)
        f.write("\n")
    with open(os.path.join(out, "hit_golden.json"), "w") as f:
        json.dump(hit_tables(), f)
        f.write("\n")


if __name__ == "__main__":
    main()

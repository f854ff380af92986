"""A model of the particle update in single precision, written from the update's description: each
arithmetic operation is rounded to float32 through struct in the order the update performs it, on
top of a WELL512 generator seeded as the runner seeds it.

Writes Particle_golden.inc: a table of scenarios (the operations that set each one up, for the
test to replay through the engine) and the particle arrays after 1, 10 and 100 updates.

    python3 Particle_model.py > Particle_golden.inc
    python3 Particle_model.py --check Particle_golden.inc   (the tests run this)
"""
import math
import struct
import sys

_F = struct.Struct("<f")


def f32(x):
    return _F.unpack(_F.pack(x))[0]


DEG = f32(0.017453292)
RAD_TO_DEG = f32(180.0 / f32(3.14159265))


def to_i32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


class Well:
    """WELL512 with the runner's seeding: a linear congruential expansion of one 32-bit seed."""

    def __init__(self, seed):
        b = to_i32(seed)
        self.s = []
        for _ in range(16):
            b = (to_i32(b * 214013 + 2531011) >> 16) & 0x7FFFFFFF
            self.s.append(b)
        self.i = 0

    def next(self):
        M = 0xFFFFFFFF
        s, i = self.s, self.i
        a = s[i]
        c = s[(i + 13) & 15]
        b = (a ^ c ^ (a << 16) ^ (c << 15)) & M
        c = s[(i + 9) & 15]
        c = (c ^ (c >> 11)) & M
        a = s[i] = (b ^ c) & M
        d = (a ^ ((a << 5) & 0xDA442D24)) & M
        i = (i + 15) & 15
        self.i = i
        a = s[i]
        s[i] = (a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28)) & M
        return s[i]

    def real(self):
        return self.next() / 4294967296.0

    def int(self, n):
        w = self.next()
        n = abs(n)
        return 0 if n == 0 else w % n


# ---- colours (red in the low byte) ----

def merge(c1, c2, amount):
    keep = f32(1.0 - amount)
    out = 0
    for shift in (0, 8, 16):
        v = ((c1 >> shift) & 0xFF) * keep + ((c2 >> shift) & 0xFF) * amount
        out |= (int(round(v)) & 0xFF) << shift   # round() is to nearest, ties to even
    return out


def byte_of(v):
    b = math.floor(f32(f32(v * 255) + 0.5))
    return max(0, min(255, b))


def from_hsv(h8, s8, v8):
    s = f32(s8 / 255)
    v = f32(v8 / 255)
    if s == 0:
        r = g = b = v
    else:
        h = f32(f32(h8 * 360.0) / 255)
        if h >= 360:
            h = 0.0
        h = f32(h / 60)
        sector = int(h)
        f = f32(h - sector)
        p = f32(f32(1 - s) * v)
        q = f32(f32(1 - f32(f * s)) * v)
        t = f32(f32(1 - f32(f32(1 - f) * s)) * v)
        r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][min(sector, 5)]
    return byte_of(r) | byte_of(g) << 8 | byte_of(b) << 16


# ---- types ----

def new_type():
    return dict(sizeMin=1.0, sizeMax=1.0, sizeInc=0.0, lifeMin=100, lifeMax=100, deathType=0, deathNumber=0,
                stepType=0, stepNumber=0, speedMin=0.0, speedMax=0.0, speedInc=0.0, speedWiggle=0.0,
                dirMin=0.0, dirMax=0.0, dirInc=0.0, dirWiggle=0.0, gravity=0.0, gravityDir=270.0,
                angleMin=0.0, angleMax=0.0, angleInc=0.0, colourMode=0, colour=[0xFFFFFF] * 3 + [0] * 3,
                alpha=[1.0, 1.0, 1.0], randomImage=False)


class Model:
    def __init__(self, seed):
        self.rng = Well(seed)
        self.types = []
        self.particles = []
        self.emitters = []

    # Uniform, gaussian or inverse gaussian between min and max; min without a draw for an empty range.
    def in_range(self, lo, hi, dist):
        lo, hi = f32(lo), f32(hi)
        r = f32(hi - lo)
        if not r > 0:
            return lo
        if dist in (1, 2):
            while True:
                x = f32(f32(f32(self.rng.real()) - 0.5) * 6)
                p = f32(math.exp(f32(-f32(x * x) / 2)))
                if f32(self.rng.real()) < p:
                    break
            if dist == 1:
                return f32(lo + f32(f32(f32(x + 3) / 6) * r))
            if x < 0:
                x = f32(x + 6)
            return f32(lo + f32(f32(x / 6) * r))
        return f32(lo + f32(f32(self.rng.real()) * r))

    def start_colour(self, t):
        m = t["colourMode"]
        if m in (3, 4):
            c = [int(self.in_range(float(t["colour"][2 * i]), float(t["colour"][2 * i + 1]), 0)) & 0xFF
                 for i in range(3)]
            return c[0] | c[1] << 8 | c[2] << 16 if m == 3 else from_hsv(*c)
        if m == 5:
            return merge(t["colour"][0], t["colour"][1], f32(self.rng.real()))
        return t["colour"][0]

    def create(self, x, y, ti, n):
        if ti < 0 or ti >= len(self.types):
            return
        t = self.types[ti]
        for _ in range(n):
            p = dict(type=ti, x=f32(x), y=f32(y), age=0, alive=True)
            p["speed"] = self.in_range(t["speedMin"], t["speedMax"], 0)
            p["direction"] = self.in_range(t["dirMin"], t["dirMax"], 0)
            p["angle"] = self.in_range(t["angleMin"], t["angleMax"], 0)
            p["lifetime"] = int(self.in_range(t["lifeMin"], t["lifeMax"], 0))
            p["colour"] = self.start_colour(t)
            p["alpha"] = f32(t["alpha"][0])
            p["size"] = self.in_range(t["sizeMin"], t["sizeMax"], 0)
            p["startImage"] = self.rng.int(10000) if t["randomImage"] else 0
            p["phase"] = self.rng.int(100000)
            self.particles.append(p)

    def chance(self, n):
        return 1 if int(self.rng.real() * -n) == 0 else 0

    def burst(self, e, ti, n):
        if n < 0:
            if self.rng.int(-n) != 0:
                return
            n = 1
        if ti < 0 or ti >= len(self.types):
            return
        made = 0
        while made < n:
            u = self.in_range(0, 1, e["dist"])
            v = self.in_range(0, 1, e["dist"])
            if e["dist"] == 2 and e["shape"] != 3:
                if self.rng.real() < 0.5:
                    u = f32(self.rng.real())
                else:
                    v = f32(self.rng.real())
            du, dv = f32(u - 0.5), f32(v - 0.5)
            if e["shape"] == 1 and f32(f32(du * du) + f32(dv * dv)) > 0.25:
                continue
            if e["shape"] == 2 and f32(abs(du) + abs(dv)) > 0.5:
                continue
            if e["shape"] == 3:
                v = u
            x = f32(e["xmin"] + f32(f32(e["xmax"] - e["xmin"]) * u))
            y = f32(e["ymin"] + f32(f32(e["ymax"] - e["ymin"]) * v))
            self.create(x, y, ti, 1)
            made += 1

    @staticmethod
    def wiggle(n, period):
        v = f32(f32(float(n % period) * 4) / period)
        if v > 2:
            v = f32(4 - v)
        return f32(v - 1)

    @staticmethod
    def direction_of(vx, vy):
        if vx != 0:
            a = f32(f32(math.atan2(vy, vx)) * RAD_TO_DEG)
            d = -a if a <= 0 else f32(360 - a)
        elif vy > 0:
            d = 270.0
        elif vy < 0:
            d = 90.0
        else:
            d = 0.0
        return f32(d - f32(360 * math.floor(f32(d / 360))))

    def update(self):
        ps = self.particles
        # Ages, deaths and spawning; particles made here are visited in the same pass.
        i = 0
        while i < len(ps):
            p = ps[i]
            i += 1
            p["age"] += 1
            t = self.types[p["type"]]
            if p["age"] >= p["lifetime"]:
                p["alive"] = False
                n = t["deathNumber"]
                if n < 0:
                    n = self.chance(n)
                if n > 0:
                    self.create(p["x"], p["y"], t["deathType"], n)
                continue
            n = t["stepNumber"]
            if n < 0:
                n = self.chance(n)
            elif n > 0 and t["stepType"] == p["type"]:
                continue
            if n > 0:
                self.create(p["x"], p["y"], t["stepType"], n)
        self.particles = ps = [p for p in ps if p["alive"]]
        # Motion.
        for p in ps:
            t = self.types[p["type"]]
            p["speed"] = max(f32(p["speed"] + t["speedInc"]), 0.0)
            p["direction"] = f32(p["direction"] + t["dirInc"])
            p["angle"] = f32(p["angle"] + t["angleInc"])
            if t["gravity"] != 0:
                g, gd, d = t["gravity"], f32(t["gravityDir"] * DEG), f32(p["direction"] * DEG)
                vx = f32(f32(p["speed"] * f32(math.cos(d))) + f32(g * f32(math.cos(gd))))
                vy = f32(f32(-p["speed"] * f32(math.sin(d))) - f32(g * f32(math.sin(gd))))
                p["speed"] = f32(math.sqrt(f32(f32(vx * vx) + f32(vy * vy))))
                p["direction"] = self.direction_of(vx, vy)
            d = f32(p["direction"] + f32(t["dirWiggle"] * self.wiggle(p["age"] + 3 * p["phase"], 24)))
            sp = f32(p["speed"] + f32(t["speedWiggle"] * self.wiggle(p["age"] + 4 * p["phase"], 20)))
            r = f32(d * DEG)
            p["x"] = f32(p["x"] + f32(sp * f32(math.cos(r))))
            p["y"] = f32(p["y"] - f32(sp * f32(math.sin(r))))
        # Looks: size, colour and alpha over the life.
        for p in ps:
            t = self.types[p["type"]]
            p["size"] = max(f32(p["size"] + t["sizeInc"]), 0.0)
            age, life, c = p["age"], p["lifetime"], t["colour"]
            if t["colourMode"] == 1:
                p["colour"] = merge(c[0], c[1], min(f32(float(age) / life), 1.0))
            elif t["colourMode"] == 2:
                v = f32(f32(2.0 * age) / life)
                p["colour"] = merge(c[1], c[2], 1.0) if v > 2 else \
                    merge(c[1], c[2], f32(v - 1)) if v >= 1 else merge(c[0], c[1], v)
            a1, a2, a3 = t["alpha"]
            v = f32(f32(2.0 * age) / life)
            p["alpha"] = f32(f32(f32(1 - v) * a1) + f32(v * a2)) if v < 1 else \
                f32(f32(f32(2 - v) * a2) + f32(f32(v - 1) * a3))
        # Emitters stream last.
        for e in self.emitters:
            if e["number"] != 0:
                self.burst(e, e["type"], e["number"])

    # Replays one set-up operation (the same table the test replays through the engine).
    def apply(self, op):
        name, ints, fl = op[0], op[1], op[2]
        if name == "type":
            self.types.append(new_type())
            return
        if name in ("emitter",):
            self.emitters.append(dict(xmin=0.0, xmax=0.0, ymin=0.0, ymax=0.0, shape=0, dist=0, type=0, number=0))
            return
        if name == "region":
            e = self.emitters[ints[0]]
            e.update(xmin=f32(fl[0]), xmax=f32(fl[1]), ymin=f32(fl[2]), ymax=f32(fl[3]), shape=ints[1], dist=ints[2])
        elif name == "stream":
            self.emitters[ints[0]].update(type=ints[1], number=ints[2])
        elif name == "burst":
            self.burst(self.emitters[ints[0]], ints[1], ints[2])
        elif name == "create":
            self.create(f32(fl[0]), f32(fl[1]), ints[0], ints[1])
        else:
            t = self.types[ints[0]]
            f = [f32(v) for v in fl]
            if name == "life":
                t.update(lifeMin=ints[1], lifeMax=ints[2])
            elif name == "size":
                t.update(sizeMin=f[0], sizeMax=f[1], sizeInc=f[2])
            elif name == "speed":
                t.update(speedMin=f[0], speedMax=f[1], speedInc=f[2], speedWiggle=f[3])
            elif name == "direction":
                t.update(dirMin=f[0], dirMax=f[1], dirInc=f[2], dirWiggle=f[3])
            elif name == "orientation":
                t.update(angleMin=f[0], angleMax=f[1], angleInc=f[2])
            elif name == "gravity":
                t.update(gravity=f[0], gravityDir=f[1])
            elif name == "alpha3":
                t.update(alpha=f[:3])
            elif name == "step":
                t.update(stepNumber=ints[1], stepType=ints[2])
            elif name == "death":
                t.update(deathNumber=ints[1], deathType=ints[2])
            elif name == "colour1":
                t.update(colourMode=0, colour=[ints[1]] + t["colour"][1:])
            elif name == "colour2":
                t.update(colourMode=1, colour=[ints[1], ints[2]] + t["colour"][2:])
            elif name == "colour3":
                t.update(colourMode=2, colour=[ints[1], ints[2], ints[3]] + t["colour"][3:])
            elif name == "mix":
                t.update(colourMode=5, colour=[ints[1], ints[2]] + t["colour"][2:])
            elif name == "rgb":
                t.update(colourMode=3, colour=list(ints[1:7]))
            elif name == "hsv":
                t.update(colourMode=4, colour=[int(v) for v in f[:6]])
            elif name == "randomimage":
                t.update(randomImage=True)
            else:
                raise ValueError(name)


def T(name, *ints, f=()):
    return (name, list(ints), list(f))


# Each scenario: a name, a seed and its set-up operations. Types and emitters are numbered in the
# order they are made, from 0.
SCENARIOS = [
    ("colour modes and alphas", 11, [
        T("type"), T("colour1", 0, 0x123456),
        T("type"), T("colour2", 1, 0x0000FF, 0xFF0000),
        T("type"), T("colour3", 2, 0xFF0000, 0x00FF00, 0x0000FF),
        T("type"), T("rgb", 3, 10, 200, 20, 40, 0, 255),
        T("type"), T("hsv", 4, f=(0, 255, 100, 200, 50, 255)),
        T("type"), T("mix", 5, 0x00FFFF, 0x804020),
    ] + [op for k in range(6) for op in (
        T("life", k, 20 + 10 * k, 150), T("alpha3", k, f=(1, 0.3, 0)), T("size", k, f=(0.5, 1.5, -0.01)),
        T("speed", k, f=(0.5, 2, 0, 0)), T("direction", k, f=(0, 360, 0, 0)), T("orientation", k, f=(0, 360, 1.5)),
        T("create", k, 4, f=(100, 120)))] + [T("randomimage", 5)]),
    ("emitter regions and distributions", 22, [
        T("type"), T("life", 0, 50, 120), T("speed", 0, f=(1, 1, 0, 0)), T("direction", 0, f=(45, 135, 0, 0)),
        T("emitter"), T("region", 0, 0, 0, f=(0, 100, 0, 50)),
        T("emitter"), T("region", 1, 1, 1, f=(200, 300, 0, 100)),
        T("emitter"), T("region", 2, 2, 2, f=(0, 100, 200, 260)),
        T("emitter"), T("region", 3, 3, 2, f=(300, 400, 300, 350)),
        T("burst", 0, 0, 5), T("burst", 1, 0, 5), T("burst", 2, 0, 5), T("burst", 3, 0, 5),
        T("stream", 1, 0, -3), T("stream", 2, 0, 1), T("stream", 3, 0, -2),
    ]),
    ("gravity, wiggles and spawning", 33, [
        T("type"), T("type"), T("type"),
        T("life", 0, 20, 30), T("speed", 0, f=(2, 4, -0.01, 0)), T("direction", 0, f=(60, 120, 0.5, 0)),
        T("gravity", 0, f=(0.2, 270)), T("orientation", 0, f=(0, 360, 2)),
        T("step", 0, -5, 1), T("death", 0, 3, 2),
        T("life", 1, 5, 10), T("speed", 1, f=(0.5, 0.5, 0, 0.3)), T("direction", 1, f=(0, 360, 0, 0)),
        T("colour2", 1, 0xFFFFFF, 0x000000),
        T("life", 2, 10, 30), T("gravity", 2, f=(0.1, 200)), T("speed", 2, f=(0, 1, 0, 0.5)),
        T("direction", 2, f=(0, 360, -1, 15)), T("step", 2, 1, 1), T("colour3", 2, 0x0000FF, 0x00FFFF, 0xFFFFFF),
        T("create", 0, 5, f=(320, 400)),
        T("emitter"), T("region", 0, 0, 0, f=(300, 340, 390, 410)), T("stream", 0, 0, -10),
    ]),
    # The benchmark's particles: it replays this with a larger burst, whose first 16 particles are these.
    ("the benchmark's particles", 42, [
        T("type"), T("life", 0, 1000000, 1000000), T("speed", 0, f=(1, 2, 0, 0.5)),
        T("direction", 0, f=(0, 360, 0, 10)), T("gravity", 0, f=(0.01, 270)), T("colour2", 0, 0x0000FF, 0xFF0000),
        T("alpha3", 0, f=(1, 0.5, 0)),
        T("emitter"), T("region", 0, 1, 1, f=(0, 640, 0, 480)), T("burst", 0, 0, 16),
    ]),
]
STEPS = (1, 10, 100)


def hexf(v):
    v = f32(v)
    m, e = float.hex(abs(v)).split("p")
    return ("-" if math.copysign(1, v) < 0 else "") + (m.rstrip("0").rstrip(".") or "0") + "p" + e + "f"


def main():
    names = {"type": 0, "emitter": 1, "region": 2, "stream": 3, "burst": 4, "create": 5, "life": 6, "size": 7,
             "speed": 8, "direction": 9, "orientation": 10, "gravity": 11, "alpha3": 12, "step": 13, "death": 14,
             "colour1": 15, "colour2": 16, "colour3": 17, "mix": 18, "rgb": 19, "hsv": 20, "randomimage": 21}
    out = ["// Made by Particle_model.py: the particle update modelled in float32 on the WELL512 generator.",
           "// Particle fields: type, age, lifetime, colour, start image, phase, x, y, speed, direction, angle,",
           "// alpha, size."]
    table = []
    for k, (name, seed, ops) in enumerate(SCENARIOS):
        m = Model(seed)
        out.append(f"const GoldenOp kOps{k}[] = {{")
        for op in ops:
            ints = (op[1] + [0] * 7)[:7]
            fl = (op[2] + [0] * 6)[:6]
            out.append("    {%d, {%s}, {%s}}," % (names[op[0]], ", ".join(str(i) for i in ints),
                                                   ", ".join(hexf(v) for v in fl)))
            m.apply(op)
        out.append("};")
        done = 0
        snaps = []
        for steps in STEPS:
            while done < steps:
                m.update()
                done += 1
            out.append(f"const GoldenParticle kAfter{k}_{steps}[] = {{")
            for p in m.particles:
                out.append("    {%d, %d, %d, 0x%06X, %d, %d, %s}," % (
                    p["type"], p["age"], p["lifetime"], p["colour"], p["startImage"], p["phase"],
                    ", ".join(hexf(p[f]) for f in ("x", "y", "speed", "direction", "angle", "alpha", "size"))))
            if not m.particles:
                out.append("    {},")
            out.append("};")
            snaps.append(f"{{{steps}, kAfter{k}_{steps}, {len(m.particles)}}}")
        table.append(f'    {{"{name}", {seed}, kOps{k}, {len(ops)}, {{{", ".join(snaps)}}}}},')
    out.append("const GoldenScenario kGoldenScenarios[] = {")
    out += table
    out.append("};")
    return "\n".join(out) + "\n"


def self_check():
    # Values worked out by hand, so the model itself is pinned and not only its agreement with the engine.
    assert merge(0x0000FF, 0xFF0000, 0.5) == 0x800080   # two colours at half life
    assert from_hsv(0, 255, 255) == 0x0000FF and from_hsv(85, 255, 255) == 0x00FF00   # red, green
    assert [Model.wiggle(n, 4) for n in range(5)] == [-1.0, 0.0, 1.0, 0.0, -1.0]
    assert Model.direction_of(0.0, 1.0) == 270 and Model.direction_of(-1.0, 0.0) == 180
    m = Model(0)
    before = list(m.rng.s), m.rng.i
    assert m.in_range(5, 5, 1) == 5 and m.in_range(7, 3, 2) == 7 and (list(m.rng.s), m.rng.i) == before


if __name__ == "__main__":
    self_check()
    text = main()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                sys.exit(sys.argv[2] + " differs from the model's output: regenerate it")
    else:
        sys.stdout.write(text)

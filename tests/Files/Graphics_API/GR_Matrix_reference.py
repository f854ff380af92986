#!/usr/bin/env python3
"""Single-precision reference of the matrix builders: every operation is rounded to float32 in the
order the builders compute it. Prints the table GR_Matrix_test.cpp holds (hex floats), so the table
can be made again after a deliberate change of a builder."""
import math
import struct


def f(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)


def normalise(v):
    s = f(float(v[0]) * v[0] + float(v[1]) * v[1] + float(v[2]) * v[2])   # summed in double
    l = f(math.sqrt(s))
    if l == 0:
        return None
    k = div(1.0, l)
    return [mul(v[0], k), mul(v[1], k), mul(v[2], k)]


def cross(a, b):
    return [sub(mul(a[1], b[2]), mul(a[2], b[1])), sub(mul(a[2], b[0]), mul(a[0], b[2])),
            sub(mul(a[0], b[1]), mul(a[1], b[0]))]


def dot(a, b): return add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2]))


def identity():
    return [1.0 if i % 5 == 0 else 0.0 for i in range(16)]


def look_at(eye, target, up):
    eye = [f(x) for x in eye]
    fw = normalise([sub(f(target[i]), eye[i]) for i in range(3)])
    u0 = normalise([f(x) for x in up])
    if fw is None or u0 is None:
        return identity()
    r = normalise(cross(u0, fw))
    if r is None:
        return identity()
    u = normalise(cross(fw, r))
    neg = lambda x: -x
    return [r[0], u[0], fw[0], 0, r[1], u[1], fw[1], 0, r[2], u[2], fw[2], 0,
            neg(dot(r, eye)), neg(dot(u, eye)), neg(dot(fw, eye)), 1]


def ortho(w, h, zn, zf):
    w, h, zn, zf = f(w), f(h), f(zn), f(zf)
    if w == 0 or h == 0 or zn == zf:
        return identity()
    m = [0.0] * 16
    m[0] = div(2, w); m[5] = div(2, h); m[10] = div(1, sub(zf, zn)); m[14] = div(zn, sub(zn, zf)); m[15] = 1
    return m


def perspective(w, h, zn, zf):
    w, h, zn, zf = f(w), f(h), f(zn), f(zf)
    if w == 0 or h == 0 or zn == zf:
        return identity()
    m = [0.0] * 16
    m[0] = div(mul(2, zn), w); m[5] = div(mul(2, zn), h); m[10] = div(zf, sub(zf, zn)); m[11] = 1
    m[14] = div(mul(-zn, zf), sub(zf, zn))
    return m


def perspective_fov(fov, aspect, zn, zf):
    fov, aspect, zn, zf = f(fov), f(aspect), f(zn), f(zf)
    if fov == 0 or aspect == 0 or zn == zf:
        return identity()
    s = div(1, f(math.tan(div(fov, 2))))
    m = [0.0] * 16
    m[0] = div(s, aspect); m[5] = s; m[10] = div(zf, sub(zf, zn)); m[11] = 1
    m[14] = div(mul(-zn, zf), sub(zf, zn))
    return m


DEG = f(0.017453292)


def rotation_axis(axis, degrees):
    n = normalise([f(x) for x in axis])
    if n is None:
        return identity()
    x, y, z = n
    a = mul(f(degrees), DEG)
    c, s = f(math.cos(a)), f(math.sin(a))
    t = sub(1, c)
    return [add(mul(mul(t, x), x), c), add(mul(mul(t, x), y), mul(s, z)), sub(mul(mul(t, x), z), mul(s, y)), 0,
            sub(mul(mul(t, x), y), mul(s, z)), add(mul(mul(t, y), y), c), add(mul(mul(t, y), z), mul(s, x)), 0,
            add(mul(mul(t, x), z), mul(s, y)), sub(mul(mul(t, y), z), mul(s, x)), add(mul(mul(t, z), z), c), 0,
            0, 0, 0, 1]


PI = f(3.14159265358979323846)


def build(x, y, z, xr, yr, zr, sx, sy, sz):
    # The built-in's negated angles in radians.
    a, b, c = (div(mul(-f(v), PI), 180) for v in (xr, yr, zr))
    sa, ca, sb, cb, sc, cc = (f(g(v)) for v, g in ((a, math.sin), (a, math.cos), (b, math.sin), (b, math.cos),
                                                     (c, math.sin), (c, math.cos)))
    sx, sy, sz = f(sx), f(sy), f(sz)
    return [mul(sub(mul(cb, cc), mul(mul(sb, sa), sc)), sx), mul(add(mul(mul(sb, sa), cc), mul(sc, cb)), sy),
            mul(mul(-sb, ca), sz), 0,
            mul(mul(-sc, ca), sx), mul(mul(cc, ca), sy), mul(sa, sz), 0,
            mul(add(mul(mul(sa, sc), cb), mul(cc, sb)), sx), mul(sub(mul(sc, sb), mul(mul(sa, cc), cb)), sy),
            mul(mul(cb, ca), sz), 0,
            f(x), f(y), f(z), 1]


CASES = [
    ('look-at, up not normalised', look_at([10, 20, -30], [1, 2, 3], [0, 5, 0.5])),
    ('look-at, zero direction', look_at([1, 2, 3], [1, 2, 3], [0, 1, 0])),
    ('look-at, up along the direction', look_at([0, 0, 0], [0, 0, 5], [0, 0, 2])),
    ('rotation about (1, 1, 0) by 30', rotation_axis([1, 1, 0], 30)),
    ('rotation about a zero axis', rotation_axis([0, 0, 0], 30)),
    ('matrix_build with three angles', build(5, -6, 7, 10, 20, 30, 2, 3, 4)),
    ('ortho 640 x 480', ortho(640, 480, 1, 32000)),
    ('perspective 1 x 0.75', perspective(1, 0.75, 1, 32000)),
    ('perspective of width 0', perspective(0, 480, 1, 32000)),
    ('perspective fov 60', perspective_fov(div(mul(60, PI), 180), f(4.0 / 3.0), 1, 1000)),
]

if __name__ == '__main__':
    for name, m in CASES:
        print('    {"%s", {%s}},' % (name, ', '.join(float(v).hex() if v else '0' for v in m)))

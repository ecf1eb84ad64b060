#!/usr/bin/env python3
"""Fits the polynomials of orvikvocal/engine/math/VectorKernels.inc (minimax in relative error,
Remez exchange in 60-digit arithmetic) and prints their coefficients rounded to double, with the
error of the rounded polynomial measured on a fine grid. Needs python3-mpmath.

    tools/mathcheck/fit-polynomials.py
"""
import mpmath as mp

mp.mp.dps = 60


def precise(g):
    """g evaluated with ample guard digits: the fitted quotients cancel near 0."""
    def h(z):
        with mp.workdps(3 * mp.mp.dps):
            v = g(z)
        return +v
    return h


def remez(g, a, b, degree, rel=True, iterations=40, grid=4000):
    """Minimax polynomial sum c[j] z^j ~ g(z) on [a, b] (relative error when rel)."""
    n = degree + 2
    g = precise(g)
    w = (lambda z: 1 / abs(g(z))) if rel else (lambda z: mp.mpf(1))
    nodes = [(a + b) / 2 - (b - a) / 2 * mp.cos(mp.pi * i / (n - 1)) for i in range(n)]
    xs = [a + (b - a) * mp.mpf(i) / grid for i in range(grid + 1)]
    gs = [g(x) for x in xs]
    ws = [w(x) for x in xs]
    for _ in range(iterations):
        rows = [[x ** j for j in range(degree + 1)] + [(-1) ** i / w(x)] for i, x in enumerate(nodes)]
        sol = mp.lu_solve(mp.matrix(rows), mp.matrix([g(x) for x in nodes]))
        c = [sol[j] for j in range(degree + 1)]
        lev = abs(sol[degree + 1])
        err = [ws[i] * (gs[i] - mp.polyval(c[::-1], xs[i])) for i in range(len(xs))]
        # Local extrema of the error, with alternating signs.
        ext = [0]
        for i in range(1, len(xs) - 1):
            if (err[i] - err[i - 1]) * (err[i + 1] - err[i]) <= 0:
                ext.append(i)
        ext.append(len(xs) - 1)
        alt = []
        for i in ext:
            if alt and mp.sign(err[i]) == mp.sign(err[alt[-1]]):
                if abs(err[i]) > abs(err[alt[-1]]):
                    alt[-1] = i
            else:
                alt.append(i)
        while len(alt) > n:
            # Drop the smaller end.
            if abs(err[alt[0]]) < abs(err[alt[-1]]):
                alt.pop(0)
            else:
                alt.pop()
        if len(alt) < n:
            break
        nodes = [xs[i] for i in alt]
        peak = max(abs(e) for e in err)
        if peak - lev < lev * mp.mpf('1e-6'):
            break
    return c


def report(name, c, check, a, b, samples=20000):
    cd = [float(x) for x in c]  # rounded to double
    worst = mp.mpf(0)
    for i in range(samples + 1):
        z = a + (b - a) * mp.mpf(i) / samples
        with mp.workdps(3 * mp.mp.dps):
            worst = max(worst, abs(check(z, [mp.mpf(x) for x in cd])))
    print(f"{name}: degree {len(c) - 1}, max relative error with double coefficients "
          f"2^{float(mp.log(worst, 2)) if worst else -999:.1f}")
    for x in cd:
        print(f"    {x!r},")


def main():
    # log10 on m in [sqrt(1/2), sqrt(2)]: s = (m - 1) / (m + 1), log10(m) = s Q(s^2).
    smax = (mp.sqrt(2) - 1) / (mp.sqrt(2) + 1) * (1 + mp.mpf('1e-9'))
    q = lambda z: 2 / mp.log(10) if z == 0 else 2 * mp.atanh(mp.sqrt(z)) / (mp.sqrt(z) * mp.log(10))
    for deg in (7,):
        c = remez(q, mp.mpf(0), smax ** 2, deg)
        report("log10 Q(s^2)", c,
               lambda s, cd: (s * mp.polyval(cd[::-1], s * s)) / mp.log10((1 + s) / (1 - s)) - 1 if s else 0,
               -smax, smax)

    # e^r = 1 + r + r^2 E(r) on |r| <= ln2/2 (with a margin for the rounded reduction).
    rmax = mp.log(2) / 2 * (1 + mp.mpf('1e-6'))
    e = lambda r: mp.mpf(1) / 2 if r == 0 else (mp.exp(r) - 1 - r) / (r * r)
    for deg in (9,):
        c = remez(e, -rmax, rmax, deg)
        report("exp E(r)", c,
               lambda r, cd: (1 + r + r * r * mp.polyval(cd[::-1], r)) / mp.exp(r) - 1, -rmax, rmax)
        report("expm1 E(r)", c,
               lambda r, cd: (r + r * r * mp.polyval(cd[::-1], r)) / mp.expm1(r) - 1 if r else 0,
               -rmax, rmax)

    # sin r = r + r^3 S(r^2), cos r = 1 + r^2 C(r^2) on |r| <= pi/4 (with a margin).
    pmax = mp.pi / 4 * (1 + mp.mpf('1e-9'))
    s = lambda z: -mp.mpf(1) / 6 if z == 0 else (mp.sin(mp.sqrt(z)) - mp.sqrt(z)) / (z * mp.sqrt(z))
    cfun = lambda z: -mp.mpf(1) / 2 if z == 0 else (mp.cos(mp.sqrt(z)) - 1) / z
    for deg in (5,):
        c = remez(s, mp.mpf(0), pmax ** 2, deg)
        report("sin S(r^2)", c,
               lambda r, cd: (r + r ** 3 * mp.polyval(cd[::-1], r * r)) / mp.sin(r) - 1 if r else 0,
               -pmax, pmax)
    for deg in (6,):
        c = remez(cfun, mp.mpf(0), pmax ** 2, deg)
        report("cos C(r^2)", c,
               lambda r, cd: (1 + r * r * mp.polyval(cd[::-1], r * r)) / mp.cos(r) - 1, -pmax, pmax)


if __name__ == "__main__":
    main()

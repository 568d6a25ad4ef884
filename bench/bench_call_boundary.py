"""Cost of a module-function call with two float arguments through the call boundary, against
calling math.hypot (a C function of the same shape) in the same run."""
import math

from timing import best_per_call, format_time


def run():
    import _vorantis_testext as t

    add = t.add_floats
    hypot = math.hypot

    def ours(n):
        for _ in range(n):
            add(1.5, 2.5)

    def peer(n):
        for _ in range(n):
            hypot(1.5, 2.5)

    def loop(n):
        for _ in range(n):
            pass

    calls = 200_000
    overhead = best_per_call(loop, calls)
    a = best_per_call(ours, calls) - overhead
    b = best_per_call(peer, calls) - overhead
    return [{"name": "call boundary: f(1.5, 2.5) vs math.hypot", "ours": format_time(a), "peer": format_time(b),
             "ratio": a / b, "aim": "<= 1.5", "sizes": f"{calls} calls, loop overhead removed"}]

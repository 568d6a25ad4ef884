"""Small timing helpers shared by the benchmarks: best-of-N per-call times."""
import time


def best_per_call(fn, calls, repeats=7):
    """Best time per call in seconds of fn() looped `calls` times, over `repeats` runs."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn(calls)
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def format_time(seconds):
    if seconds < 1e-6:
        return f"{seconds * 1e9:.1f} ns"
    if seconds < 1e-3:
        return f"{seconds * 1e6:.2f} us"
    return f"{seconds * 1e3:.2f} ms"

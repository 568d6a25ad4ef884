"""Ours against a peer in alternating rounds, so that whatever else the machine runs weighs on both
alike: the median of the per-round speed ratios and their spread."""
import statistics
import time


def _seconds(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def interleaved(ours, peer, rounds=15):
    """Times one call of each per round, the first of the pair alternating; returns the median
    times and the median, lowest and highest of peer time / our time over the rounds."""
    ours(), peer()  # warm caches and lazy set-up out of the first round
    our_times, peer_times = [], []
    for k in range(rounds):
        if k % 2:
            peer_times.append(_seconds(peer))
            our_times.append(_seconds(ours))
        else:
            our_times.append(_seconds(ours))
            peer_times.append(_seconds(peer))
    ratios = sorted(p / o for o, p in zip(our_times, peer_times))
    return {"ours": statistics.median(our_times), "peer": statistics.median(peer_times),
            "ratio": statistics.median(ratios), "low": ratios[0], "high": ratios[-1]}


def spread_text(result):
    return f"speed ratio median {result['ratio']:.2f}, spread {result['low']:.2f}-{result['high']:.2f}"

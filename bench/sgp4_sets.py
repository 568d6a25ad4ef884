"""Element sets for the SGP4 benchmarks: the sample file and the public verification file,
multiplied by shifting node and mean anomaly and moved to one common epoch, split into near-Earth
(period under 225 minutes) and deep-space sets."""
import importlib.resources
import random
from pathlib import Path

from sgp4.api import Satrec

ROOT = Path(__file__).resolve().parent.parent
SAMPLE = ROOT / "examples" / "data" / "sample_tles.txt"
COMMON_EPOCH = "24001.00000000"  # 2024 Jan 1 0h UTC
JD_COMMON_EPOCH = 2460310.5


def checksum(line):
    return str(sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10)


def base_pairs():
    texts = [SAMPLE.read_text(), (importlib.resources.files("sgp4") / "SGP4-VER.TLE").read_text()]
    pairs = []
    for text in texts:
        lines = [l.rstrip("\r\n") for l in text.splitlines()]
        pairs += [(a[:68], b[:68]) for a, b in zip(lines, lines[1:]) if a.startswith("1 ") and b.startswith("2 ")]
    return pairs


def shifted(line1, line2, rng):
    node = (float(line2[17:25]) + rng.uniform(0, 360)) % 360
    anomaly = (float(line2[43:51]) + rng.uniform(0, 360)) % 360
    l1 = line1[:18] + COMMON_EPOCH + line1[32:68]
    l2 = line2[:17] + f"{node:8.4f}" + line2[25:43] + f"{anomaly:8.4f}" + line2[51:68]
    return l1 + checksum(l1), l2 + checksum(l2)


def element_sets(count_each=1000, seed=16):
    """(near-Earth, deep-space) lists of line pairs, count_each of each, all propagating cleanly
    for 31 days past the common epoch."""
    rng = random.Random(seed)
    near, deep = [], []
    pairs = base_pairs()
    for _ in range(100):
        for a, b in pairs:
            l1, l2 = shifted(a, b, rng)
            sat = Satrec.twoline2rv(l1, l2)
            if sat.error:
                continue
            kind = deep if 2 * 3.141592653589793 / sat.no_kozai >= 225.0 else near
            if len(kind) >= count_each:
                continue
            e, _, _ = sat.sgp4(JD_COMMON_EPOCH + 31.0, 0.0)
            e0, _, _ = sat.sgp4(JD_COMMON_EPOCH, 0.0)
            if e == 0 and e0 == 0:
                kind.append((l1, l2))
        if len(near) >= count_each and len(deep) >= count_each:
            break
    return near, deep

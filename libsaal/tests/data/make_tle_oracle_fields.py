"""Writes tle_oracle_fields.txt: element sets with their field values as the `sgp4` package reads them.

The C++ reader tests compare their slots against these values, an independent parse of the same
lines. Run with the project's virtual environment:
    .venv/bin/python libsaal/tests/data/make_tle_oracle_fields.py
Sources: the real-world sample sets, the package's verification sets (cut to 69 columns, checksums
recomputed) and two Alpha-5 sets built from the ISS set.
"""
import math
import pathlib
from importlib import resources

from sgp4.api import Satrec

HERE = pathlib.Path(__file__).resolve().parent
SAMPLES = HERE.parents[2] / "examples" / "data" / "sample_tles.txt"


def with_checksum(line):
    line = line[:68].ljust(68)
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line)
    return line + str(total % 10)


def element_lines(text):
    lines = [l.rstrip("\r\n") for l in text.splitlines()]
    ones = [l for l in lines if l.startswith("1 ")]
    twos = [l for l in lines if l.startswith("2 ")]
    return list(zip(ones, twos))


def main():
    sets = element_lines(SAMPLES.read_text())
    verification = (resources.files("sgp4") / "SGP4-VER.TLE").read_text()
    sets += [(with_checksum(a), with_checksum(b)) for a, b in element_lines(verification)]
    iss1, iss2 = sets[0]
    for alpha in ("A5544", "Z9999"):
        sets.append((with_checksum(iss1[:2] + alpha + iss1[7:]), with_checksum(iss2[:2] + alpha + iss2[7:])))

    rev_per_day = 1440.0 / (2.0 * math.pi)  # rad/min -> rev/day
    out = ["# line 1, line 2, then: satnum ds50 ndot nddot bstar incl raan ecc argp mo n elnum revnum"]
    for l1, l2 in sets:
        s = Satrec.twoline2rv(l1, l2)
        ds50 = (s.jdsatepoch - 2433281.5) + s.jdsatepochF
        values = [
            s.satnum, ds50,
            s.ndot * rev_per_day * 1440.0, s.nddot * rev_per_day * 1440.0 * 1440.0, s.bstar,
            math.degrees(s.inclo), math.degrees(s.nodeo), s.ecco, math.degrees(s.argpo), math.degrees(s.mo),
            s.no_kozai * rev_per_day, s.elnum, s.revnum,
        ]
        out += [l1, l2, " ".join(repr(v) for v in values)]
    (HERE / "tle_oracle_fields.txt").write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

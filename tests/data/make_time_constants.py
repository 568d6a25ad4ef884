"""Writes time_constants_iers.txt from the IERS tables that astropy ships (run by hand; the output
is committed). Leap seconds: every step from 1972 on. Earth orientation: IERS EOP C04 daily values
(UT1-UTC, x_p, y_p) for two windows, one around the leap second at the end of 2016 and one in 2024.

    .venv/bin/python tests/data/make_time_constants.py
"""
from pathlib import Path

import erfa
from astropy.utils import iers

WINDOWS = [((2016, 10, 1), (2017, 3, 31)), ((2024, 1, 1), (2024, 2, 29))]


def main():
    iers.conf.auto_download = False
    table = iers.IERS_B.open()
    lines = [
        "# Time constants for the tests, written by make_time_constants.py from astropy's IERS tables",
        "# (IERS EOP C04 via astropy-iers-data, leap seconds from ERFA).",
        "# LEAP <date> <TAI-UTC s>",
    ]
    for year, month, seconds in erfa.leap_seconds.get():
        if year >= 1972:
            lines.append(f"LEAP {year:04d}-{month:02d}-01 {int(seconds)}")
    lines.append("# UT1 <date> <UT1-UTC s> <x_p arcsec> <y_p arcsec>, values at 0h UTC")
    for first, last in WINDOWS:
        for row in table:
            date = (int(row["year"]), int(row["month"]), int(row["day"]))
            if first <= date <= last:
                lines.append(f"UT1 {date[0]:04d}-{date[1]:02d}-{date[2]:02d} {float(row['UT1_UTC'].value)!r} "
                             f"{float(row['PM_x'].value)!r} {float(row['PM_y'].value)!r}")
    out = Path(__file__).with_name("time_constants_iers.txt")
    out.write_text("\n".join(lines) + "\n")
    print(f"wrote {out} ({len(lines)} lines)")


if __name__ == "__main__":
    main()

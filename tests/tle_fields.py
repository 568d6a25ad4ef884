"""TLE text the tests and benches write: the line checksum, the implied-decimal exponent form and
whole sets from mean elements. Free of pytest, so the benches can use it too."""
import math


def checksum(line):
    return sum(int(c) if c.isdigit() else c == "-" for c in line[:68]) % 10


def exponent_field(value):
    """The implied-decimal exponent form of columns 45-52 / 54-61, e.g. 0.00012345 -> ' 12345-3'."""
    if value == 0.0:
        return " 00000-0"
    sign = "-" if value < 0 else " "
    exponent = math.floor(math.log10(abs(value))) + 1
    mantissa = round(abs(value) / 10 ** exponent * 1e5)
    if mantissa >= 100000:
        mantissa, exponent = 10000, exponent + 1
    return f"{sign}{mantissa:05d}{'-' if exponent < 0 else '+'}{abs(exponent)}"


def tle_lines(number, year, epoch_day, inclination, node, eccentricity, perigee, anomaly, mean_motion, bstar):
    """Lines 1 and 2, with their checksums, of a set with these mean elements (degrees, revolutions
    per day) at day `epoch_day` of the two-digit `year`; no mean-motion derivatives."""
    line_1 = (f"1 {number:05d}U {year:02d}001A   {year:02d}{epoch_day:012.8f}  .00000000 {exponent_field(0.0)} "
              f"{exponent_field(bstar)} 0  999")
    line_2 = (f"2 {number:05d} {inclination:8.4f} {node:8.4f} {round(eccentricity * 1e7):07d} {perigee:8.4f} "
              f"{anomaly:8.4f} {mean_motion:11.8f}    1")
    return line_1 + str(checksum(line_1)), line_2 + str(checksum(line_2))

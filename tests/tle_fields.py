"""TLE text fields the tests and benches write: the line checksum and the implied-decimal exponent
form. Free of pytest, so the benches can use it too."""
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

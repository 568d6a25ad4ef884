"""Random satellite populations written as TLE lines, shared by the screening tests and the bench:
a low-Earth-orbit population like the active catalog's bulk (altitudes 500-1200 km, e < 0.02, half
of it near sun-synchronous inclinations, random node and anomaly, B* of real LEO sets), a few
higher orbits (MEO, GEO, Molniya) to mix in, a broadband-constellation shell with its company, and
runaway sets as a stale catalog holds them. Every set gets its checksums; the epochs lie within half
a day of a common one (the runaways' a year before it)."""
import math

import numpy as np

from tle_fields import tle_lines

MU = 398600.8            # km^3/s^2, WGS-72 as SGP4 uses it
EARTH_RADIUS = 6378.135  # km
J2 = 0.001082616
# The node must turn once a tropical year to stay sun-synchronous (rad/s).
SUN_SYNCHRONOUS_NODE_RATE = 2.0 * math.pi / (365.2422 * 86400.0)
# 2020-12-01 00:00 UTC as a TLE epoch (year 20, day 336).
EPOCH_YEAR, EPOCH_DAY = 20, 336.0


def revolutions_per_day(semi_major_axis):
    return math.sqrt(MU / semi_major_axis ** 3) * 86400.0 / (2.0 * math.pi)


def sun_synchronous_inclination(semi_major_axis, eccentricity):
    """Degrees: where J2 turns the node once a year."""
    n = math.sqrt(MU / semi_major_axis ** 3)
    p = semi_major_axis * (1.0 - eccentricity ** 2)
    cosine = -SUN_SYNCHRONOUS_NODE_RATE / (1.5 * n * J2 * (EARTH_RADIUS / p) ** 2)
    return math.degrees(math.acos(max(-1.0, min(1.0, cosine))))


def leo_population(count, seed=1, first_number=10000):
    """`count` (line 1, line 2) pairs of random LEO sets under satellite numbers from first_number."""
    rng = np.random.default_rng(seed)
    sets = []
    for k in range(count):
        a = EARTH_RADIUS + rng.uniform(500.0, 1200.0)
        e = rng.uniform(0.0, 0.02)
        # Half near sun-synchronous, the rest spread over prograde and slightly retrograde planes.
        if k % 2 == 0:
            inclination = sun_synchronous_inclination(a, e) + rng.normal(0.0, 0.3)
        else:
            inclination = rng.uniform(0.0, 105.0)
        bstar = 10.0 ** rng.uniform(-5.3, -3.3)
        sets.append(tle_lines(first_number + k, EPOCH_YEAR, EPOCH_DAY + rng.uniform(-0.5, 0.5), inclination,
                              rng.uniform(0.0, 360.0), e, rng.uniform(0.0, 360.0), rng.uniform(0.0, 360.0),
                              revolutions_per_day(a), bstar))
    return sets


def higher_orbits(count, seed=2, first_number=60000):
    """`count` sets in turn MEO (navigation-like), GEO and Molniya, random node and anomaly; the GEO
    ones share one slot of longitude, so some of them pass near each other."""
    rng = np.random.default_rng(seed)
    kinds = (
        # a (km), e range, inclination (degrees), B*
        (26560.0, (0.0, 0.02), 55.0, 0.0),
        (42164.2, (0.0, 0.0005), 0.05, 0.0),
        (26554.0, (0.70, 0.74), 63.4, 1e-4),
    )
    sets = []
    for k in range(count):
        a, (e_lo, e_hi), inclination, bstar = kinds[k % len(kinds)]
        e = rng.uniform(e_lo, e_hi)
        epoch_day = EPOCH_DAY + rng.uniform(-0.5, 0.5)
        node, perigee_argument, anomaly = rng.uniform(0.0, 360.0), 270.0, rng.uniform(0.0, 360.0)
        if k % len(kinds) == 1:
            # One epoch and mean longitudes within 0.05 degrees (some 37 km) of each other: the
            # same Earth-fixed slot, drifting apart slowly.
            epoch_day, perigee_argument, inclination = EPOCH_DAY, 0.0, rng.uniform(0.0, 0.05)
            anomaly = (75.0 + rng.uniform(-0.05, 0.05) - node) % 360.0
        sets.append(tle_lines(first_number + k, EPOCH_YEAR, epoch_day, inclination, node, e, perigee_argument,
                              anomaly, revolutions_per_day(a), bstar))
    return sets


def shell_population(planes, per_plane, seed=3, first_number=20000):
    """A constellation shell like the large broadband ones (550 km, 53 degrees, `planes` evenly
    spaced planes of `per_plane` satellites with jittered slots), a freshly deployed train of ten
    some 35 km apart, and transfer orbits whose perigees lie about the shell's height: dense cells,
    co-planar neighbours and fast crossings at once."""
    rng = np.random.default_rng(seed)
    sets = []
    number = first_number
    for plane in range(planes):
        node = plane * 360.0 / planes + rng.normal(0.0, 0.2)
        for slot in range(per_plane):
            a = EARTH_RADIUS + 550.0 + rng.normal(0.0, 2.0)
            anomaly = (slot * 360.0 / per_plane + rng.normal(0.0, 0.5)) % 360.0
            sets.append(tle_lines(number, EPOCH_YEAR, EPOCH_DAY + rng.uniform(-0.3, 0.3),
                                  53.0 + rng.normal(0.0, 0.02), node, rng.uniform(0.0001, 0.0003),
                                  rng.uniform(0.0, 360.0), anomaly, revolutions_per_day(a),
                                  10.0 ** rng.uniform(-4.5, -3.5)))
            number += 1
    for k in range(10):
        sets.append(tle_lines(number, EPOCH_YEAR, EPOCH_DAY, 53.05, 100.0, 0.0002, 90.0, k * 0.3,
                              revolutions_per_day(EARTH_RADIUS + 350.0 + 0.5 * k), 5e-4))
        number += 1
    for _ in range(planes * 2):
        perigee, apogee = EARTH_RADIUS + rng.uniform(200.0, 600.0), EARTH_RADIUS + rng.uniform(20000.0, 36000.0)
        sets.append(tle_lines(number, EPOCH_YEAR, EPOCH_DAY + rng.uniform(-0.5, 0.5), rng.uniform(5.0, 30.0),
                              rng.uniform(0.0, 360.0), (apogee - perigee) / (apogee + perigee),
                              rng.uniform(0.0, 360.0), rng.uniform(0.0, 360.0),
                              revolutions_per_day((perigee + apogee) / 2.0), 10.0 ** rng.uniform(-4.5, -3.0)))
        number += 1
    return sets


def runaway_orbits(count, seed=4, first_number=70000, twins=0):
    """`count` low sets with strongly negative B* (-0.01 to -0.2), their epochs a year before the
    others': SGP4 carries most of them, without an error code, out to 1e5-1e19 km by the common
    epoch, some turning through their orbits far faster than their velocities say. The first
    `twins` of them come again under the next numbers, a ten-thousandth of a degree further on:
    a pair of runaways that stay near each other."""
    rng = np.random.default_rng(seed)
    elements = []
    for _ in range(count):
        a = EARTH_RADIUS + rng.uniform(300.0, 600.0)
        elements.append((EPOCH_DAY + rng.uniform(-0.5, 0.5), rng.uniform(0.0, 100.0), rng.uniform(0.0, 360.0),
                         rng.uniform(0.0, 0.01), rng.uniform(0.0, 360.0), rng.uniform(0.0, 360.0),
                         revolutions_per_day(a), -10.0 ** rng.uniform(-2.0, -0.7)))
    elements += [(day, i, node, e, w, (m + 1e-4) % 360.0, n, b) for day, i, node, e, w, m, n, b in elements[:twins]]
    return [tle_lines(first_number + k, EPOCH_YEAR - 1, *fields) for k, fields in enumerate(elements)]

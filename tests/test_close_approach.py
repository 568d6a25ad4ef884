"""Close approaches: the search over two ephemerides, the satellites' screening around it, and the
CloseApproach and CloseApproachReport records."""
import math

import numpy as np
import pytest
from sgp4.api import Satrec

from vorantis._vorantis.bodies import Constellation, Satellite
from vorantis._vorantis.elements import TLE, CartesianState, CartesianVector, Ephemeris
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.events import CloseApproach, CloseApproachReport
from vorantis._vorantis.time import Epoch, TimeSpan

from conftest import is_internal_abort, trimmed_sample_sets, utc, with_checksum
from tle_fields import tle_lines

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}
ISS = SETS["ISS (ZARYA)"]
SECOND = 1.0 / 86400.0
# km: a satellite pair's closest approach is refined on SGP4 itself, so it agrees with the sgp4
# package's to a centimetre (the ten-minute interpolation between the samples strays by decimetres
# and more).
SGP4_AGREEMENT = 1e-5


def lines_with(lines, satnum, inclination=None, node=None, eccentricity=None, perigee=None, mean_anomaly=None,
               mean_motion=None):
    """A copy of a TLE with some of its line-2 fields replaced, checksums recomputed."""
    line_1, line_2 = lines
    line_1, line_2 = line_1[:2] + satnum + line_1[7:], line_2[:2] + satnum + line_2[7:]
    if inclination is not None:
        line_2 = line_2[:8] + f"{inclination:8.4f}" + line_2[16:]
    if node is not None:
        line_2 = line_2[:17] + f"{node % 360.0:8.4f}" + line_2[25:]
    if eccentricity is not None:
        line_2 = line_2[:26] + f"{eccentricity:.7f}"[2:] + line_2[33:]
    if perigee is not None:
        line_2 = line_2[:34] + f"{perigee % 360.0:8.4f}" + line_2[42:]
    if mean_anomaly is not None:
        line_2 = line_2[:43] + f"{mean_anomaly % 360.0:8.4f}" + line_2[51:]
    if mean_motion is not None:
        line_2 = line_2[:52] + f"{mean_motion:11.8f}" + line_2[63:]
    return with_checksum(line_1), with_checksum(line_2)


# The ISS and a generated neighbour 10 degrees more inclined and 0.02 degrees ahead: they pass 2.3 km
# apart, 1.34 km/s relative, near the first node after the epoch.
NEAR_MISS = lines_with(ISS, "90001", inclination=float(ISS[1][8:16]) + 10.0,
                       mean_anomaly=float(ISS[1][43:51]) + 0.02)


def brute_force_minimum(lines_a, lines_b, start_seconds, end_seconds, step=1.0):
    """(seconds after A's epoch, km) of the closest approach, from the sgp4 package sampled every
    `step` seconds and the best sample refined by golden-section search."""
    a, b = Satrec.twoline2rv(*lines_a), Satrec.twoline2rv(*lines_b)
    seconds = np.arange(start_seconds, end_seconds + 0.5 * step, step)
    jd = np.full(seconds.shape, a.jdsatepoch)
    fr = a.jdsatepochF + seconds / 86400.0
    _, ra, _ = a.sgp4_array(jd, fr)
    _, rb, _ = b.sgp4_array(jd, fr)
    best = int(np.linalg.norm(ra - rb, axis=1).argmin())

    def distance(s):
        return math.dist(a.sgp4_tsince(s / 60.0)[1], b.sgp4_tsince(s / 60.0)[1])

    return golden_minimum(distance, max(seconds[best] - step, start_seconds), min(seconds[best] + step, end_seconds))


def golden_minimum(distance, lo, hi):
    """(seconds, km) of the minimum of distance(seconds) in [lo, hi], by golden-section search."""
    ratio = (math.sqrt(5.0) - 1.0) / 2.0
    for _ in range(60):
        x, y = hi - ratio * (hi - lo), lo + ratio * (hi - lo)
        if distance(x) < distance(y):
            hi = y
        else:
            lo = x
    return lo, distance(lo)


def satellite_of(lines):
    return Satellite.from_tle(TLE.from_lines(*lines))


def epoch_of(satellite):
    return satellite.keplerian_state.epoch.days_since_1950


# ---- satellites against a brute-force reference ------------------------------------------------

@pytest.mark.parametrize("case, start_s, end_s", [
    ("near miss over half a day", 0.0, 43200.0),
    # Starting a minute after the pass, the two only recede for 19 minutes: the closest approach
    # of that span is its start.
    ("receding from the start", 1754.5, 1754.5 + 19 * 60.0),
])
def test_satellite_close_approach_matches_the_brute_force_reference(case, start_s, end_s, no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    t0 = epoch_of(a)
    found = a.get_close_approach(b, utc(t0 + start_s * SECOND), utc(t0 + end_s * SECOND), 200.0)
    seconds, distance = brute_force_minimum(ISS, NEAR_MISS, start_s, end_s)
    assert found.distance == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert (found.epoch.days_since_1950 - t0) * 86400.0 == pytest.approx(seconds, abs=1.0)
    assert found.epoch.time_system == TimeSystem.UTC
    assert (found.primary_id, found.secondary_id) == (a.id, b.id)
    if case.startswith("receding"):
        assert seconds == pytest.approx(start_s, abs=1e-3)
        assert found.epoch.days_since_1950 == t0 + start_s * SECOND


def field(lines, columns):
    return float(lines[1][columns[0]:columns[1]])


INCLINATION, NODE, MEAN_ANOMALY, MEAN_MOTION = (8, 16), (17, 25), (43, 51), (52, 63)


def perturbed_pairs(count, seed=20):
    """(id, A's lines, B's lines, span in days): low sample orbits and neighbours a little tilted,
    turned, ahead and faster, the kinds of pair a catalog screening meets."""
    names = ["ISS (ZARYA)", "NOAA 19", "SENTINEL-2A", "ONEWEB-0012", "HST", "ORBCOMM FM08"]
    rng = np.random.default_rng(seed)
    pairs = []
    for k in range(count):
        base = SETS[names[k % len(names)]]
        other = lines_with(base, f"{91000 + k}",
                           inclination=field(base, INCLINATION) + rng.uniform(-2.0, 2.0),
                           node=field(base, NODE) + rng.uniform(-2.0, 2.0),
                           mean_anomaly=field(base, MEAN_ANOMALY) + rng.uniform(-5.0, 5.0),
                           mean_motion=field(base, MEAN_MOTION) + rng.uniform(-0.02, 0.02))
        pairs.append(pytest.param(base, other, 0.5, id=f"perturbed {k}"))
    return pairs


GOES = SETS["GOES 16"]
REFERENCE_PAIRS = [
    # Relative speed of the order of the mean motion times the separation: straight-line steps
    # creep towards the minimum a few seconds at a time.
    pytest.param(ISS, lines_with(ISS, "90010", inclination=51.7598, node=54.7731, mean_anomaly=359.6223), 1.0,
                 id="co-orbital"),
    pytest.param(ISS, lines_with(ISS, "90011", inclination=field(ISS, INCLINATION) + 0.17,
                                 mean_anomaly=field(ISS, MEAN_ANOMALY) + 0.31), 0.25,
                 id="formation, 35 km and 46 m/s"),
    pytest.param(GOES, lines_with(GOES, "90012", inclination=field(GOES, INCLINATION) + 0.02,
                                  mean_anomaly=field(GOES, MEAN_ANOMALY) + 0.05), 1.0,
                 id="geostationary neighbours"),
] + perturbed_pairs(40)


@pytest.mark.parametrize("lines_a, lines_b, span", REFERENCE_PAIRS)
def test_the_closest_approach_is_the_one_sgp4_shows(lines_a, lines_b, span, no_key_leaks):
    a, b = satellite_of(lines_a), satellite_of(lines_b)
    t0 = epoch_of(a)
    found = a.get_close_approach(b, utc(t0), utc(t0 + span), 1e5)
    seconds, distance = brute_force_minimum(lines_a, lines_b, 0.0, span * 86400.0)
    assert found.distance == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    # Where the distance barely changes a second away from the minimum, its time is not defined
    # to a second.
    sa, sb = Satrec.twoline2rv(*lines_a), Satrec.twoline2rv(*lines_b)
    flatness = min(math.dist(sa.sgp4_tsince(t / 60.0)[1], sb.sgp4_tsince(t / 60.0)[1]) - distance
                   for t in (seconds - 1.0, seconds + 1.0))
    if flatness > 1e-5:
        assert (found.epoch.days_since_1950 - t0) * 86400.0 == pytest.approx(seconds, abs=1.0)


def test_swapping_the_pair_swaps_the_ids(no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    t0 = epoch_of(a)
    forward = a.get_close_approach(b, utc(t0), utc(t0 + 0.5), 200.0)
    backward = b.get_close_approach(a, utc(t0), utc(t0 + 0.5), 200.0)
    assert (backward.primary_id, backward.secondary_id) == (forward.secondary_id, forward.primary_id)
    assert backward.distance == pytest.approx(forward.distance, abs=0.01)


def test_the_threshold_must_exceed_the_distance(no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    start, end = utc(epoch_of(a)), utc(epoch_of(a) + 0.5)
    distance = a.get_close_approach(b, start, end, 200.0).distance
    assert a.get_close_approach(b, start, end, distance) is None
    just_above = a.get_close_approach(b, start, end, math.nextafter(distance, math.inf))
    assert just_above.distance == distance
    assert a.get_close_approach(b, start, end, math.nan) is None


def sgp4_radius_range(lines, start_s, end_s):
    """The smallest and largest radius (km) of the sgp4 package's trajectory every second, in
    seconds after the set's epoch."""
    sat = Satrec.twoline2rv(*lines)
    seconds = np.arange(start_s, end_s + 0.5, 1.0)
    _, r, _ = sat.sgp4_array(np.full(seconds.shape, sat.jdsatepoch), sat.jdsatepochF + seconds / 86400.0)
    radius = np.linalg.norm(r, axis=1)
    return radius.min(), radius.max()


def test_orbits_whose_radii_stay_apart_are_not_searched(no_key_leaks):
    a = satellite_of(ISS)
    # The same orbit 0.2 revolutions per day slower: some 60 km higher all round.
    higher_lines = lines_with(ISS, "90003", mean_motion=float(ISS[1][52:63]) - 0.2)
    higher = satellite_of(higher_lines)
    span_s = 0.2 * 86400.0
    gap = sgp4_radius_range(higher_lines, 0.0, span_s)[0] - sgp4_radius_range(ISS, 0.0, span_s)[1]
    assert 30.0 < gap < 100.0
    start, end = utc(epoch_of(a)), utc(epoch_of(a) + 0.2)
    lib = no_key_leaks.lib
    # A search would add ephemerides; an armed add that is still armed afterwards was never called.
    # The bounds hold for every instant between the samples, so they stand a few km outside the
    # radii the trajectories reach.
    no_key_leaks.fail_next("ExtEphAddSat")
    assert a.get_close_approach(higher, start, end, gap - 5.0) is None
    assert higher.get_close_approach(a, start, end, gap - 5.0) is None
    assert lib.DiagFailNextCall(b"ExtEphAddSat") == 2
    with pytest.raises(BaseException) as raised:
        a.get_close_approach(higher, start, end, gap + 0.5)
    assert is_internal_abort(raised.value)
    found = a.get_close_approach(higher, start, end, 1000.0)
    assert found.distance > gap


# A 53-degree orbit and a lower sun-synchronous one whose mean perigee and apogee stand 10.5 km
# apart: SGP4's short-period and J3 terms carry each some 7 km into the other's radii, and the two
# pass 6.4 km apart a quarter of a day after the epoch.
INCLINED = lines_with(ISS, "44499", inclination=53.0, node=100.0, eccentricity=0.0012, perigee=90.0,
                      mean_anomaly=0.0, mean_motion=15.2)
SUN_SYNCHRONOUS = lines_with(ISS, "45939", inclination=97.6, node=350.0, eccentricity=0.0001, perigee=90.0,
                             mean_anomaly=38.346, mean_motion=15.25359222)


def screened_by(search, a, b, start, end, threshold):
    """The approaches of B to A that a search reports, as (primary, secondary, seconds, km)."""
    if search == "satellite":
        found = [a.get_close_approach(b, start, end, threshold)]
    else:
        catalog = Constellation()
        for name, lines in SETS.items():
            catalog.add(name, satellite_of(lines))
        catalog.add(a.id, a)
        catalog.add(b.id, b)
        report = (catalog.get_ca_report_vs_one(a, start, end, threshold) if search == "vs_one"
                  else catalog.get_ca_report_vs_many(start, end, threshold))
        found = [c for c in report.close_approaches if {c.primary_id, c.secondary_id} == {a.id, b.id}]
    return [(c.primary_id, c.secondary_id, (c.epoch.days_since_1950 - start.days_since_1950) * 86400.0, c.distance)
            for c in found if c is not None]


@pytest.mark.parametrize("search", ["satellite", "vs_one", "vs_many"])
def test_orbits_whose_mean_apsides_stand_apart_still_meet(search, no_key_leaks):
    a, b = satellite_of(INCLINED), satellite_of(SUN_SYNCHRONOUS)
    ka, kb = a.keplerian_state, b.keplerian_state
    threshold = 10.0
    mean_gap = (1.0 - ka.eccentricity) * ka.semi_major_axis - (1.0 + kb.eccentricity) * kb.semi_major_axis
    assert mean_gap > threshold
    seconds, distance = brute_force_minimum(INCLINED, SUN_SYNCHRONOUS, 0.0, 86400.0)
    assert distance < threshold
    t0 = epoch_of(a)
    [(primary, secondary, at, found)] = screened_by(search, a, b, utc(t0), utc(t0 + 1.0), threshold)
    # The all-pairs report takes the members in its own order.
    assert (primary, secondary) == (a.id, b.id) or search == "vs_many"
    assert found == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert at == pytest.approx(seconds, abs=1.0)


# Two eccentric polar orbits in one plane, flown in opposite directions, that meet head on over 45
# degrees north three hours after the epoch and 193 s before a ten-minute sample: the lower one at
# its highest, the higher one at its lowest, 3.147 km apart along the vertical. Over the 193 s back
# from that sample, J2 bends the northbound lower one further out of its two-body arc than the
# southbound higher one, so radius bounds from the samples' two-body arcs alone would set the two
# 3.35 km apart: only the allowance for the perturbations keeps the pair.
HEAD_ON_LOWER = lines_with(ISS, "90020", inclination=90.0, node=0.0, eccentricity=0.03, perigee=227.8063,
                           mean_anomaly=214.5662, mean_motion=15.16950017)
HEAD_ON_HIGHER = lines_with(ISS, "90021", inclination=90.0, node=180.0, eccentricity=0.03, perigee=137.5630,
                            mean_anomaly=93.9744, mean_motion=13.85472266)


@pytest.mark.parametrize("search", ["satellite", "vs_one", "vs_many"])
def test_a_pair_whose_radii_part_only_between_samples_is_still_screened(search, no_key_leaks):
    start_s, end_s = 3 * 3600.0 - 1600.0, 3 * 3600.0 + 2000.0
    seconds, distance = brute_force_minimum(HEAD_ON_LOWER, HEAD_ON_HIGHER, start_s, end_s)
    # The approach is along the vertical, where the two radii come closest.
    lower, higher = sgp4_radius_range(HEAD_ON_LOWER, start_s, end_s), sgp4_radius_range(HEAD_ON_HIGHER, start_s, end_s)
    assert higher[0] - lower[1] == pytest.approx(distance, abs=1e-3)
    a, b = satellite_of(HEAD_ON_LOWER), satellite_of(HEAD_ON_HIGHER)
    t0 = epoch_of(a)
    start, end = utc(t0 + start_s * SECOND), utc(t0 + end_s * SECOND)
    [(primary, secondary, at, found)] = screened_by(search, a, b, start, end, distance + 0.1)
    assert (primary, secondary) == (a.id, b.id) or search == "vs_many"
    assert found == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert at == pytest.approx(seconds - start_s, abs=1.0)


@pytest.mark.parametrize("search", ["satellite", "vs_one", "vs_many"])
@pytest.mark.parametrize("end_system", [TimeSystem.UTC, TimeSystem.TAI])
def test_a_span_that_ends_before_it_starts_holds_no_approach(search, end_system, no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    t0 = epoch_of(a)
    end = Epoch.from_days_since_1950(t0, end_system)
    assert screened_by(search, a, b, utc(t0 + 0.5), end, 1e9) == []
    # A span of one instant still holds the distance at that instant.
    [(_, _, at, _)] = screened_by(search, a, b, utc(t0), utc(t0), 1e9)
    assert at == 0.0


@pytest.mark.parametrize("start_offset, end_offset", [(0.0, math.nan), (math.inf, 1.0), (0.0, 70000.0)],
                         ids=["NaN end", "infinite start", "over ten million steps"])
def test_unusable_spans_are_refused(start_offset, end_offset, no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    t0 = epoch_of(a)
    with pytest.raises(ValueError):
        a.get_close_approach(b, utc(t0 + start_offset), utc(t0 + end_offset), 10.0)


def test_pairs_that_cannot_be_screened_give_none(no_key_leaks):
    a = satellite_of(ISS)
    t0 = epoch_of(a)
    assert a.get_close_approach(Satellite(), utc(t0), utc(t0 + 0.5), 1e9) is None
    assert Satellite().get_close_approach(a, utc(t0), utc(t0 + 0.5), 1e9) is None
    # With a B* of almost 1 the ISS decays within 9 hours: SGP4 fails part way through the second
    # ephemeris, after the first one is complete. The pair is searched over the part before the
    # failure, and both ephemerides are handed back.
    line_1, line_2 = ISS
    decaying_lines = (with_checksum(line_1[:53] + " 99999+0" + line_1[61:]), line_2)
    decaying = satellite_of(decaying_lines)
    assert a.get_close_approach(decaying, utc(t0), utc(t0 + 0.2), 1e9) is not None
    failure = sgp4_failure_seconds(decaying_lines, 0.5 * 86400.0)
    assert failure < 0.5 * 86400.0
    seconds, distance = brute_force_minimum(ISS, decaying_lines, 0.0, failure - 1.0)
    found = a.get_close_approach(decaying, utc(t0), utc(t0 + 0.5), 1e9)
    assert found.distance == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert (found.epoch.days_since_1950 - t0) * 86400.0 == pytest.approx(seconds, abs=1.0)
    no_key_leaks.fail_next("Sgp4PropDs50UtcPosVel")
    assert a.get_close_approach(decaying, utc(t0), utc(t0 + 0.2), 1e9) is None


@pytest.mark.parametrize("function", ["ExtEphAddSatEphemBulk", "ExtEphAddSatEphem"])
def test_an_abort_inside_the_screening_hands_both_ephemerides_back(function, no_key_leaks):
    a, b = satellite_of(ISS), satellite_of(NEAR_MISS)
    t0 = epoch_of(a)
    no_key_leaks.fail_next(function)
    with pytest.raises(BaseException) as raised:
        a.get_close_approach(b, utc(t0), utc(t0 + 0.5), 200.0)
    assert is_internal_abort(raised.value)
    assert f"{function}: injected failure" in str(raised.value)


# ---- minima where the distance changes slowly, and members SGP4 stops --------------------------

# Geostationary neighbours a few km apart whose distance changes by centimetres over minutes: the
# root of r.v from SGP4's velocities lies tens of seconds and centimetres away from the minimum of
# SGP4's distance.
SLOW_PAIRS = [
    pytest.param(tle_lines(37264, 20, 300.5, 0.0257, 26.3484, 0.0000773, 274.7263, 358.6108, 1.00262729, 0.0),
                 tle_lines(43228, 20, 300.5, 0.0332, 28.3274, 0.0001615, 259.8732, 11.4916, 1.00262552, 0.0),
                 id="4.0 km"),
    pytest.param(tle_lines(37264, 20, 300.5, 0.0093, 346.7454, 0.0002260, 121.6275, 297.4404, 1.00255474, 0.0),
                 tle_lines(43228, 20, 300.5, 0.0161, 343.0672, 0.0004009, 117.0967, 305.6461, 1.00253802, 0.0),
                 id="7.4 km"),
    # Once the bare sample at +2,400 s: 3 mm and 15 s from the minimum, with the distance still falling.
    pytest.param(tle_lines(37264, 20, 300.5, 0.0946, 68.3117, 0.0000374, 127.2651, 234.0479, 1.00276295, 0.0),
                 tle_lines(43228, 20, 300.5, 0.0980, 66.5679, 0.0001788, 125.3867, 237.6830, 1.00274320, 0.0),
                 id="4.4 km, beside a sample"),
]


@pytest.mark.parametrize("search", ["satellite", "vs_one", "vs_many"])
@pytest.mark.parametrize("lines_a, lines_b", SLOW_PAIRS)
def test_a_slow_pair_minimum_is_the_one_sgp4_shows(search, lines_a, lines_b, no_key_leaks):
    a, b = satellite_of(lines_a), satellite_of(lines_b)
    t0 = epoch_of(a)
    seconds, distance = brute_force_minimum(lines_a, lines_b, 0.0, 86400.0, step=0.5)
    [(_, _, at, found)] = screened_by(search, a, b, utc(t0), utc(t0 + 1.0), 25.0)
    assert found == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert at == pytest.approx(seconds, abs=1.0)


# A set SGP4 stops 3.25 hours in (error 1: B* 0.1 at 210 km), and one in a plane 10 degrees apart
# that passes it 1.9 km off a minute after the epoch.
DECAYING = tle_lines(90100, 20, 300.5, 51.6, 10.0, 0.0005, 90.0, 266.0, 16.2, 0.1)
CROSSING = tle_lines(90101, 20, 300.5, 61.6, 10.0, 0.0005, 90.0, 266.0155, 16.2, 0.0)


def sgp4_failure_seconds(lines, span_s):
    """Seconds after the set's epoch of the first whole second the sgp4 package cannot propagate."""
    sat = Satrec.twoline2rv(*lines)
    seconds = np.arange(0.0, span_s, 1.0)
    errors, _, _ = sat.sgp4_array(np.full(seconds.shape, sat.jdsatepoch), sat.jdsatepochF + seconds / 86400.0)
    return seconds[np.flatnonzero(errors)[0]]


def interpolated_minimum(ephemeris_a, ephemeris_b, t0, around_s):
    """(seconds after t0, km) of the closest approach of two ephemerides' interpolated states within
    a minute of `around_s`, sampled every half second and the best sample refined by golden-section
    search."""
    def distance(s):
        at = utc(t0 + s * SECOND)
        p, q = ephemeris_a.get_state_at_epoch(at).position, ephemeris_b.get_state_at_epoch(at).position
        return math.dist((p.x, p.y, p.z), (q.x, q.y, q.z))

    best = min(np.arange(max(around_s - 60.0, 0.0), around_s + 60.0, 0.5), key=distance)
    return golden_minimum(distance, max(best - 0.5, 0.0), best + 0.5)


@pytest.mark.parametrize("decaying_first", [True, False], ids=["decaying primary", "decaying secondary"])
def test_ephemerides_of_a_set_sgp4_stops_are_searched_where_both_have_states(decaying_first, no_key_leaks):
    decaying, crossing = satellite_of(DECAYING), satellite_of(CROSSING)
    t0 = epoch_of(decaying)
    failure = sgp4_failure_seconds(DECAYING, 86400.0)
    step = TimeSpan.from_seconds(30.0)
    # The decaying set's ephemeris as one can be had of it: up to its failure.
    short = decaying.get_ephemeris(utc(t0), utc(t0 + (failure - 60.0) * SECOND), step)
    whole = crossing.get_ephemeris(utc(t0), utc(t0 + 1.0), step)
    a, b = (short, whole) if decaying_first else (whole, short)
    found = a.get_close_approach(b, 10.0)
    seconds, _ = brute_force_minimum(DECAYING, CROSSING, 0.0, failure - 1.0, step=0.5)
    # The interpolation of a set with that much drag strays from SGP4 by metres (SGP4's velocities
    # leave out what drag does to the rate of its positions), so the reference is the interpolation's.
    at, distance = interpolated_minimum(a, b, t0, seconds)
    assert (found.primary_id, found.secondary_id) == (a.satellite_id, b.satellite_id)
    assert found.distance == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert (found.epoch.days_since_1950 - t0) * 86400.0 == pytest.approx(at, abs=1.0)


# Over 400 days the searches take the span in blocks, and the failure ends the decaying set's
# first block: the approach before it stands, and no later block is searched.
@pytest.mark.parametrize("span_days", [1.0, 400.0])
@pytest.mark.parametrize("search", ["satellite", "vs_one", "vs_many"])
@pytest.mark.parametrize("decaying_first", [True, False], ids=["decaying primary", "decaying secondary"])
def test_a_member_sgp4_stops_is_screened_up_to_its_failure(search, decaying_first, span_days, no_key_leaks):
    failure = sgp4_failure_seconds(DECAYING, 86400.0)
    assert 3.0 * 3600.0 < failure < 3.5 * 3600.0
    seconds, distance = brute_force_minimum(DECAYING, CROSSING, 0.0, failure - 1.0, step=0.5)
    assert distance < 2.0 and seconds < 120.0
    decaying, crossing = satellite_of(DECAYING), satellite_of(CROSSING)
    start, end = utc(epoch_of(decaying)), utc(epoch_of(decaying) + span_days)
    # What a caller is handed over the day stays whole or nothing.
    assert decaying.get_ephemeris(start, end, TimeSpan.from_minutes(10.0)) is None
    a, b = (decaying, crossing) if decaying_first else (crossing, decaying)
    [(primary, secondary, at, found)] = screened_by(search, a, b, start, end, 10.0)
    assert (primary, secondary) == (a.id, b.id) or search == "vs_many"
    assert found == pytest.approx(distance, abs=SGP4_AGREEMENT, rel=0.0)
    assert at == pytest.approx(seconds, abs=1.0)


# ---- the search over ephemerides built from Python -----------------------------------------------

def relative_track(t_seconds):
    """B relative to a fixed A: 3 km to the side, closing along x with growing speed, passing at
    400 s. A straight line from any earlier sample points past the pass (at 0 s it says 1000 s, past
    the 600 s step), and the track is quadratic, so the interpolation reproduces it exactly."""
    x = 500.0 - 0.5 * t_seconds - 0.001875 * t_seconds ** 2
    return (x, 3.0), -0.5 - 0.00375 * t_seconds


def ephemerides(from_s, to_s, step_s=60.0):
    t0 = 27000.0
    times = np.arange(from_s, to_s + 0.5 * step_s, step_s)
    a = b = None
    for s in times:
        epoch = utc(t0 + s * SECOND)
        (x, y), vx = relative_track(s)
        state_a = CartesianState(epoch, CartesianVector(7000.0, 0.0, 0.0), CartesianVector(0.0, 0.0, 0.0),
                                 ReferenceFrame.TEME)
        state_b = CartesianState(epoch, CartesianVector(7000.0 + x, y, 0.0), CartesianVector(vx, 0.0, 0.0),
                                 ReferenceFrame.TEME)
        if a is None:
            a, b = Ephemeris("A", None, state_a), Ephemeris("B", 99, state_b)
        else:
            a.add_state(state_a)
            b.add_state(state_b)
    return a, b


@pytest.mark.parametrize("case, from_s, to_s, at_s", [
    ("pass overshot by the straight-line estimate", 0.0, 3600.0, 400.0),
    ("still closing at the end", 0.0, 300.0, 300.0),
    ("receding from the start", 480.0, 3600.0, 480.0),
])
def test_the_search_finds_the_closest_point_of_the_span(case, from_s, to_s, at_s, no_key_leaks):
    a, b = ephemerides(from_s, to_s)
    found = a.get_close_approach(b, 10000.0)
    (x, y), _ = relative_track(at_s)
    assert (found.primary_id, found.secondary_id) == ("A", "B")
    assert found.distance == pytest.approx(math.hypot(x, y), abs=1e-6)
    assert (found.epoch.days_since_1950 - 27000.0) * 86400.0 == pytest.approx(at_s, abs=1e-3)
    assert found.epoch.time_system == TimeSystem.UTC


def test_the_search_runs_over_the_first_ephemeris_span(no_key_leaks):
    short_a, _ = ephemerides(0.0, 300.0)
    _, long_b = ephemerides(0.0, 3600.0)
    assert short_a.get_close_approach(long_b, 10000.0).distance == pytest.approx(math.hypot(*relative_track(300.0)[0]))
    late_a, _ = ephemerides(600.0, 3600.0)
    assert late_a.get_close_approach(long_b, 1e9).distance == pytest.approx(math.hypot(*relative_track(600.0)[0]))
    # The other way round there is no state pair at the start: nothing to report.
    assert long_b.get_close_approach(late_a, 1e9) is None
    # One point each, at the same instant: the distance then.
    single_a = Ephemeris("A", None, CartesianState(utc(27000.0), CartesianVector(7000.0, 0.0, 0.0),
                                                   CartesianVector(0.0, 7.5, 0.0), ReferenceFrame.TEME))
    single_b = Ephemeris("B", None, CartesianState(utc(27000.0), CartesianVector(7000.0, 0.0, 4.0),
                                                   CartesianVector(0.0, 7.5, 0.0), ReferenceFrame.TEME))
    assert single_a.get_close_approach(single_b, 5.0).distance == 4.0


def test_an_ephemeris_spanning_more_than_ten_million_steps_is_refused(no_key_leaks):
    def state(ds50):
        return CartesianState(utc(ds50), CartesianVector(7000.0, 0.0, 0.0), CartesianVector(0.0, 7.5, 0.0),
                              ReferenceFrame.TEME)
    a = Ephemeris("A", None, state(0.0))
    a.add_state(state(70000.0))
    with pytest.raises(ValueError):
        a.get_close_approach(a, 10.0)
    a.add_state(state(-1e300))
    a.add_state(state(1e300))
    with pytest.raises(ValueError):
        a.get_close_approach(a, 10.0)


def test_a_failure_to_read_the_span_is_an_internal_abort(no_key_leaks):
    a, b = ephemerides(0.0, 600.0)
    no_key_leaks.fail_next("ExtEphStartEndTime")
    with pytest.raises(BaseException) as raised:
        a.get_close_approach(b, 10.0)
    assert is_internal_abort(raised.value)
    assert "ExtEphStartEndTime: injected failure" in str(raised.value)


# ---- the records ---------------------------------------------------------------------------------

def test_close_approach_records_come_only_from_the_search():
    with pytest.raises(TypeError, match="^No constructor defined for CloseApproach$"):
        CloseApproach()
    with pytest.raises(TypeError):
        type("Sub", (CloseApproach,), {})
    with pytest.raises(TypeError):
        type("Sub", (CloseApproachReport,), {})


def some_approaches():
    a, b = ephemerides(0.0, 3600.0)
    first = a.get_close_approach(b, 10000.0)
    second = b.get_close_approach(a, 10000.0)
    return first, second


def test_report_fields_and_the_replaceable_list():
    start, end = utc(27000.0), Epoch.from_days_since_1950(27001.0, TimeSystem.TAI)
    report = CloseApproachReport(start, end, 5.0)
    assert report.close_approaches == []
    assert (report.start.days_since_1950, report.end.days_since_1950, report.end.time_system,
            report.distance_threshold) == (27000.0, 27001.0, TimeSystem.TAI, 5.0)
    first, second = some_approaches()
    report.close_approaches = [first, second]
    read = report.close_approaches
    assert [(c.primary_id, c.distance) for c in read] == [("A", first.distance), ("B", second.distance)]
    assert read[0] is not first and report.close_approaches[0] is not read[0]
    read.append(first)
    assert len(report.close_approaches) == 2
    report.close_approaches = ()
    assert report.close_approaches == []


@pytest.mark.parametrize("value, error", [
    ("not a list", TypeError),
    (lambda first: [first, 3], TypeError),
    (None, TypeError),
])
def test_a_refused_list_leaves_the_report_as_it_was(value, error):
    first, _ = some_approaches()
    report = CloseApproachReport(utc(27000.0), utc(27001.0), 5.0)
    report.close_approaches = [first]
    with pytest.raises(error, match="close_approaches"):
        report.close_approaches = value(first) if callable(value) else value
    assert [c.primary_id for c in report.close_approaches] == ["A"]
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del report.close_approaches
    assert len(report.close_approaches) == 1


def test_other_fields_are_read_only_and_constructor_arguments_are_checked():
    first, _ = some_approaches()
    report = CloseApproachReport(utc(27000.0), utc(27001.0), 5.0)
    for record, name, value in [(first, "distance", 1.0), (first, "primary_id", "x"), (first, "epoch", utc(1.0)),
                                (report, "start", utc(1.0)), (report, "distance_threshold", 1.0)]:
        with pytest.raises(AttributeError):
            setattr(record, name, value)
    for args, name in [((27000.0, utc(1.0), 5.0), "start"), ((utc(1.0), "x", 5.0), "end"),
                       ((utc(1.0), utc(2.0), "x"), "distance_threshold")]:
        with pytest.raises(TypeError, match=name):
            CloseApproachReport(*args)
    assert CloseApproachReport.__text_signature__ == "(start, end, distance_threshold)"

"""Horizon accesses: a satellite's passes over ground sites, from Satellite.get_observatory_access_report
(sites in parallel) and Ephemeris.get_horizon_accesses, against skyfield's find_events, with the
span's edges, time systems, refused inputs and the keys the searches hand back."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.elements import TLE, Ephemeris, HorizonState
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch, TimeSpan

from conftest import is_internal_abort, run_python, trimmed_sample_sets, utc, verification_sets

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}
# Navigation satellites: passes of hours, for scans in steps of an hour and more.
SETS.update({
    "NAVSTAR 43": ("1 24876U 97035A   20300.06749420 -.00000003  00000-0  00000-0 0  9992",
                   "2 24876  55.4577 179.0569 0045069  58.5981 301.9187  2.00561773170636"),
    "GSAT0101": ("1 37846U 11060A   20300.34708748 -.00000098  00000-0  00000-0 0  9990",
                 "2 37846  56.7095  37.6924 0000860 319.7856  40.2113  1.70475374 56006"),
    "COSMOS 2425": ("1 29670U 06062A   20297.50647494  .00000020  00000-0  00000-0 0  9999",
                    "2 29670  64.9171 263.4576 0024227 340.2464 184.5986  2.13113425107626"),
})
JD_OF_DS50_ZERO = 2433281.5
TT_MINUS_UTC = 69.184  # seconds, 2017 onwards: with it skyfield's UT1 is UTC, as libsaal's is without a file
SITES = [(40.43, -4.25, 0.83), (-33.93, 18.42, 0.05), (69.66, 18.94, 0.1)]
LEO = ["ISS (ZARYA)", "NOAA 19", "SENTINEL-2A", "ONEWEB-0012", "HST", "ORBCOMM FM08"]
MEO = ["NAVSTAR 43", "GSAT0101", "COSMOS 2425"]
MIN_EL = 10.0


def satellite_of(name):
    return Satellite.from_tle(TLE.from_lines(*SETS[name]))


def common_start(names):
    """The latest epoch of the named sets: every one of them is propagated forward from it."""
    return max(satellite_of(n).keplerian_state.epoch.days_since_1950 for n in names)


def seconds_after(epoch, t0):
    return (epoch.days_since_1950 - t0) * 86400.0


def passes(accesses, site, t0):
    return [(seconds_after(a.start.epoch, t0), seconds_after(a.end.epoch, t0)) for a in accesses
            if a.observatory_id == site.id]


class Skyfield:
    """The same passes from skyfield, set up so that only the search itself can differ: the same SGP4
    (WGS-72, improved mode), the sites on the WGS-72 ellipsoid, UT1 = UTC, no polar motion and no
    refraction in either, both turning TEME to Earth-fixed axes by GMST-1982. find_events places its
    rises and sets to half a second; refine() bisects them further on skyfield's own elevations."""

    def __init__(self):
        from skyfield.api import load
        from skyfield.toposlib import Geoid
        self.ts = load.timescale(delta_t=TT_MINUS_UTC)
        self.wgs72 = Geoid("WGS72", 6378135.0, 298.26)

    def time(self, t0, seconds):
        return self.ts.tt_jd(t0 + JD_OF_DS50_ZERO, (np.asarray(seconds) + TT_MINUS_UTC) / 86400.0)

    def view(self, name, site):
        from skyfield.api import EarthSatellite
        line_1, line_2 = SETS[name]
        topos = self.wgs72.latlon(*site[:2], elevation_m=site[2] * 1000.0)
        return EarthSatellite(line_1, line_2, name, self.ts), topos

    def passes(self, name, site, t0, days, min_minutes, min_el=MIN_EL):
        """(rise, set) in seconds after t0 of every pass above min_el that sets inside the span and
        lasts min_minutes; a pass under way at the start begins at 0."""
        satellite, topos = self.view(name, site)
        times, events = satellite.find_events(topos, self.time(t0, 0.0), self.time(t0, days * 86400.0),
                                              altitude_degrees=min_el)
        rise = 0.0 if (satellite - topos).at(self.time(t0, 0.0)).altaz()[0].degrees >= min_el else None
        found = []
        for t, event in zip(times, events):
            seconds = (t.tt - t0 - JD_OF_DS50_ZERO) * 86400.0 - TT_MINUS_UTC
            if event == 0:
                rise = seconds
            elif event == 2 and rise is not None:
                found.append((rise, seconds))
                rise = None
        return [p for p in found if p[1] - p[0] >= min_minutes * 60.0]

    def refine(self, name, site, t0, seconds, rising, min_el=MIN_EL):
        """Each crossing of min_el within a second of the given ones, to a microsecond."""
        satellite, topos = self.view(name, site)
        lo, hi = np.asarray(seconds) - 1.0, np.asarray(seconds) + 1.0
        for _ in range(22):
            mid = 0.5 * (lo + hi)
            up = (satellite - topos).at(self.time(t0, mid)).altaz()[0].degrees >= min_el
            before = up == np.asarray(rising)
            lo, hi = np.where(before, lo, mid), np.where(before, mid, hi)
        return 0.5 * (lo + hi)


@pytest.fixture(scope="module")
def skyfield():
    return Skyfield()


def assert_same_passes(ours, theirs, skyfield, name, site, t0, min_el=MIN_EL):
    assert len(ours) == len(theirs), (name, site, ours, theirs)
    for (rise, set_), (their_rise, their_set) in zip(ours, theirs):
        assert abs(rise - their_rise) < 1.0 and abs(set_ - their_set) < 1.0, (name, site, rise, set_)
    # Beyond find_events' half second: the crossings themselves (not a span start) agree to
    # milliseconds, what is left being the interpolation of the 5-minute ephemerides.
    rises = [r for r, _ in ours if r > 0.0]
    if rises:
        assert np.abs(np.array(rises) - skyfield.refine(name, site, t0, rises, True, min_el)).max() < 5e-3
    sets = [s for _, s in ours]
    if sets:
        assert np.abs(np.array(sets) - skyfield.refine(name, site, t0, sets, False, min_el)).max() < 5e-3


@pytest.mark.parametrize("name", LEO)
def test_passes_over_three_sites_for_two_days_match_skyfield(name, skyfield, no_key_leaks):
    t0 = common_start(LEO)
    sites = [Observatory(*s) for s in SITES]
    satellite = satellite_of(name)
    report = satellite.get_observatory_access_report(sites, utc(t0), utc(t0 + 2.0), MIN_EL, TimeSpan.from_minutes(2))
    order = [site.id for site in sites]
    indices = [order.index(a.observatory_id) for a in report.accesses]
    assert indices == sorted(indices)  # the first site's accesses first
    for site, coordinates in zip(sites, SITES):
        ours = passes(report.accesses, site, t0)
        assert_same_passes(ours, skyfield.passes(name, coordinates, t0, 2.0, 2.0), skyfield, name, coordinates, t0)
    for access in report.accesses:
        assert access.start.epoch.time_system == TimeSystem.UTC == access.end.epoch.time_system
        assert access.start.elevation == pytest.approx(MIN_EL, abs=1e-5) or seconds_after(access.start.epoch, t0) == 0
        assert access.end.elevation == pytest.approx(MIN_EL, abs=1e-5)
        assert access.satellite_id == satellite.id


@pytest.mark.parametrize("name", MEO)
@pytest.mark.parametrize("min_minutes", [60, 180])
def test_long_steps_still_place_every_crossing_inside_its_step(name, min_minutes, skyfield, no_key_leaks):
    # Half-hour and hour-and-a-half scan steps over passes of hours: a straight-line estimate from
    # a sample that far off lands outside the step, and the crossing must still be the one between
    # the two samples.
    t0 = common_start(MEO)
    sites = [Observatory(*s) for s in SITES]
    report = satellite_of(name).get_observatory_access_report(sites, utc(t0), utc(t0 + 2.0), MIN_EL,
                                                              TimeSpan.from_minutes(min_minutes))
    for site, coordinates in zip(sites, SITES):
        theirs = skyfield.passes(name, coordinates, t0, 2.0, min_minutes)
        assert_same_passes(passes(report.accesses, site, t0), theirs, skyfield, name, coordinates, t0)


def thresholds_on_rising_samples(satellite, site, t0, days, min_duration):
    """(scan sample in seconds after t0, threshold) for the scan samples of a report on the way up
    where the report's ephemeris puts the satellite higher than SGP4 itself does, the threshold half
    way between the two elevations."""
    step = 0.5 * min_duration.in_days()
    ephemeris = satellite.get_ephemeris(utc(t0), utc(t0 + days), TimeSpan.from_minutes(5))

    def elevations(k):
        epoch = utc(t0 + k * step)
        sensor = site.get_state_at_epoch(epoch)
        return [HorizonState.from_teme_states(sensor, state).elevation
                for state in (satellite.get_state_at_epoch(epoch), ephemeris.get_state_at_epoch(epoch))]

    el = np.array([elevations(k) for k in range(round(days / step) + 1)])
    own, interpolated = el[:, 0], el[:, 1]
    return [(k * step * 86400.0, 0.5 * (own[k] + interpolated[k])) for k in range(1, len(el) - 1)
            if own[k - 1] < own[k] < own[k + 1] and own[k] > 0.0 and interpolated[k] - own[k] > 1e-6]


def test_a_rise_on_a_scan_sample_where_sgp4_and_the_ephemeris_disagree(skyfield, no_key_leaks):
    # The reports scan SGP4's own states and read their ephemerides, which decide, only where a
    # state could lie on the other side of the threshold from the ephemeris's. Six minutes samples
    # the ephemerides every five minutes and scans every three, so most scan samples fall between
    # ephemeris samples, where the two states are metres apart. With the threshold between the two
    # elevations at a sample on the way up, SGP4 has the satellite below it and the ephemeris above:
    # the rise falls on that sample, and the pass is lost unless the scan allows for the stray.
    name, coordinates = "ISS (ZARYA)", SITES[0]
    iss, site = satellite_of(name), Observatory(*coordinates)
    t0 = iss.keplerian_state.epoch.days_since_1950
    min_duration = TimeSpan.from_minutes(6)
    constellation = Constellation()
    constellation.add(name, iss)
    checked = 0
    for at, min_el in thresholds_on_rising_samples(iss, site, t0, 1.0, min_duration):
        theirs = skyfield.passes(name, coordinates, t0, 1.0, 6.0, min_el)
        if not any(abs(rise - at) < 1.0 for rise, _ in theirs):
            continue  # the pass is too short to report
        checked += 1
        report = iss.get_observatory_access_report([site], utc(t0), utc(t0 + 1.0), min_el, min_duration)
        from_constellation = constellation.get_horizon_access_report(site, utc(t0), utc(t0 + 1.0), min_el,
                                                                     min_duration)
        for accesses in (report.accesses, from_constellation.accesses):
            assert_same_passes(passes(accesses, site, t0), theirs, skyfield, name, coordinates, t0, min_el)
    assert checked >= 2


def access_tuple(access):
    """Everything an access holds, exactly."""
    return tuple((s.epoch.days_since_1950, s.epoch.time_system, s.azimuth, s.elevation, s.range, s.range_rate,
                  s.azimuth_rate, s.elevation_rate) for s in (access.start, access.end)) + (
        access.satellite_id, access.observatory_id)


def test_an_ephemeris_pair_gives_the_accesses_the_report_finds(no_key_leaks):
    # A six-minute minimum duration samples the report's ephemerides every five minutes; the same
    # samples made by hand give the same accesses to the last bit.
    iss, site = satellite_of("ISS (ZARYA)"), Observatory(*SITES[0])
    t0 = iss.keplerian_state.epoch.days_since_1950
    start, end, min_duration = utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(6)
    report = iss.get_observatory_access_report([site], start, end, MIN_EL, min_duration)
    assert len(report.accesses) >= 2
    step = TimeSpan.from_minutes(5).in_days()
    satellite_ephemeris = iss.get_ephemeris(start, end, TimeSpan.from_minutes(5))
    site_ephemeris = Ephemeris(site.id, None, site.get_state_at_epoch(start))
    for i in range(1, 289):
        site_ephemeris.add_state(site.get_state_at_epoch(utc(t0 + i * step)))
    assert site_ephemeris.number_of_states == satellite_ephemeris.number_of_states == 289
    found = satellite_ephemeris.get_horizon_accesses(site_ephemeris, MIN_EL, min_duration)
    assert [access_tuple(a) for a in found] == [access_tuple(a) for a in report.accesses]


def goes_16_sites():
    """A site under GOES 16, which sees it all the time, and one on the far side of the Earth."""
    goes = satellite_of("GOES 16")
    t0 = goes.keplerian_state.epoch.days_since_1950
    under = Observatory.from_cartesian_state(goes.get_state_at_epoch(utc(t0)))
    return goes, t0, Observatory(under.latitude, under.longitude, 0.0), Observatory(-under.latitude,
                                                                                     under.longitude + 180.0, 0.0)


@pytest.mark.parametrize("span_days", [1.0, 30.0 / 86400.0], ids=["one day", "shorter than min_duration"])
def test_a_satellite_up_over_the_whole_span_gives_one_access_and_one_never_up_none(span_days, no_key_leaks):
    goes, t0, under, far_side = goes_16_sites()
    report = goes.get_observatory_access_report([far_side, under, far_side], utc(t0), utc(t0 + span_days), MIN_EL,
                                                TimeSpan.from_minutes(2))
    [access] = report.accesses
    assert access.observatory_id == under.id
    assert access.start.epoch.days_since_1950 == t0 and access.end.epoch.days_since_1950 == t0 + span_days
    assert access.start.elevation > 80.0 and access.end.elevation > 80.0
    # Never up: an empty list, not None.
    assert goes.get_ephemeris(utc(t0), utc(t0 + span_days), TimeSpan.from_minutes(2)).get_horizon_accesses(
        Ephemeris(far_side.id, None, far_side.get_state_at_epoch(utc(t0))), MIN_EL, TimeSpan.from_minutes(2)) == []


def test_a_span_cut_through_a_pass(no_key_leaks):
    iss, site = satellite_of("ISS (ZARYA)"), Observatory(*SITES[0])
    t0 = iss.keplerian_state.epoch.days_since_1950
    min_duration = TimeSpan.from_minutes(2)
    whole = passes(iss.get_observatory_access_report([site], utc(t0), utc(t0 + 1.0), MIN_EL,
                                                     min_duration).accesses, site, t0)
    assert len(whole) >= 4
    rise, set_ = whole[2]
    middle = t0 + 0.5 * (rise + set_) / 86400.0
    # Ends in the middle of the third pass: it is still in progress and is not reported.
    before = passes(iss.get_observatory_access_report([site], utc(t0), utc(middle), MIN_EL,
                                                      min_duration).accesses, site, t0)
    assert np.allclose(before, whole[:2], rtol=0.0, atol=5e-3)
    # Starts there: the pass under way opens at the start and closes at its set.
    after = iss.get_observatory_access_report([site], utc(middle), utc(t0 + 1.0), MIN_EL, min_duration).accesses
    assert after[0].start.epoch.days_since_1950 == middle and after[0].start.elevation > MIN_EL
    assert np.allclose(passes(after, site, t0)[1:], whole[3:], rtol=0.0, atol=5e-3)
    assert abs(passes(after, site, t0)[0][1] - set_) < 5e-3


BAD_DURATIONS = [
    ("zero", TimeSpan.from_days(0.0)),
    ("negative", TimeSpan.from_minutes(-2)),
    ("NaN", TimeSpan.from_days(math.nan)),
    ("infinite", TimeSpan.from_days(math.inf)),
    ("lost in the day count", TimeSpan.from_days(1e-13)),
    ("over ten million steps", TimeSpan.from_days(1e-7)),
]


@pytest.mark.parametrize("case, min_duration", BAD_DURATIONS, ids=[c[0] for c in BAD_DURATIONS])
def test_minimum_durations_a_scan_could_not_use_are_refused(case, min_duration, no_key_leaks):
    iss, site = satellite_of("ISS (ZARYA)"), Observatory(*SITES[0])
    t0 = iss.keplerian_state.epoch.days_since_1950
    # Refused before anything is propagated: a satellite without a propagator is refused alike.
    for satellite in (iss, Satellite()):
        with pytest.raises(ValueError):
            satellite.get_observatory_access_report([site], utc(t0), utc(t0 + 1.0), MIN_EL, min_duration)
    ephemeris = iss.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(5))
    site_ephemeris = Ephemeris(site.id, None, site.get_state_at_epoch(utc(t0)))
    with pytest.raises(ValueError):
        ephemeris.get_horizon_accesses(site_ephemeris, MIN_EL, min_duration)


@pytest.mark.parametrize("start_offset, end_offset", [(0.0, math.nan), (math.inf, 1.0), (0.0, -math.inf)],
                         ids=["NaN end", "infinite start", "infinite end"])
def test_spans_that_are_not_finite_are_refused(start_offset, end_offset, no_key_leaks):
    iss = satellite_of("ISS (ZARYA)")
    t0 = iss.keplerian_state.epoch.days_since_1950
    with pytest.raises(ValueError):
        iss.get_observatory_access_report([Observatory(*SITES[0])], utc(t0 + start_offset), utc(t0 + end_offset),
                                          MIN_EL, TimeSpan.from_minutes(2))


def test_reports_with_no_sites_or_no_satellite_states(no_key_leaks):
    iss = satellite_of("ISS (ZARYA)")
    t0 = iss.keplerian_state.epoch.days_since_1950
    start, end = utc(t0), Epoch.from_days_since_1950(t0 + 1.0, TimeSystem.TAI)
    report = iss.get_observatory_access_report([], start, end, 12.5, TimeSpan.from_minutes(3))
    assert report.accesses == []
    assert (report.start.days_since_1950, report.start.time_system) == (t0, TimeSystem.UTC)
    assert (report.end.days_since_1950, report.end.time_system) == (t0 + 1.0, TimeSystem.TAI)
    assert report.elevation_threshold == 12.5 and report.duration_threshold.in_minutes() == pytest.approx(3.0)
    sites = [Observatory(*s) for s in SITES]
    assert Satellite().get_observatory_access_report(sites, start, end, MIN_EL, TimeSpan.from_minutes(2)) is None
    # The verification set's 28350 decays about a day after its epoch: SGP4 fails part way.
    decaying = Satellite.from_tle(TLE.from_lines(*{l1[2:7]: (l1, l2) for l1, l2 in verification_sets()}["28350"]))
    d0 = decaying.keplerian_state.epoch.days_since_1950
    assert decaying.get_observatory_access_report(sites, utc(d0), utc(d0 + 2.0), MIN_EL,
                                                  TimeSpan.from_minutes(2)) is None


@pytest.mark.parametrize("start_system, end_system", [(TimeSystem.TAI, TimeSystem.TAI), (TimeSystem.UT1, TimeSystem.UTC),
                                                      (TimeSystem.UTC, TimeSystem.TAI), (TimeSystem.UT1, TimeSystem.UT1)])
def test_start_and_end_in_other_time_systems_cover_their_instants(start_system, end_system, no_key_leaks):
    # Like every product sampled from SGP4, the report covers the instants its epochs name: the
    # passes are those of the span between their UTC counts, and the report keeps the epochs as given.
    iss = satellite_of("ISS (ZARYA)")
    t0 = iss.keplerian_state.epoch.days_since_1950
    sites = [Observatory(*s) for s in SITES]
    min_duration = TimeSpan.from_minutes(2)
    start, end = Epoch.from_days_since_1950(t0, start_system), Epoch.from_days_since_1950(t0 + 1.0, end_system)
    utc_report = iss.get_observatory_access_report(sites, start.to_system(TimeSystem.UTC),
                                                   end.to_system(TimeSystem.UTC), MIN_EL, min_duration)
    report = iss.get_observatory_access_report(sites, start, end, MIN_EL, min_duration)
    assert [access_tuple(a) for a in report.accesses] == [access_tuple(a) for a in utc_report.accesses]
    assert (report.start.time_system, report.end.time_system) == (start_system, end_system)


@pytest.mark.parametrize("function", ["ExtEphStartEndTime", "ExtEphAddSatEphem"],
                         ids=["in a site's search on a worker", "in the satellite ephemeris"])
def test_an_abort_hands_every_ephemeris_back(function, no_key_leaks):
    iss = satellite_of("ISS (ZARYA)")
    t0 = iss.keplerian_state.epoch.days_since_1950
    sites = [Observatory(10.0 * i - 60.0, 25.0 * i, 0.0) for i in range(12)]
    no_key_leaks.fail_next(function)
    with pytest.raises(BaseException, match=f"^{function}: injected failure$") as raised:
        iss.get_observatory_access_report(sites, utc(t0), utc(t0 + 1.0), MIN_EL, TimeSpan.from_minutes(2))
    assert is_internal_abort(raised.value)
    del raised  # the fixture counts the keys once the traceback is gone
    assert iss.get_observatory_access_report(sites, utc(t0), utc(t0 + 1.0), MIN_EL,
                                             TimeSpan.from_minutes(2)).accesses


def test_the_report_does_not_depend_on_the_thread_count():
    code = """
        import vorantis._vorantis as root
        from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
        from vorantis._vorantis.elements import TLE
        from vorantis._vorantis.time import TimeSpan
        from conftest import trimmed_sample_sets, utc
        name, line_1, line_2 = trimmed_sample_sets()[0]
        iss = Satellite.from_tle(TLE.from_lines(line_1, line_2))
        t0 = iss.keplerian_state.epoch.days_since_1950
        sites = [Observatory(7.0 * i - 80.0, 23.0 * i, 0.1) for i in range(24)]
        for i, site in enumerate(sites):
            site.id = f"site-{i}"
        report = iss.get_observatory_access_report(sites, utc(t0), utc(t0 + 1.0), 5.0, TimeSpan.from_minutes(2))
        print(root.get_thread_count())
        for a in report.accesses:
            print(a.observatory_id, *(float.hex(v) for s in (a.start, a.end)
                                      for v in (s.epoch.days_since_1950, s.azimuth, s.elevation, s.range)))
    """
    one, eight = (run_python(code, env={"VORANTIS_NUM_THREADS": n}).stdout.splitlines() for n in ("1", "8"))
    assert (one[0], eight[0]) == ("1", "8")
    assert len(one) > 20 and one[1:] == eight[1:]


@pytest.mark.parametrize("argument, replace", [
    ("observatories", lambda args: args.update(observatories=Observatory(*SITES[0]))),
    ("observatories", lambda args: args.update(observatories=[Observatory(*SITES[0]), 3])),
    ("min_el", lambda args: args.update(min_el="10")),
    ("min_duration", lambda args: args.update(min_duration=120.0)),
    ("start", lambda args: args.update(start=25880.0)),
])
def test_arguments_of_the_wrong_type_are_named(argument, replace, no_key_leaks):
    args = dict(observatories=[], start=utc(25880.0), end=utc(25881.0), min_el=MIN_EL,
                min_duration=TimeSpan.from_minutes(2))
    replace(args)
    with pytest.raises(TypeError, match=f"^argument '{argument}': "):
        satellite_of("ISS (ZARYA)").get_observatory_access_report(**args)
    site = Observatory(*SITES[0])
    ephemeris = Ephemeris(site.id, None, site.get_state_at_epoch(utc(25880.0)))
    with pytest.raises(TypeError, match="^argument 'sensor': "):
        ephemeris.get_horizon_accesses(site, MIN_EL, TimeSpan.from_minutes(2))


def test_a_crossing_stays_in_its_step_when_the_straight_line_estimate_leaves_it(no_key_leaks):
    # A target held at 9.5 degrees over an equatorial site, then raised to 29.5 degrees in a
    # minute and lowered again: the elevation is flat at the sample before each crossing, so the
    # tangent there points hours away (off the span). Half-hour scan steps bracket the rise in
    # [30, 60] minutes and the set in [90, 120]; the crossings of 10 degrees are known exactly.
    site = Observatory(0.0, 0.0, 0.0)
    t0, width = 25880.0, 0.5  # day count, minutes

    def sigmoid(x):
        return 0.5 * (1.0 + math.tanh(0.5 * x))

    def elevation(minutes):
        return 9.5 + 20.0 * (sigmoid((minutes - 40.0) / width) - sigmoid((minutes - 110.0) / width))

    def site_position(minutes):
        p = site.get_state_at_epoch(utc(t0 + minutes / 1440.0)).position
        return np.array([p.x, p.y, p.z])

    def target_position(minutes):
        # At the equator the geodetic vertical is the radial: the target sits in the site's
        # east-up plane, at the elevation wanted, 1000 km away.
        p = site_position(minutes)
        up = p / np.linalg.norm(p)
        east = np.cross([0.0, 0.0, 1.0], up)
        east /= np.linalg.norm(east)
        el = math.radians(elevation(minutes))
        return p + 1000.0 * (math.cos(el) * east + math.sin(el) * up)

    from vorantis._vorantis.elements import CartesianState, CartesianVector
    from vorantis._vorantis.enums import ReferenceFrame

    def state(minutes, position, velocity):
        return CartesianState(utc(t0 + minutes / 1440.0), CartesianVector(*position), CartesianVector(*velocity),
                              ReferenceFrame.TEME)

    def target_state(minutes, h=1e-3):
        velocity = (target_position(minutes + h) - target_position(minutes - h)) / (2.0 * h * 60.0)
        return state(minutes, target_position(minutes), velocity)

    times = [i / 6.0 for i in range(181 * 6)]  # every 10 s over three hours
    target = Ephemeris("target", None, target_state(times[0]))
    site_ephemeris = Ephemeris(site.id, None, state(times[0], site_position(times[0]), (0.0, 0.0, 0.0)))
    for minutes in times[1:]:
        target.add_state(target_state(minutes))
        site_ephemeris.add_state(state(minutes, site_position(minutes), (0.0, 0.0, 0.0)))
    [access] = target.get_horizon_accesses(site_ephemeris, MIN_EL, TimeSpan.from_minutes(60))
    offset = -2.0 * width * math.atanh(0.95)  # where 20 sigmoid(x) = 0.5
    assert seconds_after(access.start.epoch, t0) == pytest.approx((40.0 + offset) * 60.0, abs=0.05)
    assert seconds_after(access.end.epoch, t0) == pytest.approx((110.0 - offset) * 60.0, abs=0.05)
    assert access.start.elevation == pytest.approx(MIN_EL, abs=1e-5)
    assert (access.satellite_id, access.observatory_id) == ("target", site.id)


def test_a_site_ephemeris_that_does_not_cover_the_span(no_key_leaks):
    iss, site = satellite_of("ISS (ZARYA)"), Observatory(*SITES[0])
    t0 = iss.keplerian_state.epoch.days_since_1950
    satellite_ephemeris = iss.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(5))
    min_duration = TimeSpan.from_minutes(2)

    def site_ephemeris(first, last):
        ephemeris = Ephemeris(site.id, None, site.get_state_at_epoch(utc(first)))
        for i in range(1, 101):
            ephemeris.add_state(site.get_state_at_epoch(utc(first + (last - first) * i / 100)))
        return ephemeris

    whole = passes(satellite_ephemeris.get_horizon_accesses(site_ephemeris(t0, t0 + 1.0), MIN_EL, min_duration),
                   site, t0)
    # No site state at the satellite's start: no search at all.
    assert satellite_ephemeris.get_horizon_accesses(site_ephemeris(t0 + 0.1, t0 + 1.0), MIN_EL, min_duration) is None
    # The site's states end half way: the scan ends there and keeps what it found.
    half = passes(satellite_ephemeris.get_horizon_accesses(site_ephemeris(t0, t0 + 0.5), MIN_EL, min_duration),
                  site, t0)
    kept = [p for p in whole if p[1] < 0.5 * 86400.0]
    assert 0 < len(half) == len(kept) < len(whole)
    assert np.allclose(half, kept, rtol=0.0, atol=5e-3)

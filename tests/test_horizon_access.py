"""Horizon accesses: a satellite's passes over ground sites, from Satellite.get_observatory_access_report
(sites in parallel) and Ephemeris.get_horizon_accesses, against skyfield's find_events, with the
span's edges, time systems, refused inputs and the keys the searches hand back."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Observatory, Satellite
from vorantis._vorantis.elements import TLE, Ephemeris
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

    def passes(self, name, site, t0, days, min_minutes):
        """(rise, set) in seconds after t0 of every pass that sets inside the span and lasts
        min_minutes; a pass under way at the start begins at 0."""
        satellite, topos = self.view(name, site)
        times, events = satellite.find_events(topos, self.time(t0, 0.0), self.time(t0, days * 86400.0),
                                              altitude_degrees=MIN_EL)
        rise = 0.0 if (satellite - topos).at(self.time(t0, 0.0)).altaz()[0].degrees >= MIN_EL else None
        found = []
        for t, event in zip(times, events):
            seconds = (t.tt - t0 - JD_OF_DS50_ZERO) * 86400.0 - TT_MINUS_UTC
            if event == 0:
                rise = seconds
            elif event == 2 and rise is not None:
                found.append((rise, seconds))
                rise = None
        return [p for p in found if p[1] - p[0] >= min_minutes * 60.0]

    def refine(self, name, site, t0, seconds, rising):
        """Each crossing of MIN_EL within a second of the given ones, to a microsecond."""
        satellite, topos = self.view(name, site)
        lo, hi = np.asarray(seconds) - 1.0, np.asarray(seconds) + 1.0
        for _ in range(22):
            mid = 0.5 * (lo + hi)
            up = (satellite - topos).at(self.time(t0, mid)).altaz()[0].degrees >= MIN_EL
            before = up == np.asarray(rising)
            lo, hi = np.where(before, lo, mid), np.where(before, mid, hi)
        return 0.5 * (lo + hi)


@pytest.fixture(scope="module")
def skyfield():
    return Skyfield()


def assert_same_passes(ours, theirs, skyfield, name, site, t0):
    assert len(ours) == len(theirs), (name, site, ours, theirs)
    for (rise, set_), (their_rise, their_set) in zip(ours, theirs):
        assert abs(rise - their_rise) < 1.0 and abs(set_ - their_set) < 1.0, (name, site, rise, set_)
    # Beyond find_events' half second: the crossings themselves (not a span start) agree to
    # milliseconds, what is left being the interpolation of the 5-minute ephemerides.
    rises = [r for r, _ in ours if r > 0.0]
    if rises:
        assert np.abs(np.array(rises) - skyfield.refine(name, site, t0, rises, True)).max() < 5e-3
    sets = [s for _, s in ours]
    if sets:
        assert np.abs(np.array(sets) - skyfield.refine(name, site, t0, sets, False)).max() < 5e-3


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

"""Satellite.get_plot_data against skyfield's geodetic positions, its Keplerian columns against the
two-body elements of the propagated states, the sample grid and epoch texts, and the refused steps."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch, TimeComponents, TimeSpan

from conftest import trimmed_sample_sets, utc, vectors

SETS = trimmed_sample_sets()
ISS = SETS[0]
MU_WGS72 = 398600.8  # km^3/s^2, the constant of the SGP4 states
COLUMNS = ("latitudes", "longitudes", "altitudes", "semi_major_axes", "eccentricities", "inclinations", "raans",
           "radii", "apogee_radii", "perigee_radii")


def satellite_of(lines):
    return Satellite.from_tle(TLE.from_lines(*lines))


def plot_over(sat, days, step_days, start_offset=0.0, system=TimeSystem.UTC):
    start = sat.keplerian_state.epoch.days_since_1950 + start_offset
    return sat.get_plot_data(Epoch.from_days_since_1950(start, system),
                             Epoch.from_days_since_1950(start + days, system), TimeSpan.from_days(step_days))


@pytest.mark.parametrize("name, line_1, line_2", SETS, ids=[s[0] for s in SETS])
def test_sub_points_match_skyfield(name, line_1, line_2, no_key_leaks):
    from skyfield.api import EarthSatellite, load, wgs84

    sat = satellite_of((name, line_1, line_2))
    plot = plot_over(sat, 0.5, 0.05)
    ts = load.timescale()
    start = sat.keplerian_state.epoch.days_since_1950
    t = ts.utc(1950, 1, start + 0.05 * np.arange(len(plot.epochs)))
    where = wgs84.geographic_position_of(EarthSatellite(line_1, line_2, ts=ts).at(t))
    # Both turn TEME into Earth-fixed axes with GMST-1982 and no polar motion; the rotation here
    # runs on UTC (no time-constants file: UT1 = UTC), skyfield's on UT1, so its longitudes are
    # taken back by the Earth's turn in UT1-UTC. What remains is WGS-72 (here) against WGS-84
    # (skyfield): 2 m of equatorial radius and a flattening that moves latitudes by ~1e-6 degree.
    earth_turn = t.dut1 * 360.98564736629 / 86400.0
    assert np.abs(np.array(plot.latitudes) - where.latitude.degrees).max() < 2e-5
    lon = (np.array(plot.longitudes) - where.longitude.degrees - earth_turn + 180.0) % 360.0 - 180.0
    assert np.abs(lon).max() < 5e-5
    assert np.abs(np.array(plot.altitudes) - where.elevation.km).max() < 0.005


def two_body_elements(position, velocity):
    """a, e, i, raan (degrees) of a state, from the energy, the eccentricity vector and the angular momentum."""
    r, v = np.linalg.norm(position), np.linalg.norm(velocity)
    a = 1.0 / (2.0 / r - v * v / MU_WGS72)
    h = np.cross(position, velocity)
    e_vector = np.cross(velocity, h) / MU_WGS72 - position / r
    inclination = math.degrees(math.acos(h[2] / np.linalg.norm(h)))
    raan = math.degrees(math.atan2(h[0], -h[1])) % 360.0
    return a, np.linalg.norm(e_vector), inclination, raan


@pytest.mark.parametrize("index", [0, 3, 6], ids=[SETS[i][0] for i in (0, 3, 6)])
def test_keplerian_columns_are_those_of_the_propagated_states(index, no_key_leaks):
    sat = satellite_of(SETS[index])
    plot = plot_over(sat, 1.0, 1 / 24)
    start = sat.keplerian_state.epoch.days_since_1950
    for k in range(len(plot.epochs)):
        position, velocity = vectors(sat.get_state_at_epoch(utc(start + k / 24)))
        a, e, inclination, raan = two_body_elements(position, velocity)
        assert plot.semi_major_axes[k] == pytest.approx(a, rel=1e-9)
        assert plot.eccentricities[k] == pytest.approx(e, abs=1e-9)
        assert plot.inclinations[k] == pytest.approx(inclination, abs=1e-8)
        assert (plot.raans[k] - raan + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-7)
        assert plot.radii[k] == pytest.approx(np.linalg.norm(position), rel=1e-10)
        assert plot.apogee_radii[k] == (1.0 + plot.eccentricities[k]) * plot.semi_major_axes[k]
        assert plot.perigee_radii[k] == (1.0 - plot.eccentricities[k]) * plot.semi_major_axes[k]
        assert plot.perigee_radii[k] <= plot.radii[k] <= plot.apogee_radii[k]


def test_samples_run_from_the_start_to_the_end_without_a_cap(no_key_leaks):
    sat = satellite_of(ISS)
    hourly = plot_over(sat, 1.0, 1 / 24)
    assert hourly.satellite_id == sat.id
    assert len(hourly.epochs) == 25 and all(len(getattr(hourly, c)) == 25 for c in COLUMNS)
    start = sat.keplerian_state.epoch
    assert hourly.epochs[0] == start.to_iso()
    assert hourly.epochs[-1] == Epoch.from_days_since_1950(start.days_since_1950 + 1.0, TimeSystem.UTC).to_iso()
    assert len(plot_over(sat, 1.0, 1.0).epochs) == 2  # start and end: the step is not cut to the span
    assert len(plot_over(sat, 1.0, 0.3).epochs) == 4  # the last sample before the end
    assert len(plot_over(sat, 0.0, 1.0).epochs) == 1
    assert plot_over(sat, -1.0, 1.0).epochs == []  # an end before the start: no sample, not None


def test_epoch_texts_print_the_label_and_the_samples_follow_the_instant(no_key_leaks):
    sat = satellite_of(ISS)
    components = TimeComponents(2020, 10, 28, 12, 3, 7.25)
    utc_plot, tai_plot = (sat.get_plot_data(Epoch.from_time_components(components, system),
                                            Epoch.from_time_components(components, system), TimeSpan.from_hours(1))
                          for system in (TimeSystem.UTC, TimeSystem.TAI))
    # Each text is the epoch's own count, as Epoch.to_iso writes it.
    assert utc_plot.epochs == tai_plot.epochs == [components.to_iso()] == ["2020-10-28T12:03:07.250"]
    # The TAI sample is the satellite 37 s earlier: where the UTC plot has it at that instant.
    instant = Epoch.from_time_components(components, TimeSystem.TAI).to_system(TimeSystem.UTC)
    earlier = sat.get_plot_data(instant, instant, TimeSpan.from_hours(1))
    assert tai_plot.latitudes == pytest.approx(earlier.latitudes, abs=1e-9)
    assert tai_plot.longitudes == pytest.approx(earlier.longitudes, abs=1e-9)
    moved = (tai_plot.latitudes[0] - utc_plot.latitudes[0], tai_plot.longitudes[0] - utc_plot.longitudes[0])
    assert math.hypot(*moved) > 1.0  # some 260 km of ground track


def test_properties_return_new_lists(no_key_leaks):
    plot = satellite_of(ISS).get_plot_data(utc(25870.0), utc(25870.1), TimeSpan.from_days(0.05))
    for column in ("epochs",) + COLUMNS:
        first = getattr(plot, column)
        first.append(0)
        second = getattr(plot, column)
        assert second is not first and len(second) == 3 == len(first) - 1
    with pytest.raises(AttributeError):
        plot.latitudes = []


def test_no_propagator_or_no_state_gives_none(no_key_leaks):
    assert Satellite().get_plot_data(utc(25000.0), utc(25001.0), TimeSpan.from_hours(1)) is None
    # A set whose orbit has decayed long before: SGP4 refuses the start.
    sat = satellite_of(ISS)
    late = sat.keplerian_state.epoch.days_since_1950 + 20000.0
    assert sat.get_plot_data(utc(late), utc(late + 1.0), TimeSpan.from_hours(1)) is None


@pytest.mark.parametrize("start, end, step, message", [
    (25870.0, 25871.0, 0.0, "finite number of days above 0"),
    (25870.0, 25871.0, -1 / 24, "finite number of days above 0"),
    (25870.0, 25871.0, math.nan, "finite number of days above 0"),
    (25870.0, 25871.0, math.inf, "finite number of days above 0"),
    (25870.0, 25871.0, 1e-13, "too small to advance the day count"),
    (0.0, 25871.0, 1e-13, "too small to advance the day count"),  # moves the start, not the end
    (25870.0, 25871.0, 1e-8, "more than 10000000 points"),
    (25870.0, math.inf, 1.0, "must be finite day counts"),
    (math.nan, 25871.0, 1.0, "must be finite day counts"),
], ids=["zero", "negative", "nan", "inf", "no-advance", "no-advance-at-the-end", "too-many", "inf-end", "nan-start"])
def test_steps_that_cannot_reach_the_end_are_refused(start, end, step, message, no_key_leaks):
    sat = satellite_of(ISS)
    with pytest.raises(ValueError, match=message):
        sat.get_plot_data(utc(start), utc(end), TimeSpan.from_days(step))


def test_ten_million_points_are_allowed_but_not_one_more():
    # Checked without a propagator, so the largest allowed span is not sampled.
    empty = Satellite()
    step = 1.0 / 1024  # exact in binary, so the count is exact
    assert empty.get_plot_data(utc(0.0), utc((10_000_000 - 1) * step), TimeSpan.from_days(step)) is None
    with pytest.raises(ValueError, match="more than 10000000 points"):
        empty.get_plot_data(utc(0.0), utc(10_000_000 * step), TimeSpan.from_days(step))

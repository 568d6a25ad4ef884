"""Ephemerides, plot data, close approaches and the constellation operations run without the
interpreter lock: Python threads running them at once get what they get one after the other."""
import threading

import pytest

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan

from conftest import trimmed_sample_sets, utc

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}
PAIRS = [("ISS (ZARYA)", "HST"), ("INTELSAT 26 (IS-26)", "ISS (ZARYA)")]


def workload(name_a, name_b):
    a, b = (Satellite.from_tle(TLE.from_lines(*SETS[n])) for n in (name_a, name_b))
    start = a.keplerian_state.epoch.days_since_1950
    step = TimeSpan.from_minutes(1)

    def run():
        ephemeris = a.get_ephemeris(utc(start), utc(start + 2.0), step)
        states = [ephemeris.get_state_at_epoch(utc(start + k / 1440.0)) for k in range(0, 2881, 97)]
        plot = b.get_plot_data(utc(start), utc(start + 2.0), step)
        approach = a.get_close_approach(b, utc(start), utc(start + 2.0), 1e5)
        return ([(s.position.x, s.position.y, s.position.z, s.velocity.x, s.velocity.y, s.velocity.z) for s in states],
                plot.latitudes, plot.longitudes, plot.radii,
                (approach.distance, approach.epoch.days_since_1950, approach.primary_id, approach.secondary_id))
    return run


def constellation_workload(names):
    from vorantis._vorantis.bodies import Constellation, Observatory
    from vorantis._vorantis.elements import TopocentricElements
    from vorantis._vorantis.enums import ReferenceFrame
    c = Constellation()
    for n in names:
        c.add(n, Satellite.from_tle(TLE.from_lines(*SETS[n])))
    site = Observatory(40.43, -4.25, 0.83)
    start = min(c[n].keplerian_state.epoch.days_since_1950 for n in names)
    t0, t1 = utc(start), utc(start + 1.0)

    def run():
        states = c.get_states_at_epoch(utc(start + 0.3))
        ephemerides = c.get_ephemeris(t0, t1, TimeSpan.from_minutes(5))
        horizon = c.get_horizon_access_report(site, t0, t1, 10.0, TimeSpan.from_minutes(2))
        vs_one = c.get_ca_report_vs_one(c[names[0]], t0, t1, 1e5)
        fov = site.get_field_of_view_report(t0, TopocentricElements(10.0, 30.0), 100.0, c, ReferenceFrame.TEME)
        return (sorted((k, s.position.x, s.velocity.z) for k, s in states.items()),
                sorted((k, e.get_state_at_epoch(utc(start + 0.51)).position.y) for k, e in ephemerides.items()),
                [(a.satellite_id, a.start.epoch.days_since_1950, a.end.epoch.days_since_1950) for a in horizon.accesses],
                [(a.secondary_id, a.distance) for a in vs_one.close_approaches],
                [(f.satellite_id, f.direction.right_ascension) for f in fov.candidates])
    return run


def satellite_runs():
    return [workload(*pair) for pair in PAIRS]


def constellation_runs():
    names = list(SETS)
    return [constellation_workload(names[::2]), constellation_workload(names[1::2])]


@pytest.mark.parametrize("make_runs", [satellite_runs, constellation_runs], ids=["satellites", "constellations"])
def test_threads_at_once_get_the_serial_results(make_runs, no_key_leaks):
    runs = make_runs()
    serial = [run() for run in runs]
    assert serial[0] != serial[1]
    # Two threads on each workload: the same objects are read by two threads at once as well.
    for _ in range(3):
        results = [None] * (2 * len(runs))

        def body(i):
            results[i] = runs[i % len(runs)]()

        threads = [threading.Thread(target=body, args=(i,)) for i in range(len(results))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert results == serial * 2


def probe_name(c):
    c.name = "probe"


def probe_keys(c):
    c.keys()


def long_operations():
    from vorantis._vorantis.bodies import Observatory
    from vorantis._vorantis.elements import TopocentricElements
    from vorantis._vorantis.enums import ReferenceFrame
    site = Observatory(40.43, -4.25, 0.83)
    day, step = TimeSpan.from_days(1), TimeSpan.from_minutes(5)
    return {
        "states": (lambda c, t: c.get_states_at_epoch(t), probe_name),
        "ephemerides": (lambda c, t: c.get_ephemeris(t, t + day, step), probe_name),
        "plot data": (lambda c, t: c.get_plot_data(t, t + day, step), probe_name),
        "horizon report": (lambda c, t: c.get_horizon_access_report(site, t, t + day, 10.0, step), probe_name),
        "report vs one": (lambda c, t: c.get_ca_report_vs_one(c["0"], t, t + day, 10.0), probe_name),
        "report vs many": (lambda c, t: c.get_ca_report_vs_many(t, t + day, 10.0), probe_name),
        "field of view": (lambda c, t: site.get_field_of_view_report(t, TopocentricElements(10.0, 30.0), 100.0, c,
                                                                     ReferenceFrame.TEME), probe_name),
        "step": (lambda c, t: c.step_to_epoch(t + day), probe_keys),
    }


@pytest.mark.parametrize("name", list(long_operations()))
def test_constellation_operations_let_other_threads_in(name, no_key_leaks):
    # Another thread reaches the constellation while the operation holds its borrow: only possible
    # when the operation runs without the interpreter lock.
    from vorantis._vorantis.bodies import Constellation
    operation, probe = long_operations()[name]
    c = Constellation()
    base = list(SETS.values())
    for k in range(200):
        c.add(str(k), Satellite.from_tle(TLE.from_lines(*base[k % len(base)])))
    t0 = utc(c["0"].keplerian_state.epoch.days_since_1950)
    met, done = [], threading.Event()

    def prober():
        while not done.is_set() and not met:
            try:
                probe(c)
            except RuntimeError as error:
                met.append(str(error))

    thread = threading.Thread(target=prober)
    thread.start()
    try:
        for _ in range(200):
            if met:
                break
            operation(c, t0)
    finally:
        done.set()
        thread.join()
    assert met and met[0] in ("Already borrowed", "Already mutably borrowed")

"""Ephemerides, plot data and close approaches run without the interpreter lock: Python threads
running them at once get what they get one after the other."""
import threading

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


def test_threads_at_once_get_the_serial_results(no_key_leaks):
    runs = [workload(*pair) for pair in PAIRS]
    serial = [run() for run in runs]
    assert serial[0] != serial[1]
    # Two threads on each pair: the same satellites are read by two threads at once as well.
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

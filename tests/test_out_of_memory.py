"""Sampling calls under an address-space limit: memory that runs out anywhere below the call (in
libsaal, in the core, on a pool worker) ends the call with MemoryError, every temporary key handed
back, and the process goes on: the same call over a short span gives what it gave before.

Each case runs in a fresh interpreter with a one-worker pool: the worker's thread-local blocks are
made by the first call, before the limit (glibc ends a process whose thread cannot get them), and
every member's work runs on that worker, not on the calling thread."""
import json
from pathlib import Path

import pytest

from conftest import run_python

TESTS = Path(__file__).resolve().parent

UNDER_LIMITS = """
import json, resource, sys
sys.path.insert(0, {tests!r})
from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan
from conftest import Saal, trimmed_sample_sets
import test_constellation as t

saal = Saal()
def keys():
    return [saal.live_keys(store) for store in ("tle", "sgp4", "ephemeris", "obs")]
def address_space_in_use():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))

satellite = t.satellite_of(t.SETS["ISS (ZARYA)"])
constellation = t.screening_constellation()
start = t.screening_start()
site = Observatory(40.43, -4.25, 0.83)

def call(days, step):
    end = start + TimeSpan.from_days(days)
    return {call}

def digest(result):
    # What the result says, in exact values: states, plotted altitudes, accesses.
    if hasattr(result, "items"):
        return sorted((key, digest(value)) for key, value in result.items())
    if hasattr(result, "get_state_at_epoch"):
        return [x.hex() for x in t.six(result.get_state_at_epoch(start + TimeSpan.from_minutes(30)))]
    if hasattr(result, "altitudes"):
        return [x.hex() for x in result.altitudes]
    return [(a.satellite_id, a.start.epoch.days_since_1950.hex(), a.end.elevation.hex()) for a in result]

short = digest(call(0.05, TimeSpan.from_minutes(5)))
before = keys()
hard = resource.getrlimit(resource.RLIMIT_AS)[1]
outcomes = []
for headroom in {headrooms}:
    resource.setrlimit(resource.RLIMIT_AS, (address_space_in_use() + (headroom << 20), hard))
    try:
        call({days}, TimeSpan.from_seconds(1))
        outcome = "returned"
    except MemoryError:
        outcome = "MemoryError"
    except BaseException as error:
        outcome = f"{{type(error).__name__}}: {{error}}"
    resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
    outcomes.append([headroom, outcome, keys() == before, digest(call(0.05, TimeSpan.from_minutes(5))) == short])
print(json.dumps(outcomes))
"""

HEADROOMS_MB = [24, 96, 384]

# (call, days sampled every second under the limit): each needs far more than the largest headroom.
CALLS = {
    "Satellite.get_ephemeris": ("satellite.get_ephemeris(start, end, step)", 100),
    "Satellite.get_plot_data": ("satellite.get_plot_data(start, end, step)", 100),
    "Constellation.get_ephemeris": ("constellation.get_ephemeris(start, end, step)", 10),
    "Constellation.get_plot_data": ("constellation.get_plot_data(start, end, step)", 10),
    # The access search samples each member every 5 minutes at most, whatever the step.
    "Constellation.get_horizon_access_report":
        ("constellation.get_horizon_access_report(site, start, end, 10.0, TimeSpan.from_minutes(2)).accesses", 3000),
}


@pytest.mark.parametrize("name", CALLS)
def test_a_sampling_call_that_runs_out_of_memory_raises_memory_error_and_hands_every_key_back(name):
    code, days = CALLS[name]
    result = run_python(UNDER_LIMITS.format(tests=str(TESTS), call=code, days=days, headrooms=HEADROOMS_MB),
                        env={"VORANTIS_NUM_THREADS": "1"}, timeout=300)
    outcomes = json.loads(result.stdout.splitlines()[-1])
    assert outcomes == [[headroom, "MemoryError", True, True] for headroom in HEADROOMS_MB]

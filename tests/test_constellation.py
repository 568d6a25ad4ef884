"""Constellations: the map of members, building one from a TLE catalog, and the operations over
every member that run on the thread pool, checked against the same calls made satellite by
satellite, against themselves across thread counts, and for the keys they leave behind."""
import itertools
import math
import sys

import pytest

from vorantis._vorantis.bodies import Constellation, Satellite
from vorantis._vorantis.catalogs import TLECatalog
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan

from conftest import is_internal_abort, run_python, trimmed_sample_sets, utc, with_checksum
from test_close_approach import lines_with

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}


def planted_partner(lines, satnum):
    """A set 10 degrees more inclined and 0.02 degrees ahead in mean anomaly: it crosses the base
    orbit's node a few km from the base satellite within the first revolution."""
    return lines_with(lines, satnum, inclination=float(lines[1][8:16]) + 10.0,
                      mean_anomaly=(float(lines[1][43:51]) + 0.02) % 360.0)


PLANTED = {
    "ISS partner": planted_partner(SETS["ISS (ZARYA)"], "90001"),
    "NOAA 19 partner": planted_partner(SETS["NOAA 19"], "90002"),
    "ONEWEB partner": planted_partner(SETS["ONEWEB-0012"], "90003"),
}
PLANTED_PAIRS = {("ISS (ZARYA)", "ISS partner"), ("NOAA 19", "NOAA 19 partner"), ("ONEWEB-0012", "ONEWEB partner")}


def satellite_of(lines, satellite_id=None):
    satellite = Satellite.from_tle(TLE.from_lines(*lines))
    if satellite_id is not None:
        satellite.id = satellite_id
    return satellite


def screening_constellation():
    """The sample sets and their planted partners, each stored under its own id (the set's name)."""
    constellation = Constellation()
    for name, lines in {**SETS, **PLANTED}.items():
        constellation.add(name, satellite_of(lines, name))
    return constellation


def screening_start():
    """The earliest epoch of the sets: a day from there holds every planted pair's first pass."""
    return utc(min(satellite_of(lines).keplerian_state.epoch.days_since_1950 for lines in SETS.values()))


@pytest.fixture
def start():
    return screening_start()


def six(state):
    p, v = state.position, state.velocity
    return (p.x, p.y, p.z, v.x, v.y, v.z)


def approaches(report):
    return {(a.primary_id, a.secondary_id): (a.epoch.days_since_1950, a.distance) for a in report.close_approaches}


# ---- map operations ----------------------------------------------------------------------------

def test_map_operations(no_key_leaks):
    c = Constellation()
    assert (c.count, c.name, c.keys()) == (0, None, [])
    iss, noaa = satellite_of(SETS["ISS (ZARYA)"]), satellite_of(SETS["NOAA 19"])
    c.add("a", iss)
    c["a"] = noaa  # replaces the member stored under "a"
    assert (c.count, c.keys()) == (1, ["a"])
    assert c["a"].id == noaa.id and c.get("a").norad_id == noaa.norad_id
    assert c.get("x") is None and c.remove("x") is None
    with pytest.raises(KeyError, match="^'Invalid key: x'$"):
        c["x"]
    c.name = "fleet"
    c.clear()
    assert (c.count, c.name) == (0, "fleet")
    c.name = None
    assert c.name is None


def test_members_are_copies_with_their_own_keys(no_key_leaks):
    satellite = satellite_of(SETS["ISS (ZARYA)"])
    c = Constellation()
    before = no_key_leaks.live_keys("sgp4")
    c.add("iss", satellite)
    got = c.get("iss")
    assert no_key_leaks.live_keys("sgp4") == before + 2  # the stored copy and the one handed out
    satellite.norad_id = 1
    assert c["iss"].norad_id == 25544
    del got
    c.remove("iss")
    assert no_key_leaks.live_keys("sgp4") == before


@pytest.mark.parametrize("action, error, text", [
    (lambda c: c.__delitem__("a"), NotImplementedError, "can't delete item"),
    (lambda c: delattr(c, "name"), AttributeError, "can't delete attribute"),
    (lambda c: c.__setitem__("a", 1), TypeError, "state"),
    (lambda c: c.add("a", 1), TypeError, "sat"),
    (lambda c: list(c), TypeError, "satellite_id"),
    (lambda c: "a" in c, TypeError, "satellite_id"),
])
def test_map_refusals(action, error, text):
    with pytest.raises(error, match=text):
        action(Constellation())


def test_from_tle_catalog_stores_every_set_under_its_id(no_key_leaks):
    catalog = TLECatalog()
    for lines in SETS.values():
        catalog.add(TLE.from_lines(*lines))
    catalog.name = "samples"
    c = Constellation.from_tle_catalog(catalog)
    assert (c.count, c.name) == (catalog.count, "samples")
    assert sorted(c.keys()) == sorted(catalog.keys())
    for key in c.keys():
        member = c[key]
        assert member.id == key
        assert member.norad_id == catalog[key].norad_id
    assert Constellation.from_tle_catalog(TLECatalog()).name is None


# ---- operations over members against the same calls one by one ---------------------------------

def test_states_equal_the_members_own_states(start, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    epoch = start + TimeSpan.from_hours(5)
    states = c.get_states_at_epoch(epoch)
    assert sorted(states) == sorted(c.keys())
    assert states.pop("no propagator") is None
    # The members go to SGP4 side by side in the vector kernel: one by one to 1e-9 km.
    for key, state in states.items():
        own = c[key].get_state_at_epoch(epoch)
        assert six(state)[:3] == pytest.approx(six(own)[:3], abs=1e-9, rel=0)
        assert six(state)[3:] == pytest.approx(six(own)[3:], abs=1e-12, rel=0)
        assert (state.epoch.days_since_1950, state.epoch.time_system) == (epoch.days_since_1950, epoch.time_system)


def assert_states_are_the_members_own(c, epoch):
    """Every member's state under its key, in the order of keys(), as the member itself gives it."""
    states = c.get_states_at_epoch(epoch)
    assert list(states) == c.keys()
    for key, state in states.items():
        assert six(state)[:3] == pytest.approx(six(c[key].get_state_at_epoch(epoch))[:3], abs=1e-9, rel=0)
    return states


@pytest.mark.parametrize("change", [
    lambda c, epoch: c.add("late", satellite_of(SETS["NOAA 19"])),
    lambda c, epoch: c.__setitem__("ISS (ZARYA)", satellite_of(SETS["NOAA 19"])),
    lambda c, epoch: c.remove("NOAA 19"),
    lambda c, epoch: c.clear(),
    # Enough new members to make the map grow and reorder its entries.
    lambda c, epoch: [c.add(f"late {i}", satellite_of(SETS["ONEWEB-0012"])) for i in range(64)],
    # Every member moves to new elements (and so a new set) in place.
    lambda c, epoch: c.step_to_epoch(epoch - TimeSpan.from_hours(1)),
], ids=["add", "replace", "remove", "clear", "grow", "step"])
def test_states_follow_every_change_of_members_after_a_call(change, start, no_key_leaks):
    c = screening_constellation()
    epoch = start + TimeSpan.from_hours(5)
    assert_states_are_the_members_own(c, epoch)
    change(c, epoch)
    assert_states_are_the_members_own(c, epoch)


def test_state_keys_keep_their_text(start, no_key_leaks):
    keys = ["ascii", "", "nul\x00inside", "Ærø-1", "衛星", "tab\tand ~"]
    c = Constellation()
    for key in keys:
        c.add(key, satellite_of(SETS["ISS (ZARYA)"]))
    states = c.get_states_at_epoch(start + TimeSpan.from_hours(1))
    assert sorted(states) == sorted(keys) and all(type(k) is str for k in states)


def test_state_keys_are_let_go_with_the_members(start, no_key_leaks):
    c = screening_constellation()
    epoch = start + TimeSpan.from_hours(5)
    states = c.get_states_at_epoch(epoch)
    key = next(iter(states))
    del states
    c.get_states_at_epoch(epoch)
    # Stepping drops the keys the states were labelled with while the interpreter lock is released.
    c.step_to_epoch(epoch)
    c.get_states_at_epoch(epoch)
    del c
    assert sys.getrefcount(key) == 2  # the name here and the call's argument


def test_ephemerides_equal_the_members_own_ephemerides(start, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    end, step = start + TimeSpan.from_hours(3), TimeSpan.from_minutes(7)
    ephemerides = c.get_ephemeris(start, end, step)
    assert sorted(ephemerides) == sorted(c.keys())
    assert ephemerides.pop("no propagator") is None
    probe = start + TimeSpan.from_minutes(100)
    for key, ephemeris in ephemerides.items():
        own = c[key].get_ephemeris(start, end, step)
        assert (ephemeris.satellite_id, ephemeris.number_of_states) == (key, own.number_of_states)
        assert six(ephemeris.get_state_at_epoch(probe)) == six(own.get_state_at_epoch(probe))


def test_plot_data_equals_the_members_own_plot_data(start, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    end, step = start + TimeSpan.from_hours(2), TimeSpan.from_minutes(30)
    plots = c.get_plot_data(start, end, step)
    assert sorted(plots) == sorted(k for k in c.keys() if k != "no propagator")
    for key, plot in plots.items():
        own = c[key].get_plot_data(start, end, step)
        assert (plot.epochs, plot.latitudes, plot.radii) == (own.epochs, own.latitudes, own.radii)


def test_step_to_epoch_moves_members_in_place_and_returns_copies_of_those_that_moved(start, no_key_leaks):
    c = screening_constellation()
    c.name = "fleet"
    c.add("no propagator", Satellite())
    target = start + TimeSpan.from_days(2)
    expected = {}
    for key in c.keys():
        own = c[key]
        if own.keplerian_state is not None:
            own.step_to_epoch(target)
            expected[key] = six(own.get_state_at_epoch(target))
    stepped = c.step_to_epoch(target)
    assert (stepped.name, sorted(stepped.keys())) == ("fleet", sorted(expected))
    assert c.count == len(expected) + 1
    for key, state in expected.items():
        assert six(stepped[key].get_state_at_epoch(target)) == state
        assert c[key].keplerian_state.epoch.days_since_1950 == stepped[key].keplerian_state.epoch.days_since_1950
    assert Constellation().step_to_epoch(target).count == 0


def test_a_member_that_cannot_step_is_left_out(start, no_key_leaks):
    c = Constellation()
    c.add("iss", satellite_of(SETS["ISS (ZARYA)"]))
    no_key_leaks.fail_next("Sgp4ReepochTLE")
    stepped = c.step_to_epoch(start + TimeSpan.from_days(1))
    assert stepped.count == 0 and c.count == 1


# ---- close-approach reports ---------------------------------------------------------------------

def test_report_vs_many_finds_every_pair_the_pairwise_search_finds_and_no_other(start, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    end, threshold = start + TimeSpan.from_days(1), 30.0
    report = c.get_ca_report_vs_many(start, end, threshold)
    assert (report.start.days_since_1950, report.end.days_since_1950, report.distance_threshold) == (
        start.days_since_1950, end.days_since_1950, threshold)
    found = approaches(report)
    assert len(found) == len(report.close_approaches)  # each pair once
    assert all(p != s for p, s in found)
    members = {key: c[key] for key in c.keys()}
    pairwise = {}
    for a, b in itertools.combinations(members, 2):
        approach = members[a].get_close_approach(members[b], start, end, threshold)
        if approach is not None:
            pairwise[frozenset((a, b))] = (approach.epoch.days_since_1950, approach.distance)
    assert {frozenset(pair) for pair in found} == set(pairwise)
    # Searched only where the screening lets a pair come near, each pair still meets its closest
    # approach exactly as the search over the whole span does.
    for pair, found_at in found.items():
        assert found_at == pairwise[frozenset(pair)]
    assert {frozenset(pair) for pair in PLANTED_PAIRS} <= set(pairwise)


# A Molniya orbit (e = 0.74): its ten-minute ephemeris strays kilometres from SGP4 near perigee.
MOLNIYA = (SETS["ISS (ZARYA)"][0],
           with_checksum("2 25544  63.4000 100.0000 7400000 270.0000   0.0000  2.00563000 0000"))


def crowded_constellation(count, seed=3):
    """`count` copies of the sample sets and a Molniya set at random nodes and mean anomalies, each
    under its own id: enough crossing orbits for the all-pairs screening to meet many near pairs and
    many far ones."""
    import random
    rng = random.Random(seed)
    constellation, base = Constellation(), list(SETS.values()) + [MOLNIYA]
    for k in range(count):
        line_1, line_2 = base[k % len(base)]
        number = f"{20000 + k:05d}"
        line_2 = line_2[:17] + f"{rng.uniform(0.0, 360.0):8.4f}" + line_2[25:]
        lines = lines_with((line_1, line_2), number, mean_anomaly=rng.uniform(0.0, 360.0))
        constellation.add(number, satellite_of(lines, number))
    return constellation


def test_report_vs_many_on_a_crowded_catalog_equals_every_member_searched_against_all(start, no_key_leaks):
    # Each member against the whole constellation finds every pair it is part of without any
    # screening but the prefilter; the all-pairs report must find exactly the same pairs.
    c = crowded_constellation(160)
    end, threshold = start + TimeSpan.from_days(1), 300.0
    many = {frozenset((a.primary_id, a.secondary_id)): a.distance
            for a in c.get_ca_report_vs_many(start, end, threshold).close_approaches}
    one = {}
    for key in c.keys():
        for a in c.get_ca_report_vs_one(c[key], start, end, threshold).close_approaches:
            if a.primary_id != a.secondary_id:
                one[frozenset((a.primary_id, a.secondary_id))] = a.distance
    assert len(many) > 50
    assert set(many) == set(one)
    assert all(many[pair] == pytest.approx(one[pair], abs=1e-6) for pair in many)


def test_report_vs_many_on_a_train_that_stays_within_the_threshold_equals_the_pairwise_searches(start, no_key_leaks):
    # Thirty members 0.004 degrees (some 0.5 km) apart along one orbit: every pair stays near all
    # day, and each must still come out once, at its own closest approach.
    iss = SETS["ISS (ZARYA)"]
    c = Constellation()
    for k in range(30):
        lines = lines_with(iss, f"{91000 + k}", mean_anomaly=(float(iss[1][43:51]) + 0.004 * k) % 360.0)
        c.add(f"car {k}", satellite_of(lines, f"car {k}"))
    end, threshold = start + TimeSpan.from_days(1), 10.0
    found = approaches(c.get_ca_report_vs_many(start, end, threshold))
    members = {key: c[key] for key in c.keys()}
    pairwise = {}
    for a, b in itertools.combinations(members, 2):
        approach = members[a].get_close_approach(members[b], start, end, threshold)
        if approach is not None:
            pairwise[(a, b)] = (approach.epoch.days_since_1950, approach.distance)
    assert len(pairwise) > 300
    assert found == pairwise


def test_report_vs_many_lists_the_earlier_member_as_primary(start, no_key_leaks):
    c = screening_constellation()
    order = {key: i for i, key in enumerate(c.keys())}
    report = c.get_ca_report_vs_many(start, start + TimeSpan.from_days(1), 30.0)
    assert report.close_approaches
    ranks = [(order[a.primary_id], order[a.secondary_id]) for a in report.close_approaches]
    assert all(p < s for p, s in ranks)
    assert ranks == sorted(ranks)


def test_report_vs_many_pairs_members_stored_under_other_keys_by_their_own_state(start, no_key_leaks):
    # Keyed apart from their ids, the members are still paired as themselves, and named by their ids.
    c = Constellation()
    c.add("first", satellite_of(SETS["ISS (ZARYA)"], "ISS"))
    c.add("second", satellite_of(PLANTED["ISS partner"], "partner"))
    report = c.get_ca_report_vs_many(start, start + TimeSpan.from_days(1), 30.0)
    assert {frozenset((a.primary_id, a.secondary_id)) for a in report.close_approaches} == {
        frozenset(("ISS", "partner"))}


def test_report_vs_one_equals_the_pairwise_search_of_every_member(start, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    given = c["ISS (ZARYA)"]
    end, threshold = start + TimeSpan.from_days(1), 30.0
    report = c.get_ca_report_vs_one(given, start, end, threshold)
    expected = {}
    for key in c.keys():
        approach = given.get_close_approach(c[key], start, end, threshold)
        if approach is not None:
            expected[(approach.primary_id, approach.secondary_id)] = (approach.epoch.days_since_1950,
                                                                      approach.distance)
    assert approaches(report) == expected
    assert len(report.close_approaches) == len(expected)
    # The member that is the given satellite itself is searched too: it is 0 km from itself.
    assert expected[("ISS (ZARYA)", "ISS (ZARYA)")][1] == 0.0
    assert ("ISS (ZARYA)", "ISS partner") in expected


def test_report_vs_one_with_a_satellite_without_ephemeris_is_empty(start, no_key_leaks):
    c = screening_constellation()
    end = start + TimeSpan.from_days(1)
    report = c.get_ca_report_vs_one(Satellite(), start, end, 50.0)
    assert report.close_approaches == []
    assert (report.start.days_since_1950, report.end.days_since_1950, report.distance_threshold) == (
        start.days_since_1950, end.days_since_1950, 50.0)


def test_an_empty_constellation_gives_empty_results(start, no_key_leaks):
    c, end = Constellation(), start + TimeSpan.from_days(1)
    assert c.get_states_at_epoch(start) == {}
    assert c.get_ephemeris(start, end, TimeSpan.from_hours(1)) == {}
    assert c.get_plot_data(start, end, TimeSpan.from_hours(1)) == {}
    assert c.get_ca_report_vs_many(start, end, 10.0).close_approaches == []
    assert c.get_ca_report_vs_one(satellite_of(SETS["HST"]), start, end, 10.0).close_approaches == []


@pytest.mark.parametrize("call", [
    lambda c, s: c.get_ephemeris(s, s + TimeSpan.from_days(1), TimeSpan.from_days(0.0)),
    lambda c, s: c.get_ephemeris(s, s + TimeSpan.from_days(1), TimeSpan.from_days(math.nan)),
    lambda c, s: c.get_plot_data(s, s + TimeSpan.from_days(1), TimeSpan.from_days(-1.0)),
    lambda c, s: c.get_plot_data(s, s + TimeSpan.from_days(1e6), TimeSpan.from_seconds(1e-3)),
    lambda c, s: c.get_ca_report_vs_many(s, utc(math.inf), 10.0),
    lambda c, s: c.get_ca_report_vs_one(c["HST"], utc(math.nan), s, 10.0),
], ids=["zero step", "nan step", "negative step", "too many points", "infinite end", "nan start"])
def test_sampling_that_cannot_finish_is_refused_before_any_work(call, start, no_key_leaks):
    c = screening_constellation()
    with pytest.raises(ValueError):
        call(c, start)


# ---- failures inside workers -------------------------------------------------------------------

@pytest.mark.parametrize("call", [
    lambda c, s: c.get_ephemeris(s, s + TimeSpan.from_hours(6), TimeSpan.from_minutes(10)),
    lambda c, s: c.get_ca_report_vs_many(s, s + TimeSpan.from_days(1), 30.0),
    lambda c, s: c.get_ca_report_vs_one(c["ISS (ZARYA)"], s, s + TimeSpan.from_days(1), 1e5),
], ids=["ephemerides", "report vs many", "report vs one"])
def test_an_abort_in_a_worker_ends_the_call_and_releases_every_partial_result(call, start, no_key_leaks):
    c = screening_constellation()
    no_key_leaks.fail_next("ExtEphAddSatEphem")
    with pytest.raises(BaseException) as caught:
        call(c, start)
    assert is_internal_abort(caught.value)
    assert "injected failure" in str(caught.value)
    # The constellation is intact and usable afterwards.
    assert len(c.get_ephemeris(start, start + TimeSpan.from_hours(1), TimeSpan.from_minutes(10))) == c.count


def test_a_member_without_a_state_at_the_epoch_gives_none(no_key_leaks):
    # With a B* of almost 1 the ISS decays within hours; its neighbour in the batch is unharmed.
    line_1, line_2 = SETS["ISS (ZARYA)"]
    c = Constellation()
    c.add("iss", satellite_of(SETS["ISS (ZARYA)"]))
    c.add("decaying", satellite_of((with_checksum(line_1[:53] + " 99999+0" + line_1[61:]), line_2)))
    epoch = c["iss"].keplerian_state.epoch + TimeSpan.from_days(1)
    states = c.get_states_at_epoch(epoch)
    assert states["decaying"] is None
    assert six(states["iss"]) == pytest.approx(six(c["iss"].get_state_at_epoch(epoch)), abs=1e-9, rel=0)


def test_a_refused_batch_call_is_an_internal_abort(start, no_key_leaks):
    c = screening_constellation()
    no_key_leaks.fail_next("Sgp4PropDs50UtcPosVelSets")
    with pytest.raises(BaseException, match="injected failure") as caught:
        c.get_states_at_epoch(start)
    assert is_internal_abort(caught.value)


# ---- independence from the thread count --------------------------------------------------------

THREAD_RUN = """
import json, sys
sys.path.insert(0, {tests!r})
from vorantis._vorantis.bodies import Observatory
from vorantis._vorantis.elements import TopocentricElements
from vorantis._vorantis.enums import ReferenceFrame
from vorantis._vorantis.time import TimeSpan
import test_constellation as t
c = t.screening_constellation()
start = t.screening_start()
end = start + TimeSpan.from_days(1)
stepped = c.step_to_epoch(end)
out = {{
    "order": c.keys(),
    "states": {{k: [x.hex() for x in t.six(s)] for k, s in c.get_states_at_epoch(start + TimeSpan.from_hours(3)).items()}},
    "ephemeris": {{k: [x.hex() for x in t.six(e.get_state_at_epoch(start + TimeSpan.from_minutes(77)))]
                   for k, e in c.get_ephemeris(start, end, TimeSpan.from_minutes(20)).items()}},
    "plots": {{k: [x.hex() for x in p.altitudes] for k, p in c.get_plot_data(start, end, TimeSpan.from_hours(2)).items()}},
    "many": [(a.primary_id, a.secondary_id, a.epoch.days_since_1950.hex(), a.distance.hex())
             for a in c.get_ca_report_vs_many(start, end, 30.0).close_approaches],
    "one": [(a.secondary_id, a.distance.hex())
            for a in c.get_ca_report_vs_one(c["NOAA 19"], start, end, 5000.0).close_approaches],
    "fov": [(f.satellite_id, f.direction.right_ascension.hex(), f.direction.declination.hex())
            for f in Observatory(40.43, -4.25, 0.83).get_field_of_view_report(
                start, TopocentricElements(10.0, 30.0), 100.0, c, ReferenceFrame.J2000).candidates],
    "horizon": [(a.satellite_id, a.start.epoch.days_since_1950.hex(), a.end.elevation.hex())
                for a in c.get_horizon_access_report(Observatory(40.43, -4.25, 0.83), start, end, 10.0,
                                                     TimeSpan.from_minutes(2)).accesses],
    "stepped": {{k: [x.hex() for x in t.six(stepped[k].get_state_at_epoch(end))] for k in stepped.keys()}},
}}
print(json.dumps(out, sort_keys=True))
"""


def test_results_are_bit_identical_on_one_and_on_eight_threads():
    from pathlib import Path
    code = THREAD_RUN.format(tests=str(Path(__file__).resolve().parent))
    outputs = [run_python(code, env={"VORANTIS_NUM_THREADS": n}).stdout for n in ("1", "8")]
    assert outputs[0] == outputs[1]
    assert '"many": [' in outputs[0] and '"many": []' not in outputs[0]
    assert '"horizon": []' not in outputs[0]

"""TLE keys in libsaal's store: one per set, handed back on release, never shared by copies, and
never left behind by a refusal."""
import gc
import re

import pytest

import vorantis._vorantis as root
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import SAALKeyMode
from vorantis._vorantis.saal import get_key_mode, set_key_mode

from conftest import is_internal_abort

ISS_1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
ISS_2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"


@pytest.fixture
def no_duplicates():
    """libsaal's NoDuplicates key mode for one test, DirectMemoryAccess again afterwards."""
    assert get_key_mode() == SAALKeyMode.DirectMemoryAccess
    set_key_mode(SAALKeyMode.NoDuplicates)
    try:
        yield
    finally:
        set_key_mode(SAALKeyMode.DirectMemoryAccess)


def test_each_set_owns_one_key_and_hands_it_back(no_key_leaks):
    saal = no_key_leaks
    before, sgp4_before = saal.live_keys("tle"), saal.live_keys("sgp4")
    first = TLE.from_lines(ISS_1, ISS_2)
    second = TLE.from_lines("ISS", ISS_1, ISS_2)
    assert saal.live_keys("tle") == before + 2
    assert saal.live_keys("sgp4") == sgp4_before  # a TLE alone registers nothing with SGP4
    del first
    assert saal.live_keys("tle") == before + 1
    assert second.lines == (ISS_1, ISS_2)  # the other set is untouched
    del second
    assert saal.live_keys("tle") == before


def test_many_sets_leave_nothing_behind(no_key_leaks):
    saal = no_key_leaks
    before = saal.live_keys("tle")
    tles = [TLE.from_lines(ISS_1, ISS_2) for _ in range(200)]
    assert saal.live_keys("tle") == before + 200
    tles.clear()
    gc.collect()
    assert saal.live_keys("tle") == before


@pytest.mark.parametrize("function,pattern", [
    ("TleAddSatFrArray", r"^TleAddSatFrArray: injected failure$"),
    ("TleLinesToArray", r"^TleLinesToArray: injected failure$"),
    # A NaN mean motion reaches the store, which refuses a non-finite slot.
    ("KozaiToBrouwer", r"^TleAddSatFrArray: slot \d+ is not finite$"),
    ("NToA", r"^TleAddSatFrArray: slot \d+ is not finite$"),
])
def test_refusals_on_the_way_in_are_value_errors_without_leaks(no_key_leaks, function, pattern):
    saal = no_key_leaks
    before = saal.live_keys("tle")
    saal.fail_next(function)
    with pytest.raises(ValueError) as raised:
        TLE.from_lines("ISS", ISS_1, ISS_2)
    assert re.match(pattern, str(raised.value)), str(raised.value)
    assert saal.live_keys("tle") == before
    assert TLE.from_lines(ISS_1, ISS_2).lines == (ISS_1, ISS_2)  # nothing stays armed or broken


def test_a_failed_print_is_a_value_error_and_the_set_stays_usable(no_key_leaks):
    tle = TLE.from_lines(ISS_1, ISS_2)
    no_key_leaks.fail_next("TleGPArrayToLines")
    with pytest.raises(ValueError, match="^TleGPArrayToLines: injected failure$"):
        tle.lines
    assert tle.lines == (ISS_1, ISS_2)


def test_no_duplicates_refuses_a_second_registration_of_one_set(no_key_leaks, no_duplicates):
    saal = no_key_leaks
    before = saal.live_keys("tle")
    first = TLE.from_lines(ISS_1, ISS_2)
    with pytest.raises(ValueError, match=r"^TleAddSatFrArray: satellite 25544 epoch 21448\.51782528 is already "
                                         r"loaded \(key \d+\) and the key mode is NoDuplicates$"):
        TLE.from_lines("ISS", ISS_1, ISS_2)
    assert saal.live_keys("tle") == before + 1
    # Handing the key back frees the set for a new registration.
    del first
    again = TLE.from_lines(ISS_1, ISS_2)
    assert saal.live_keys("tle") == before + 1
    del again


def test_direct_memory_access_registers_every_copy_of_one_set(no_key_leaks):
    assert get_key_mode() == SAALKeyMode.DirectMemoryAccess
    tles = [TLE.from_lines(ISS_1, ISS_2) for _ in range(3)]
    assert len({t.id for t in tles}) == 3


# ---- copies --------------------------------------------------------------------------------
# A TLE is copied (a new key) whenever another object takes it by value: a satellite built from it,
# a catalog that stores it. Each copier is used once it exists.

def copier(module, name):
    found = getattr(getattr(root, module, None), name, None)
    if found is None:
        pytest.skip(f"{module}.{name} is not built yet")
    return found


def test_a_satellite_takes_a_copy_with_its_own_key(no_key_leaks):
    Satellite = copier("bodies", "Satellite")
    saal = no_key_leaks
    before = saal.live_keys("tle")
    original = TLE.from_lines("ISS", ISS_1, ISS_2)
    satellite = Satellite.from_tle(original)
    assert saal.live_keys("tle") == before + 2
    epoch = original.epoch
    del original
    assert saal.live_keys("tle") == before + 1
    assert satellite.get_state_at_epoch(epoch) is not None  # the copy's key is still registered
    copies = [satellite.to_tle() for _ in range(3)]
    assert saal.live_keys("tle") == before + 4
    assert {c.id for c in copies} == {satellite.id}
    del satellite, copies
    assert saal.live_keys("tle") == before


def test_a_refused_copy_is_an_internal_abort_without_leaks(no_key_leaks):
    Satellite = copier("bodies", "Satellite")
    saal = no_key_leaks
    original = TLE.from_lines(ISS_1, ISS_2)
    before = saal.live_keys("tle")
    # The copy takes a new key for the stored set rather than registering it again.
    saal.fail_next("TleDuplicateSat")
    with pytest.raises(BaseException) as raised:
        Satellite.from_tle(original)
    assert is_internal_abort(raised.value)
    assert str(raised.value) == "TleDuplicateSat: injected failure"
    assert saal.live_keys("tle") == before
    assert original.lines == (ISS_1, ISS_2)


def test_under_no_duplicates_every_copy_is_refused(no_key_leaks, no_duplicates):
    Satellite = copier("bodies", "Satellite")
    original = TLE.from_lines(ISS_1, ISS_2)
    with pytest.raises(BaseException) as raised:
        Satellite.from_tle(original)
    assert is_internal_abort(raised.value)
    assert re.search(r"is already loaded \(key \d+\) and the key mode is NoDuplicates", str(raised.value))


def test_two_copies_of_one_catalog_entry_share_the_id_not_the_key(no_key_leaks):
    TLECatalog = copier("catalogs", "TLECatalog")
    saal = no_key_leaks
    before = saal.live_keys("tle")
    original = TLE.from_lines("ISS", ISS_1, ISS_2)
    catalog = TLECatalog()
    catalog.add(original)
    first, second = catalog.get(original.id), catalog[original.id]
    assert saal.live_keys("tle") == before + 4
    assert first.id == second.id == original.id
    assert first.lines == second.lines == original.lines and first.name == second.name == "ISS"
    del original, catalog
    del first
    assert saal.live_keys("tle") == before + 1
    assert second.lines == (ISS_1, ISS_2)
    del second
    assert saal.live_keys("tle") == before

"""Epoch as a value: construction, properties, arithmetic with TimeSpan and comparison."""
import math

import pytest

from vorantis._vorantis import enums, time

Epoch, TimeSpan = time.Epoch, time.TimeSpan
UTC, TAI, UT1, TT = (enums.TimeSystem.UTC, enums.TimeSystem.TAI, enums.TimeSystem.UT1, enums.TimeSystem.TT)


def test_an_epoch_holds_its_count_and_label_as_given():
    for count in (-1.0, 0.0, 27033.5, 1e300, -math.inf):
        for system in (UTC, TAI, UT1, TT):
            epoch = Epoch.from_days_since_1950(count, system)
            assert epoch.days_since_1950 == count and epoch.time_system == system
            assert epoch.time_system is not epoch.time_system  # a new object each time
    with pytest.raises(TypeError, match="^argument 'time_system': "):
        Epoch.from_days_since_1950(1.0, "UTC")
    with pytest.raises(TypeError, match="^argument 'days_since_1950': "):
        Epoch.from_days_since_1950("1.0", UTC)
    with pytest.raises(AttributeError):
        Epoch.from_days_since_1950(1.0, UTC).days_since_1950 = 2.0


def test_adding_and_subtracting_spans_keeps_the_label():
    epoch = Epoch.from_days_since_1950(100.0, TAI)
    later = epoch + TimeSpan.from_days(1.5)
    earlier = epoch - TimeSpan.from_days(1.5)
    assert (later.days_since_1950, later.time_system) == (101.5, TAI)
    assert (earlier.days_since_1950, earlier.time_system) == (98.5, TAI)
    assert (epoch + TimeSpan.from_hours(-24)).days_since_1950 == 99.0


def test_operands_that_are_not_spans_or_epochs():
    epoch = Epoch.from_days_since_1950(100.0, UTC)
    span = TimeSpan.from_days(1.0)
    for bad in (lambda: epoch + 1.0, lambda: span + epoch, lambda: epoch + epoch, lambda: 1.0 - epoch,
                lambda: span - epoch):
        with pytest.raises(TypeError, match="unsupported operand"):
            bad()
    with pytest.raises(TypeError, match="^Unsupported operand type for -$"):
        epoch - 1.0
    with pytest.raises(TypeError, match="^Unsupported operand type for -$"):
        epoch - "2024-01-01T00:00:00"


def test_subtracting_epochs_converts_the_right_one_to_the_left_system():
    utc = Epoch.from_iso("2024-01-05T12:00:00", UTC)
    tai = Epoch.from_days_since_1950(utc.days_since_1950, TAI)  # the same count, 37 s earlier
    assert (utc - tai).in_seconds() == pytest.approx(37.0, abs=1e-6)
    assert (tai - utc).in_seconds() == pytest.approx(-37.0, abs=1e-6)
    tt = utc.to_system(TT)
    assert (tt - utc).in_seconds() == pytest.approx(0.0, abs=1e-6)
    assert (utc - Epoch.from_iso("2024-01-04T12:00:00", UTC)).in_days() == 1.0
    assert (utc - utc).in_days() == 0.0
    # A UT1 operand is taken back to UTC (UT1 = UTC without time constants).
    assert (utc - Epoch.from_days_since_1950(utc.days_since_1950, UT1)).in_days() == 0.0


def test_comparisons_order_by_count_and_equality_needs_the_label():
    utc = Epoch.from_days_since_1950(100.0, UTC)
    tai = Epoch.from_days_since_1950(100.0, TAI)
    later = Epoch.from_days_since_1950(100.5, UTC)
    assert (utc == tai, utc != tai, utc <= tai, utc >= tai, utc < tai, utc > tai) == (
        False, False, True, True, False, False)
    assert utc == Epoch.from_days_since_1950(100.0, UTC) and not utc != Epoch.from_days_since_1950(100.0, UTC)
    assert utc < later and later > tai and utc != later and not utc == later
    # No conversion: a TAI count below a UTC count compares as lower even when it is later.
    assert Epoch.from_days_since_1950(99.9999, TAI) < Epoch.from_days_since_1950(100.0, UTC)
    nan = Epoch.from_days_since_1950(math.nan, UTC)
    assert not (nan == nan) and nan != nan and not (nan < utc)


def test_comparing_with_other_types_falls_back_to_python():
    epoch = Epoch.from_days_since_1950(100.0, UTC)
    assert (epoch == 100.0) is False and (epoch != 100.0) is True
    with pytest.raises(TypeError):
        epoch < 100.0
    with pytest.raises(TypeError):
        hash(epoch)
    assert sorted([Epoch.from_days_since_1950(c, UTC) for c in (3.0, 1.0, 2.0)])[0].days_since_1950 == 1.0


def test_conversion_keeps_its_input_and_gives_a_new_epoch():
    epoch = Epoch.from_iso("2024-01-05T12:00:00", UTC)
    tai = epoch.to_system(TAI)
    assert epoch.time_system == UTC and tai.time_system == TAI
    assert tai.to_system(UTC) == epoch
    with pytest.raises(TypeError, match="^argument 'time_system': "):
        epoch.to_system(1)

"""Epoch time-system conversions and Greenwich angles against astropy and ERFA.

An Epoch holds a day count in a double, so near 2020 its resolution is one ulp of about 24000 days,
0.3 microseconds; conversions are compared to astropy within that resolution (ULPS ulps), and the
Greenwich angle against erfa.gmst82 of the same count to 1e-12 rad.
"""
import json
import math
from datetime import datetime
from fractions import Fraction
from pathlib import Path

import erfa
import pytest
from astropy.time import Time
from astropy.utils import iers

from conftest import run_python

from vorantis._vorantis import enums, time

Epoch, TimeSpan = time.Epoch, time.TimeSpan
UTC, TAI, UT1, TT = (enums.TimeSystem.UTC, enums.TimeSystem.TAI, enums.TimeSystem.UT1, enums.TimeSystem.TT)
DS50_JD = 2433281.5
ULPS = 1
DATA = Path(__file__).parent / "data"
IERS_FILE = DATA / "time_constants_iers.txt"

iers.conf.auto_download = False
# ERFA calls years past its leap-second table "dubious"; that is expected here.
pytestmark = pytest.mark.filterwarnings("ignore::erfa.ErfaWarning")


def ds50(t):
    """The astropy time as a day count since 1950 in its own scale (one rounding). Not for UTC:
    astropy's UTC Julian date stretches a leap-second day to 86401 s."""
    assert t.scale != "utc"
    return (t.jd1 - DS50_JD) + t.jd2


def utc_count(iso):
    """The UTC day count of a text, days of 86400 s since 1949-12-31 (the count's own definition)."""
    instant = datetime.fromisoformat(iso)
    delta = instant - datetime(1949, 12, 31)
    return float(Fraction(delta.days) + Fraction(delta.seconds * 10**6 + delta.microseconds, 86400 * 10**6))


def assert_count(actual, expected, ulps=ULPS):
    assert abs(actual - expected) <= ulps * math.ulp(expected), (actual, expected, (actual - expected) * 86400)


# Instants on both sides of leap seconds (and in the drifting-offset years before 1972).
LEAP_INSTANTS = [
    "1965-06-01T12:00:00", "1971-12-31T23:59:59.000", "1972-01-01T00:00:00",
    "1972-06-30T23:59:59.999", "1972-07-01T00:00:00", "1982-06-30T23:59:59.5", "1982-07-01T00:00:00.5",
    "1998-12-31T23:59:59.999", "1999-01-01T00:00:00", "2005-12-31T23:59:59.9", "2006-01-01T00:00:00.001",
    "2012-06-30T23:59:59.999", "2012-07-01T00:00:00", "2015-06-30T23:59:59.999", "2015-07-01T00:00:00",
    "2016-12-31T23:59:59.000", "2016-12-31T23:59:59.999", "2017-01-01T00:00:00", "2017-01-01T00:00:00.001",
    "2024-01-05T12:03:07.250", "2049-06-30T12:00:00",
]


@pytest.mark.parametrize("iso", LEAP_INSTANTS)
def test_utc_tai_and_tt_follow_astropy(iso):
    utc = Time(iso, scale="utc")
    epoch = Epoch.from_iso(iso, UTC)
    assert_count(epoch.days_since_1950, utc_count(iso))
    tai = epoch.to_system(TAI)
    assert tai.time_system == TAI
    assert_count(tai.days_since_1950, ds50(utc.tai))
    assert_count(epoch.to_system(TT).days_since_1950, ds50(utc.tt))
    # And back from astropy's own TAI and TT counts.
    assert_count(Epoch.from_days_since_1950(ds50(utc.tai), TAI).to_system(UTC).days_since_1950, utc_count(iso))
    assert_count(Epoch.from_days_since_1950(ds50(utc.tt), TT).to_system(UTC).days_since_1950, utc_count(iso))
    assert_count(Epoch.from_days_since_1950(ds50(utc.tt), TT).to_system(TAI).days_since_1950, ds50(utc.tai))


def test_the_inserted_second_of_2016():
    # A day count has no place for 23:59:60: the text reads as the next midnight, and every TAI
    # instant of the inserted second goes back to that midnight, the step's own instant.
    midnight = Epoch.from_iso("2017-01-01T00:00:00", UTC)
    leap = Epoch.from_iso("2016-12-31T23:59:60.000", UTC)
    assert leap == midnight
    assert_count(leap.to_system(TAI).days_since_1950, ds50(Time("2017-01-01T00:00:00", scale="utc").tai))
    for inside in ("2016-12-31T23:59:60.000", "2016-12-31T23:59:60.500", "2016-12-31T23:59:60.999"):
        tai = Epoch.from_days_since_1950(ds50(Time(inside, scale="utc").tai), TAI)
        assert tai.to_system(UTC) == midnight, inside
    # Two seconds of TAI pass between 23:59:59 and that midnight, one in the UTC count.
    before = Epoch.from_iso("2016-12-31T23:59:59.000", UTC)
    assert (midnight.to_system(TAI) - before.to_system(TAI)).in_seconds() == pytest.approx(2.0, abs=1e-6)
    assert (midnight - before).in_seconds() == pytest.approx(1.0, abs=1e-6)


def test_tt_is_tai_plus_32_184_s_both_ways():
    for count in (-5000.25, 0.0, 24473.0, 27033.5):
        tai = Epoch.from_days_since_1950(count, TAI)
        tt = tai.to_system(TT)
        assert (tt.days_since_1950 - count) * 86400 == pytest.approx(32.184, abs=1e-6)
        assert_count(tt.to_system(TAI).days_since_1950, count)


def test_same_system_is_the_identity_for_every_count():
    for system in (UTC, TAI, UT1, TT):
        for count in (-1.0, 0.0, 27033.123456789, 1e300, -1e300, math.inf, -math.inf):
            converted = Epoch.from_days_since_1950(count, system).to_system(system)
            assert converted.days_since_1950 == count and converted.time_system == system
        assert math.isnan(Epoch.from_days_since_1950(math.nan, system).to_system(system).days_since_1950)


def test_minus_one_is_an_ordinary_day_count():
    epoch = Epoch.from_iso("1949-12-30T00:00:00", UTC)
    assert epoch.days_since_1950 == -1.0
    assert epoch.to_system(TAI).days_since_1950 == -1.0  # no offset before 1960
    assert epoch.to_system(TT).days_since_1950 == pytest.approx(-1.0 + 32.184 / 86400, abs=1e-12)


def test_without_time_constants_ut1_is_utc():
    # This process never loads a file (the tests that do run in their own processes).
    from vorantis._vorantis import time_func_interface
    assert not time_func_interface.time_constants_loaded()
    epoch = Epoch.from_iso("2024-01-05T12:03:07.250", UTC)
    assert epoch.to_system(UT1).days_since_1950 == epoch.days_since_1950
    assert Epoch.from_days_since_1950(epoch.days_since_1950, UT1).to_system(UTC) == epoch
    tai = epoch.to_system(TAI)
    assert_count(tai.to_system(UT1).days_since_1950, epoch.days_since_1950)
    assert_count(Epoch.from_days_since_1950(epoch.days_since_1950, UT1).to_system(TAI).days_since_1950,
                 tai.days_since_1950)


@pytest.mark.parametrize("count", [math.nan, math.inf, -math.inf, 1e300, -1e300])
def test_extreme_counts_convert_without_error(count):
    for source in (UTC, TAI, UT1, TT):
        for target in (UTC, TAI, UT1, TT):
            out = Epoch.from_days_since_1950(count, source).to_system(target).days_since_1950
            if math.isnan(count):
                assert math.isnan(out)
            else:
                assert out == count  # an offset of seconds cannot move these


def test_a_failed_conversion_raises_runtime_error_with_libsaal_text(saal_lib):
    epoch = Epoch.from_days_since_1950(27033.5, UTC)
    saal_lib.fail_next("UTCToTAI")
    with pytest.raises(RuntimeError, match=r"^UTC to TAI conversion failed: UTCToTAI: injected failure$"):
        epoch.to_system(TAI)
    saal_lib.fail_next("TAIToUT1")
    with pytest.raises(RuntimeError, match=r"^UT1 to TT conversion failed: TAIToUT1: injected failure$"):
        Epoch.from_days_since_1950(27033.5, UT1).to_system(TT)
    saal_lib.disarm()


def test_greenwich_angles_and_epoch_differences_abort_on_a_failed_conversion(saal_lib):
    utc = Epoch.from_days_since_1950(27033.5, UTC)
    saal_lib.fail_next("UTCToUT1")
    with pytest.raises(BaseException) as caught:
        utc.to_fk5_greenwich_angle()
    assert type(caught.value).__name__ == "InternalError"
    assert str(caught.value) == "UTC to UT1 conversion failed: UTCToUT1: injected failure"
    saal_lib.fail_next("TAIToUTC")
    with pytest.raises(BaseException) as caught:
        utc - Epoch.from_days_since_1950(27033.5, TAI)
    assert type(caught.value).__name__ == "InternalError"
    assert "TAI to UTC conversion failed" in str(caught.value)
    saal_lib.disarm()


def test_fk5_greenwich_angle_is_the_iau_1982_mean_sidereal_time():
    # Any system reaches UT1 first; here UT1 = UTC (no time constants in this process).
    for count in (-18262.0, 0.5, 7305.0, 18263.5, 24472.999999, 27033.50216724537, 36525.75):
        for system in (UT1, UTC):
            angle = Epoch.from_days_since_1950(count, system).to_fk5_greenwich_angle()
            ut1 = Epoch.from_days_since_1950(count, system).to_system(UT1).days_since_1950
            assert abs(angle - erfa.gmst82(DS50_JD, ut1)) < 1e-12
            assert 0.0 <= angle < 2 * math.pi
    assert Epoch.from_days_since_1950(18263.5, UT1).to_fk5_greenwich_angle() == pytest.approx(4.8949612128, abs=1e-9)


def test_fk4_greenwich_angle_stays_within_a_nanoradian_of_fk5_over_a_century():
    for count in range(1, 36525, 997):
        epoch = Epoch.from_days_since_1950(count + 0.123, UT1)
        difference = epoch.to_fk4_greenwich_angle() - erfa.gmst82(DS50_JD, count + 0.123)
        assert abs((difference + math.pi) % (2 * math.pi) - math.pi) < 1e-9


def test_greenwich_angles_of_non_finite_counts_are_nan():
    for count in (math.nan, math.inf):
        for system in (UTC, UT1, TT):
            epoch = Epoch.from_days_since_1950(count, system)
            assert math.isnan(epoch.to_fk5_greenwich_angle()) and math.isnan(epoch.to_fk4_greenwich_angle())


# ---- with a time-constants file (fresh processes: loading changes libsaal for good) -------

UT1_INSTANTS = [
    "2016-10-01T00:00:00", "2016-11-15T06:30:00", "2016-12-31T12:00:00", "2016-12-31T23:59:59.5",
    "2017-01-01T00:00:00", "2017-01-01T00:00:00.5", "2017-02-14T21:17:33.125", "2024-01-01T00:00:00",
    "2024-02-10T18:00:00.123", "2024-02-28T23:00:00",
]

PROBE = """
import json, sys
from vorantis._vorantis import enums, time, time_func_interface as tfi
S = enums.TimeSystem
before = tfi.time_constants_loaded()
tfi.load_time_constants(sys.argv[1] if len(sys.argv) > 1 else {path!r})
out = {{"before": before, "after": tfi.time_constants_loaded(), "rows": []}}
for iso in {instants!r}:
    utc = time.Epoch.from_iso(iso, S.UTC)
    ut1 = utc.to_system(S.UT1)
    tai = utc.to_system(S.TAI)
    out["rows"].append({{
        "utc": utc.days_since_1950, "ut1": ut1.days_since_1950, "tai": tai.days_since_1950,
        "raw_ut1": tfi.ds50_utc_to_ut1(utc.days_since_1950),
        "tai_to_ut1": tai.to_system(S.UT1).days_since_1950,
        "tt_to_ut1": utc.to_system(S.TT).to_system(S.UT1).days_since_1950,
        "ut1_to_utc": ut1.to_system(S.UTC).days_since_1950,
        "ut1_to_tai": ut1.to_system(S.TAI).days_since_1950,
        "ut1_to_tt": ut1.to_system(S.TT).days_since_1950,
        "gmst": utc.to_fk5_greenwich_angle(),
    }})
print(json.dumps(out))
"""


def with_iers_ut1(iso):
    t = Time(iso, scale="utc")
    t.delta_ut1_utc = iers.IERS_B.open().ut1_utc(t)
    return t


def test_ut1_from_a_time_constants_file_follows_astropy_iers_tables():
    result = json.loads(run_python(PROBE.format(path=str(IERS_FILE), instants=UT1_INSTANTS)).stdout)
    assert result["before"] is False and result["after"] is True
    for iso, row in zip(UT1_INSTANTS, result["rows"]):
        t = with_iers_ut1(iso)
        assert_count(row["utc"], utc_count(iso))
        assert_count(row["ut1"], ds50(t.ut1))
        assert row["raw_ut1"] == row["ut1"]
        assert_count(row["tai_to_ut1"], ds50(t.ut1))
        assert_count(row["tt_to_ut1"], ds50(t.ut1))
        assert_count(row["ut1_to_utc"], utc_count(iso))
        assert_count(row["ut1_to_tai"], ds50(t.tai))
        assert_count(row["ut1_to_tt"], ds50(t.tt))
        # Against astropy's own two-part UT1 the count's resolution (0.3 us) shows as ~2e-11 rad.
        assert abs(row["gmst"] - erfa.gmst82(t.ut1.jd1, t.ut1.jd2)) < 5e-11
        assert abs(row["gmst"] - erfa.gmst82(DS50_JD, row["ut1"])) < 1e-12


def test_a_ut1_instant_inside_the_inserted_second_goes_to_the_step_instant():
    # UT1 runs on through the inserted second while the UTC count cannot: those UT1 instants map
    # to 0h UTC of the leap date, as TAI instants of that second do.
    code = PROBE.format(path=str(IERS_FILE), instants=[]) + """
step = time.Epoch.from_iso("2017-01-01T00:00:00", S.UTC)
ut1_step = step.to_system(S.UT1).days_since_1950
inside = [time.Epoch.from_days_since_1950(ut1_step - k / 86400.0, S.UT1).to_system(S.UTC).days_since_1950
          for k in (0.1, 0.5, 0.9)]
print(json.dumps({"step": step.days_since_1950, "inside": inside}))
"""
    lines = run_python(code).stdout.strip().splitlines()
    result = json.loads(lines[-1])
    assert result["inside"] == [result["step"]] * 3

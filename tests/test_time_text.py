"""Time text: the ISO 8601 form and reader, the four date-time groups, TimeComponents and TimeSpan.

Expected texts come from Python's own datetime and printf-style formatting, or are written out
by hand where the table says so.
"""
import math
import random
from datetime import datetime, timedelta, timezone
from decimal import Decimal
from fractions import Fraction

import pytest

from vorantis._vorantis import enums, time

Epoch, TimeSpan, TimeComponents = time.Epoch, time.TimeSpan, time.TimeComponents
UTC, TAI = enums.TimeSystem.UTC, enums.TimeSystem.TAI
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def utc_count(instant):
    """Days of 86400 s since 1949-12-31T00:00 (exact, then rounded once)."""
    delta = instant - datetime(1949, 12, 31)
    return float(Fraction(delta.days) + Fraction(delta.seconds * 10**6 + delta.microseconds, 86400 * 10**6))


def refused(call, *args):
    """Runs a call that must refuse its text with a plain ValueError; returns its message."""
    with pytest.raises(Exception) as caught:
        call(*args)
    assert type(caught.value) is ValueError, repr(caught.value)
    return str(caught.value)


# ---- date-time groups ---------------------------------------------------------------------

# iso in, to_iso, DTG20, DTG19, DTG17, DTG15 (written out by hand).
DTG_TABLE = [
    ("2024-01-05T12:03:07.250", "2024-01-05T12:03:07.250",
     "2024/005 1203 07.250", "2024Jan05120307.250", "2024/005.50216725", "24005120307.250"),
    # Rounding to the millisecond carries through the year; the ISO form does not carry.
    ("2024-12-31T23:59:59.9996", "2024-12-31T23:59:60.000",
     "2025/001 0000 00.000", "2025Jan01000000.000", "2025/001.00000000", "25001000000.000"),
    ("2024-12-31T00:00:00.0004", "2024-12-31T00:00:00.000",
     "2024/366 0000 00.000", "2024Dec31000000.000", "2024/366.00000000", "24366000000.000"),
    ("2024-03-01T08:00:00.0006", "2024-03-01T08:00:00.001",
     "2024/061 0800 00.001", "2024Mar01080000.001", "2024/061.33333334", "24061080000.001"),
    ("2020-12-31T06:07:08.009", "2020-12-31T06:07:08.009",
     "2020/366 0607 08.009", "2020Dec31060708.009", "2020/366.25495381", "20366060708.009"),
    # 1950 is outside the two-digit years (1957-2056).
    ("1950-01-01T00:00:00", "1950-01-01T00:00:00.000",
     "1950/001 0000 00.000", "1950Jan01000000.000", "1950/001.00000000", ""),
    ("1957-01-01T00:00:00", "1957-01-01T00:00:00.000",
     "1957/001 0000 00.000", "1957Jan01000000.000", "1957/001.00000000", "57001000000.000"),
    ("2049-12-31T23:59:59.999", "2049-12-31T23:59:59.999",
     "2049/365 2359 59.999", "2049Dec31235959.999", "2049/365.99999999", "49365235959.999"),
    ("2056-12-31T12:00:00", "2056-12-31T12:00:00.000",
     "2056/366 1200 00.000", "2056Dec31120000.000", "2056/366.50000000", "56366120000.000"),
]

# Seconds a text may move an instant: half its last digit (DTG17: 1e-8 day), plus rounding.
RESOLUTION = {"20": 0.0005, "19": 0.0005, "17": 0.000432, "15": 0.0005, "iso": 0.0005}


@pytest.mark.parametrize("row", DTG_TABLE, ids=[r[0] for r in DTG_TABLE])
def test_text_forms_round_trip(row):
    iso, iso_out, *dtgs = row
    epoch = Epoch.from_iso(iso, UTC)
    assert epoch.days_since_1950 == utc_count(datetime.fromisoformat(iso))
    texts = {"iso": epoch.to_iso(), "20": epoch.to_dtg_20(), "19": epoch.to_dtg_19(), "17": epoch.to_dtg_17(),
             "15": epoch.to_dtg_15()}
    assert [texts[k] for k in ("iso", "20", "19", "17", "15")] == [iso_out, *dtgs]
    for form, text in texts.items():
        if not text:
            continue
        back = Epoch.from_iso(text, TAI) if form == "iso" else Epoch.from_dtg(text, TAI)
        assert back.time_system == TAI
        assert abs(back.days_since_1950 - epoch.days_since_1950) * 86400 <= RESOLUTION[form] + 1e-6, (form, text)
        if form != "iso":
            assert getattr(back, f"to_dtg_{form}")() == text


def test_text_forms_match_datetime_over_the_two_digit_years():
    rng = random.Random(1957)
    start, span = datetime(1957, 1, 1), (datetime(2057, 1, 1) - datetime(1957, 1, 1)).total_seconds()
    for _ in range(300):
        # Whole milliseconds plus 0.1 ms, so that rounding to the millisecond is never a tie.
        instant = start + timedelta(milliseconds=rng.randrange(int(span * 1000)), microseconds=100)
        epoch = Epoch.from_days_since_1950(utc_count(instant), UTC)
        ms = instant.microsecond // 1000
        doy = instant.timetuple().tm_yday
        clock = f"{instant:%H%M}"
        assert epoch.to_dtg_20() == f"{instant.year:04d}/{doy:03d} {clock} {instant.second:02d}.{ms:03d}"
        assert epoch.to_dtg_19() == (f"{instant.year:04d}{MONTHS[instant.month - 1]}{instant.day:02d}{clock}"
                                     f"{instant.second:02d}.{ms:03d}")
        assert epoch.to_dtg_15() == f"{instant.year % 100:02d}{doy:03d}{clock}{instant.second:02d}.{ms:03d}"
        assert epoch.to_iso() == f"{instant:%Y-%m-%dT%H:%M:%S}.{ms:03d}"
        components = epoch.to_time_components()
        assert (components.year, components.month, components.day, components.hour, components.minute) == (
            instant.year, instant.month, instant.day, instant.hour, instant.minute)
        assert components.second == pytest.approx(instant.second + instant.microsecond / 1e6, abs=1e-9)
        assert epoch.day_of_year == pytest.approx(doy + (instant - instant.replace(hour=0, minute=0, second=0,
                                                  microsecond=0)).total_seconds() / 86400, abs=1e-9)
        day_fraction = Fraction(utc_count(instant)) - math.floor(utc_count(instant))
        ticks = round(day_fraction * 10**8)
        if ticks < 10**8:
            assert epoch.to_dtg_17() == f"{instant.year:04d}/{doy:03d}.{ticks:08d}"


@pytest.mark.parametrize("text, iso", [
    (" 2024jAN05120307.25 ", "2024-01-05T12:03:07.25"),  # blanks around, month in any case
    ("2024/005 1203 07", "2024-01-05T12:03:07"),  # no decimals
    ("2024/005.5", "2024-01-05T12:00:00"),
    ("2024/366 0000 00.000", "2024-12-31T00:00:00"),
    ("56001000000.000", "2056-01-01T00:00:00"),  # two-digit years below 57 are 20YY
    ("57001000000.000", "1957-01-01T00:00:00"),
])
def test_dtg_reader_forms(text, iso):
    assert Epoch.from_dtg(text, UTC).days_since_1950 == pytest.approx(utc_count(datetime.fromisoformat(iso)),
                                                                      abs=1e-11)


def test_dtg_reader_sees_only_the_first_512_bytes():
    dtg = "2024/005 1203 07.250"
    padded = dtg + " " * (512 - len(dtg))
    expected = Epoch.from_dtg(dtg, UTC).days_since_1950
    assert Epoch.from_dtg(padded + "junk", UTC).days_since_1950 == expected
    assert math.isnan(Epoch.from_dtg(padded[:-1] + "junk", UTC).days_since_1950)  # 'j' is byte 512


@pytest.mark.parametrize("text", ["garbage", "", "2023/366 0000 00.000", "2024/367 0000 00.000",
                                  "2024/005 2400 00.000", "2024Foo05120307.250", "2024/000 0000 00.000",
                                  "2024-01-05T12:03:07"])
def test_an_unreadable_dtg_gives_a_nan_count_and_libsaal_text(text, saal_lib):
    epoch = Epoch.from_dtg(text, UTC)
    assert math.isnan(epoch.days_since_1950) and epoch.time_system == UTC
    assert saal_lib.last_error() == f"DTGToUTC: unrecognised date-time group '{text}'"


def test_an_unreadable_long_dtg_is_quoted_to_80_characters_with_its_length(saal_lib):
    text = "2024/005 " + "9" * 400  # within the 512 bytes libsaal reads
    assert math.isnan(Epoch.from_dtg(text, UTC).days_since_1950)
    assert saal_lib.last_error() == f"DTGToUTC: unrecognised date-time group '{text[:80]}...' (409 characters)"


@pytest.mark.parametrize("count", [math.nan, math.inf, -math.inf, 1e300, -1e300])
def test_counts_that_cannot_be_written_give_empty_or_zero_forms(count):
    epoch = Epoch.from_days_since_1950(count, UTC)
    assert [epoch.to_dtg_20(), epoch.to_dtg_19(), epoch.to_dtg_17(), epoch.to_dtg_15()] == [""] * 4
    assert epoch.to_iso() == "0000-00-00T00:00:00.000"
    assert epoch.day_of_year == 0.0
    assert str(epoch.to_time_components()) == "0000-00-00T00:00:00.000"


def test_a_year_beyond_9999_writes_only_the_iso_form():
    epoch = Epoch.from_time_components(TimeComponents(10000, 1, 1, 0, 0, 0.0), UTC)
    assert epoch.to_dtg_20() == "" and epoch.to_iso() == "10000-01-01T00:00:00.000"


def test_text_forms_ignore_the_time_system():
    utc = Epoch.from_iso("2024-01-05T12:03:07.250", UTC)
    tai = Epoch.from_days_since_1950(utc.days_since_1950, TAI)
    for form in ("to_iso", "to_dtg_20", "to_dtg_19", "to_dtg_17", "to_dtg_15"):
        assert getattr(tai, form)() == getattr(utc, form)()
    assert tai.to_time_components() == utc.to_time_components()
    assert tai.day_of_year == utc.day_of_year == pytest.approx(5.502167245370)


# ---- ISO text of TimeComponents --------------------------------------------------------------

@pytest.mark.parametrize("fields", [
    (2024, 1, 5, 12, 3, 7.25), (2024, 1, 5, 12, 3, 59.9996), (5, 1, 1, 0, 0, 0.0), (-44, 3, 15, 0, 0, 0.0),
    (2024, 13, 0, 25, 61, 75.5), (2024, 1, 5, 12, 3, -1.5), (2024, 1, 5, 12, 3, -0.0), (2024, 1, 5, 12, 3, 0.0005),
    (2024, 1, 5, 12, 3, 0.0015), (2024, 1, 5, 12, 3, 1e-7), (2 ** 31 - 1, -2 ** 31, 0, -1, 123, 123456.78951),
    (1, 2, 3, 4, 5, 1e300), (1, 2, 3, 4, 5, 5e-324),
])
def test_iso_text_is_printf_formatting(fields):
    expected = "%04d-%02d-%02dT%02d:%02d:%06.3f" % fields
    components = TimeComponents(*fields)
    assert components.to_iso() == str(components) == expected


def test_iso_text_edge_cases_written_out():
    assert TimeComponents(2024, 1, 5, 12, 3, 7.25).to_iso() == "2024-01-05T12:03:07.250"
    assert TimeComponents(2024, 1, 5, 12, 3, 59.9996).to_iso() == "2024-01-05T12:03:60.000"
    assert TimeComponents(5, 1, 1, 0, 0, 0.0).to_iso() == "0005-01-01T00:00:00.000"
    assert TimeComponents(-44, 1, 1, 0, 0, 0.0).to_iso() == "-044-01-01T00:00:00.000"
    # As C's printf (Python's % operator zero-pads these instead): blanks, not zeros.
    assert TimeComponents(1, 2, 3, 4, 5, math.inf).to_iso() == "0001-02-03T04:05:   inf"
    assert TimeComponents(1, 2, 3, 4, 5, -math.inf).to_iso() == "0001-02-03T04:05:  -inf"
    assert TimeComponents(1, 2, 3, 4, 5, math.nan).to_iso() == "0001-02-03T04:05:   nan"


def expected_repr_second(value):
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return format(Decimal(repr(value)).normalize(), "f")


def test_repr_writes_the_second_in_shortest_fixed_form():
    assert repr(TimeComponents(2024, 1, 5, 12, 3, 7.0)) == (
        "TimeComponents(year=2024, month=1, day=5, hour=12, minute=3, second=7)")
    rng = random.Random(5)
    seconds = [7.0, 7.25, 1e-7, 0.1, -0.0, 1e22, 5e-324, 1.7976931348623157e308, 123456.789, math.nan, math.inf,
               -math.inf] + [rng.uniform(-100, 100) for _ in range(50)] + [10 ** rng.uniform(-30, 30) for _ in range(50)]
    for second in seconds:
        text = repr(TimeComponents(-5, 13, 0, 99, -2, second))
        assert text == f"TimeComponents(year=-5, month=13, day=0, hour=99, minute=-2, second={expected_repr_second(second)})"
        if math.isfinite(second):
            assert float(text.split("second=")[1][:-1]) == second


# ---- ISO reader ------------------------------------------------------------------------------

@pytest.mark.parametrize("text, fields", [
    ("2024-01-05T12:03:07.250", (2024, 1, 5, 12, 3, 7.25)),
    ("2024-01-05T12:03:07.250Z", (2024, 1, 5, 12, 3, 7.25)),
    ("2024-1-5T1:2:3", (2024, 1, 5, 1, 2, 3.0)),
    ("2024-01-05TZ1Z2:0Z3:07Z", (2024, 1, 5, 12, 3, 7.0)),  # every Z of the time part is dropped
    ("2024-01-05-99T12:03:07:88T77", (2024, 1, 5, 12, 3, 7.0)),  # extra pieces are ignored
    ("+2024-+01-05T-1:+02:+3.5e1", (2024, 1, 5, -1, 2, 35.0)),
    ("2024-13-00T25:61:75.5", (2024, 13, 0, 25, 61, 75.5)),  # nothing is validated
    ("2147483647-13-0T-2147483648:0:.5", (2 ** 31 - 1, 13, 0, -2 ** 31, 0, 0.5)),
    ("2024--1-05T00:00:00", None),  # '-' separates, so a negative month leaves an empty piece
    ("2024-01-05T12:03:5.", (2024, 1, 5, 12, 3, 5.0)),
    ("2024-01-05T12:03:1e400", (2024, 1, 5, 12, 3, math.inf)),
    ("2024-01-05T12:03:-1e-400", (2024, 1, 5, 12, 3, -0.0)),
    ("2024-01-05T12:03:-Infinity", (2024, 1, 5, 12, 3, -math.inf)),
])
def test_iso_reader_accepts(text, fields):
    if fields is None:
        assert "month" in refused(TimeComponents.from_iso, text)
        return
    components = TimeComponents.from_iso(text)
    got = (components.year, components.month, components.day, components.hour, components.minute, components.second)
    assert got == fields and math.copysign(1, got[5]) == math.copysign(1, fields[5])
    assert math.isnan(TimeComponents.from_iso("2024-01-05T12:03:nAn").second)
    epoch = Epoch.from_iso(text, TAI)
    assert epoch.time_system == TAI
    if math.isfinite(fields[5]) and abs(fields[0]) < 10000:
        assert epoch.days_since_1950 == Epoch.from_time_components(TimeComponents(*fields), UTC).days_since_1950


@pytest.mark.parametrize("text, named", [
    ("2024-01-05", "'T'"),  # a date alone
    ("", "'T'"),
    ("2024-01-05t12:03:07", "'T'"),  # only the upper-case letter separates
    (" 2024-01-05T12:03:07", "year"),  # no trimming
    ("2024-01-05T12:03:07 ", "second"),
    ("2024-01-05T12:03:07+01:00", "zone offsets such as '+01:00' are not understood"),
    ("-044-01-05T00:00:00.000", "year"),  # the leading '-' leaves an empty year piece
    ("2024-01T12:03:07", "day"),
    ("2024-01-05T12:03", "second"),
    ("2024-01-05T12", "minute"),
    ("2024-01-05T12:03:xx", "second"),
    ("2024-01-05T12:03:nan(1)", "second"),
    ("2024-01-05T12:03:0x10", "second"),
    ("2024-01-05T12:03:.", "second"),
    ("2024-01-05T12:03:1e", "second"),
    ("2147483648-01-05T12:03:07", "year"),  # beyond 32 bits
    ("2024-01-05T12:+:07", "minute"),
    ("２０２４-01-05T12:03:07", "year"),  # digits are ASCII only
])
def test_malformed_iso_text_raises_value_error_naming_the_piece(text, named):
    # A bad text is the caller's input: an ordinary ValueError that `except Exception` catches,
    # not the internal-error exception of a broken invariant.
    for call in (TimeComponents.from_iso, lambda t: Epoch.from_iso(t, UTC)):
        message = refused(call, text)
        assert message.startswith(f"Cannot read the ISO 8601 text '{text}': ") and named in message


NO_T = "no 'T' between the date and the time"
OFFSET = "zone offsets such as '{}' are not understood (give UTC with a trailing Z or none)"


@pytest.mark.parametrize("text, quoted, why", [
    # Up to 80 characters a text is quoted whole; beyond, its first 80 and its length.
    ("x" * 80, "'" + "x" * 80 + "'", NO_T),
    ("x" * 81, "'" + "x" * 80 + "...' (81 characters)", NO_T),
    ("x" * 1_000_000, "'" + "x" * 80 + "...' (1000000 characters)", NO_T),
    # Characters, not bytes: a multibyte text is cut between characters and counted as len() counts.
    ("\u00e9" * 79 + "\u20ac\u20ac", "'" + "\u00e9" * 79 + "\u20ac...' (81 characters)", NO_T),
    ("\U0001f6f0" * 100, "'" + "\U0001f6f0" * 80 + "...' (100 characters)", NO_T),
    # A piece quoted in the reason follows the same rule.
    ("2024-01-05T12:03:" + "9x" * 50, "'2024-01-05T12:03:" + ("9x" * 50)[:63] + "...' (117 characters)",
     "the second '" + "9x" * 40 + "...' (100 characters) is not a number"),
    ("1" * 100 + "-01-05T12:03:07", "'" + "1" * 80 + "...' (115 characters)",
     "the year '" + "1" * 80 + "...' (100 characters) is not a 32-bit integer"),
    # What datetime.isoformat() writes for an aware time: the offset is named, not the piece it spoils.
    (datetime(2024, 1, 5, 12, 3, 7, tzinfo=timezone.utc).isoformat(), "'2024-01-05T12:03:07+00:00'",
     OFFSET.format("+00:00")),
    (datetime(2024, 1, 5, 12, 3, 7, 250000, tzinfo=timezone(-timedelta(hours=5))).isoformat(),
     "'2024-01-05T12:03:07.250000-05:00'", OFFSET.format("-05:00")),
    ("2024-01-05T12:03:07+0530", "'2024-01-05T12:03:07+0530'", OFFSET.format("+0530")),
    ("2024-01-05T12:03:07Z+01", "'2024-01-05T12:03:07Z+01'", "the second '07+01' is not a number"),
    ("2024-01-05T12:03+01:00", "'2024-01-05T12:03+01:00'", OFFSET.format("+01:00")),
    ("2024-01-05T12+01:00", "'2024-01-05T12+01:00'", OFFSET.format("+01:00")),
    # A bad date is named as before, offset or not; a sign that is no offset is the piece's fault.
    ("2024-1x-05T12:03:07+00:00", "'2024-1x-05T12:03:07+00:00'", "the month '1x' is not a 32-bit integer"),
    ("2024-01-05T12:03:07+1", "'2024-01-05T12:03:07+1'", "the second '07+1' is not a number"),
    ("2024-01-05T12:03:07+01:00:00", "'2024-01-05T12:03:07+01:00:00'", "the second '07+01' is not a number"),
])
def test_refusals_quote_at_most_80_characters_and_name_zone_offsets(text, quoted, why):
    for call in (TimeComponents.from_iso, lambda t: Epoch.from_iso(t, UTC)):
        assert refused(call, text) == f"Cannot read the ISO 8601 text {quoted}: {why}"


def test_a_trailing_z_still_reads():
    assert TimeComponents.from_iso("2024-01-05T12:03:07Z") == TimeComponents(2024, 1, 5, 12, 3, 7.0)


def test_a_refused_iso_text_writes_no_abort_report(capfd):
    for text in ("2024-01-05", "2024-01-05T12:03:xx"):
        with pytest.raises(ValueError):
            TimeComponents.from_iso(text)
        with pytest.raises(ValueError):
            Epoch.from_iso(text, UTC)
    assert capfd.readouterr().err == ""


def test_text_with_a_nul_byte_is_refused():
    for call in (TimeComponents.from_iso, lambda t: Epoch.from_iso(t, UTC)):
        with pytest.raises(ValueError, match="^argument 'iso': embedded null character$"):
            call("2024-01-05T12:03:07\x00junk")
    with pytest.raises(ValueError, match="^argument 'dtg': embedded null character$"):
        Epoch.from_dtg("2024/005 1203 07.250\x00", UTC)


def test_text_arguments_of_the_wrong_type():
    with pytest.raises(TypeError, match="^argument 'iso': "):
        TimeComponents.from_iso(b"2024-01-05T12:03:07")
    with pytest.raises(TypeError, match="^argument 'time_system': "):
        Epoch.from_iso("2024-01-05T12:03:07", 0)
    with pytest.raises(TypeError, match="^argument 'components': "):
        Epoch.from_time_components((2024, 1, 5, 0, 0, 0.0), UTC)


def test_epoch_from_iso_matches_the_calendar():
    for iso in ("1950-01-01T00:00:00", "1949-12-30T00:00:00", "2000-01-01T12:00:00", "2024-02-29T23:59:59.999999",
                "1600-03-01T00:00:00", "2400-02-29T06:00:00"):
        assert Epoch.from_iso(iso, UTC).days_since_1950 == utc_count(datetime.fromisoformat(iso))


# ---- TimeComponents as a record -----------------------------------------------------------

def test_components_fields_are_read_and_written_unvalidated():
    c = TimeComponents(2024, 1, 5, 12, 3, 7.25)
    c.month, c.day, c.second = 13, 0, 75.5
    c.year, c.hour, c.minute = -2 ** 31, 2 ** 31 - 1, -1
    assert (c.year, c.month, c.day, c.hour, c.minute, c.second) == (-2 ** 31, 13, 0, 2 ** 31 - 1, -1, 75.5)
    with pytest.raises(OverflowError, match="^argument 'year': "):
        c.year = 2 ** 31
    with pytest.raises(TypeError, match="^argument 'month': "):
        c.month = 1.5
    with pytest.raises(TypeError, match="^argument 'second': "):
        c.second = "7"
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del c.day
    with pytest.raises(OverflowError, match="^argument 'minute': "):
        TimeComponents(2024, 1, 5, 12, 2 ** 40, 0.0)
    assert (c.year, c.month) == (-2 ** 31, 13)


def test_components_equality_allows_2_to_the_minus_52_in_the_second():
    base = TimeComponents(2024, 1, 5, 12, 3, 0.0)
    assert base == TimeComponents(2024, 1, 5, 12, 3, 1e-17) and not base != TimeComponents(2024, 1, 5, 12, 3, 1e-17)
    assert base != TimeComponents(2024, 1, 5, 12, 3, 1e-15) and not base == TimeComponents(2024, 1, 5, 12, 3, 1e-15)
    assert base != TimeComponents(2024, 2, 5, 12, 3, 0.0)
    nan = TimeComponents(2024, 1, 5, 12, 3, math.nan)
    assert not (nan == nan) and not (nan != nan)
    assert (base == "2024-01-05T12:03:00.000") is False and (base != 5) is True
    with pytest.raises(TypeError):
        base < base


def test_components_survive_an_epoch_round_trip_to_the_microsecond():
    for fields in [(2024, 1, 5, 12, 3, 7.123456), (1950, 1, 1, 0, 0, 0.0), (2049, 12, 31, 23, 59, 59.999999),
                   (1976, 2, 29, 1, 2, 3.5)]:
        components = TimeComponents(*fields)
        assert Epoch.from_time_components(components, UTC).to_time_components() == components


def test_calendar_fields_are_normalised_by_the_day_count():
    assert Epoch.from_time_components(TimeComponents(2024, 13, 1, 0, 0, 0.0), UTC) == Epoch.from_iso(
        "2025-01-01T00:00:00", UTC)
    assert Epoch.from_time_components(TimeComponents(2024, 3, 0, 24, 0, 75.5), UTC) == Epoch.from_iso(
        "2024-03-01T00:01:15.5", UTC)


@pytest.mark.parametrize("fields", [
    (2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1, 1e300),
    (-2 ** 31, -2 ** 31, -2 ** 31, -2 ** 31, -2 ** 31, -1e300),
    (2 ** 31 - 1, 12, 31, 23, 59, 59.0),
    (2024, 1, 1, 0, 0, math.nan),
    (2024, 1, 1, 0, 0, math.inf),
])
def test_huge_calendar_fields_never_crash(fields):
    epoch = Epoch.from_time_components(TimeComponents(*fields), UTC)
    count = epoch.days_since_1950
    assert math.isnan(count) == (not math.isfinite(fields[5]))
    epoch.to_iso(), epoch.to_dtg_20(), epoch.to_time_components(), epoch.day_of_year
    epoch.to_system(TAI), epoch.to_fk5_greenwich_angle()


# ---- TimeSpan --------------------------------------------------------------------------------

def test_time_span_units_multiply_by_the_nearest_factors():
    assert TimeSpan.from_seconds(60).in_days() == 0.0006944444444444444
    assert TimeSpan.from_minutes(1).in_days() == 0.0006944444444444445
    assert TimeSpan.from_hours(1).in_days() == 0.041666666666666664
    assert TimeSpan.from_seconds(86400).in_days() == 1.0
    assert TimeSpan.from_days(-1.5).in_hours() == -36.0
    span = TimeSpan.from_days(0.75)
    assert (span.in_seconds(), span.in_minutes(), span.in_hours()) == (64800.0, 1080.0, 18.0)
    assert math.isnan(TimeSpan.from_days(math.nan).in_seconds())
    assert TimeSpan.from_hours(-math.inf).in_days() == -math.inf


def test_time_spans_have_only_identity_comparison():
    a, b = TimeSpan.from_days(1.0), TimeSpan.from_days(1.0)
    assert a == a and a != b
    with pytest.raises(TypeError):
        a < b
    with pytest.raises(TypeError):
        a + b

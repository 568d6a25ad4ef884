"""The time_func_interface module: loading time constants and libsaal's raw time functions."""
import math
import os
import sys
from datetime import datetime

import erfa
import pytest

from conftest import run_python

import vorantis._vorantis as root
from vorantis._vorantis import enums, time
tfi = root.time_func_interface

DATA = os.path.join(os.path.dirname(__file__), "data")
IERS_FILE = os.path.join(DATA, "time_constants_iers.txt")
SAALError = root.exceptions.SAALError


def test_module_is_registered_with_its_six_functions_in_order():
    assert sys.modules["vorantis._vorantis.saal.time_func_interface"] is root.time_func_interface is tfi
    assert tfi.__all__ == ["time_constants_loaded", "load_time_constants", "ds50_utc_to_ut1",
                           "get_fk4_greenwich_angle", "get_fk5_greenwich_angle", "ymd_components_to_ds50"]
    assert tfi.load_time_constants.__text_signature__ == "(path)"
    assert tfi.ymd_components_to_ds50.__text_signature__ == "(year, month, day, hour, minute, second)"


def test_loading_a_file_marks_constants_loaded_and_changes_ut1():
    result = run_python(f"""
        from vorantis._vorantis import time_func_interface as tfi
        before = (tfi.time_constants_loaded(), tfi.ds50_utc_to_ut1(27040.0))
        assert tfi.load_time_constants({IERS_FILE!r}) is None
        print(before, tfi.time_constants_loaded(), tfi.ds50_utc_to_ut1(27040.0))
    """)
    before, loaded, ut1 = result.stdout.rsplit(" ", 2)
    assert before == "(False, 27040.0)" and loaded == "True"
    # Count 27040 is 2024-01-12T00:00, a row of the file: UT1 - UTC = 0.0081417 s.
    assert (float(ut1) - 27040.0) * 86400 == pytest.approx(0.0081417, abs=1e-6)


def test_a_path_longer_than_512_bytes_reaches_the_loader_whole(tmp_path):
    directory = tmp_path
    while len(str(directory)) <= 600:
        directory = directory / ("d" * 120)
    directory.mkdir(parents=True)
    path = directory / "time_constants.txt"
    path.write_bytes(open(IERS_FILE, "rb").read())
    assert len(str(path).encode()) > 512
    result = run_python(f"""
        from vorantis._vorantis import time_func_interface as tfi
        tfi.load_time_constants({str(path)!r})
        print(tfi.time_constants_loaded())
    """)
    assert result.stdout.strip() == "True"


def test_a_missing_file_raises_saal_error_with_libsaal_text(tmp_path, saal_lib):
    missing = str(tmp_path / "no_such_file.txt")
    with pytest.raises(SAALError) as caught:
        tfi.load_time_constants(missing)
    assert isinstance(caught.value, Exception) and type(caught.value) is SAALError
    assert caught.value.args == (saal_lib.last_error(),)
    assert str(caught.value).startswith(f"TConLoadFile: cannot open '{missing}': ")
    assert not tfi.time_constants_loaded()


def test_saal_error_is_a_plain_exception_class_of_the_exceptions_module(tmp_path):
    assert sys.modules["vorantis._vorantis.exceptions"].SAALError is SAALError
    assert (SAALError.__module__, SAALError.__name__, SAALError.__qualname__) == (
        "vorantis.exceptions", "SAALError", "SAALError")
    assert SAALError.__bases__ == (Exception,) and SAALError.__doc__ is None
    assert SAALError("text").args == ("text",) and str(SAALError("")) == ""
    try:
        tfi.load_time_constants(str(tmp_path / "missing.txt"))
    except Exception as error:  # an ordinary `except Exception` catches it
        assert type(error) is SAALError
    else:
        pytest.fail("loading a missing file succeeded")


@pytest.mark.parametrize("content, reason", [
    ("LEAP 2017-01-01 37\nLEAP 2016-01-01 36\n", "line 2: dates must increase"),
    ("LEAP 2017-01-01 37\n\n# comment\nSTEP 2017-01-01 37\n", "line 4: unknown keyword 'STEP'"),
    ("UT1 2024-02-30 0.01\n", "line 1: bad date '2024-02-30'"),
    ("UT1 2024-01-01 0.0x1\n", "line 1: bad number '0.0x1'"),
    ("UT1 2024-01-01 0.01 0.1 0.2\nUT1 2024-01-02 0.01\n", "line 2: UT1 rows mix 1 and 3 values"),
    ("UT1 2024-01-01 1.5\n", "line 1: UT1-UTC '1.5' must be below 1 s in magnitude"),
    ("LEAP 2017-01-01 37 extra\n", "line 1: extra field 'extra'"),
    # A field of any length is quoted to its first 80 characters with its length.
    ("UT1 2024-01-01 " + "9x" * 100 + "\n", "line 1: bad number '" + "9x" * 40 + "...' (200 characters)"),
    ("LEAP 2017-01-01 37 " + "\u00e9" * 81 + "\n", "line 1: extra field '" + "\u00e9" * 80 + "...' (81 characters)"),
    ("# only a comment\n", "no LEAP or UT1 rows"),
])
def test_a_malformed_file_raises_saal_error_naming_the_line(tmp_path, content, reason):
    path = tmp_path / "bad.txt"
    path.write_text(content, encoding="utf-8")
    utc = time.Epoch.from_iso("2024-01-08T00:00:00", enums.TimeSystem.UTC)
    before = utc.to_system(enums.TimeSystem.TAI).days_since_1950
    with pytest.raises(SAALError) as caught:
        tfi.load_time_constants(str(path))
    assert str(caught.value).startswith("TConLoadFile: '" + str(path) + "'")
    assert reason in str(caught.value)
    # A refused file changes nothing.
    assert not tfi.time_constants_loaded()
    assert utc.to_system(enums.TimeSystem.TAI).days_since_1950 == before
    assert utc.to_system(enums.TimeSystem.UT1).days_since_1950 == utc.days_since_1950


def test_path_arguments_that_cannot_name_a_file():
    with pytest.raises(ValueError, match="^argument 'path': embedded null character$"):
        tfi.load_time_constants(IERS_FILE + "\x00.txt")
    with pytest.raises(TypeError, match="^argument 'path': "):
        tfi.load_time_constants(IERS_FILE.encode())
    assert not tfi.time_constants_loaded()


def test_raw_functions_pass_libsaal_results_unchanged():
    assert tfi.ymd_components_to_ds50(1950, 1, 1, 0, 0, 0.0) == 1.0
    assert tfi.ymd_components_to_ds50(2024, 13, 1, 0, 0, 0.0) == tfi.ymd_components_to_ds50(2025, 1, 1, 0, 0, 0.0)
    for iso in ("2000-01-01T12:00:00", "2024-01-05T12:03:07.25", "1949-12-30T00:00:00"):
        t = datetime.fromisoformat(iso)
        expected = (t - datetime(1949, 12, 31)).total_seconds() / 86400
        assert tfi.ymd_components_to_ds50(t.year, t.month, t.day, t.hour, t.minute,
                                          t.second + t.microsecond / 1e6) == pytest.approx(expected, abs=1e-11)
    assert math.isnan(tfi.ymd_components_to_ds50(2024, 1, 1, 0, 0, math.nan))
    big = tfi.ymd_components_to_ds50(2 ** 31 - 1, 2 ** 31 - 1, -2 ** 31, 2 ** 31 - 1, -2 ** 31, 1e300)
    assert isinstance(big, float)
    with pytest.raises(OverflowError):
        tfi.ymd_components_to_ds50(2 ** 31, 1, 1, 0, 0, 0.0)
    with pytest.raises(TypeError, match="^argument 'second': "):
        tfi.ymd_components_to_ds50(2024, 1, 1, 0, 0, "0")
    assert tfi.ds50_utc_to_ut1(27033.5) == 27033.5  # no time constants in this process
    assert tfi.ds50_utc_to_ut1(-1.0) == -1.0
    for bad in (math.nan, math.inf):
        assert math.isnan(tfi.ds50_utc_to_ut1(bad))
        assert math.isnan(tfi.get_fk5_greenwich_angle(bad)) and math.isnan(tfi.get_fk4_greenwich_angle(bad))


def test_greenwich_angles_of_raw_ut1_counts():
    for count in (-18262.25, 0.0, 7305.0, 18263.5, 27033.50216724537, 36525.999):
        fk5 = tfi.get_fk5_greenwich_angle(count)
        assert abs(fk5 - erfa.gmst82(2433281.5, count)) < 1e-12
        fk4 = tfi.get_fk4_greenwich_angle(count)
        assert 0.0 <= fk4 < 2 * math.pi
        if 0.0 <= count <= 36525.0:  # the two agree to a nanoradian over 1950-2050
            assert abs((fk4 - fk5 + math.pi) % (2 * math.pi) - math.pi) < 1e-9
        epoch = time.Epoch.from_days_since_1950(count, enums.TimeSystem.UT1)
        assert epoch.to_fk5_greenwich_angle() == fk5 and epoch.to_fk4_greenwich_angle() == fk4

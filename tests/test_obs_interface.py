"""The obs_interface module: B3 cards through libsaal's observation store, read back as CSV text,
fields and the 64-slot array; libsaal's own texts (naming the card's columns) on refusal; no
observation key left behind."""

import random
from datetime import datetime, timedelta

import pytest

from vorantis._vorantis import enums, saal
from vorantis._vorantis import obs_interface as obs
from vorantis._vorantis.exceptions import SAALError

TYPE3 = "U2554421123045123456789451234 1234567 12345672 -123456                    3"
TYPE5 = "U255443172304512345678912345O 1234567                                     52"
WORKED_INSTANT = datetime(2023, 2, 14, 12, 34, 56, 789000)


def at(card, column, text):
    """The card with text written over it from the given (1-based) column on."""
    return card[:column - 1] + text + card[column - 1 + len(text):]


def ds50(moment):
    """Days since 1950 Jan 0.0 of a naive UTC datetime, from Python's own calendar."""
    return (moment - datetime(1949, 12, 31)) / timedelta(days=1)


@pytest.fixture
def load(no_key_leaks):
    """load(card) -> key; every key is handed back after the test, which then checks the live counts."""
    keys = []

    def load_card(card):
        key = obs.load_from_b3(card)
        keys.append(key)
        return key

    yield load_card
    for key in keys:
        obs.remove_ob_key(key)


def test_the_module_holds_the_five_functions_in_order():
    assert obs.__all__ == ["b3_to_csv", "load_from_b3", "remove_ob_key", "get_ob_field", "get_ob_array"]
    assert obs.get_ob_field.__text_signature__ == "(ob_key, field_index)"


@pytest.mark.parametrize("card, csv, slots", [
    (TYPE3, "U,25544,211,2023-02-14T12:34:56.789,3,45.1234,,123.4567,,1234.567,-1.23456,,,,",
     {0: 1.0, 1: 25544.0, 2: 211.0, 4: 3.0, 5: 45.1234, 7: 123.4567, 9: 1234.567, 10: -1.23456}),
    (TYPE5, "U,25544,317,2023-02-14T12:34:56.789,5,,-12.3456,,188.73625,,,2,,,",
     {0: 1.0, 1: 25544.0, 2: 317.0, 4: 5.0, 6: -12.3456, 8: 188.73625, 11: 2.0}),
])
def test_worked_cards_read_to_their_stated_values(load, card, csv, slots):
    assert obs.b3_to_csv(card) == csv
    key = load(card)
    assert key >= 1
    array = obs.get_ob_array(key)
    assert len(array) == 64
    assert array[3] == pytest.approx(ds50(WORKED_INSTANT), abs=1e-10)
    assert {i: v for i, v in enumerate(array) if v != 0.0 and i != 3} == slots
    # Fields read as numbers: the classification letter and absent measurands are 0.0; every
    # number is the array slot exactly (the text is libsaal's shortest round-trip form).
    assert [obs.get_ob_field(key, i) for i in range(15)] == [0.0] + array[1:15]


def test_texts_come_back_as_libsaal_writes_them(load):
    # A blank classification is kept at the front of the CSV line, not trimmed away.
    assert obs.b3_to_csv(" " + TYPE3[1:]).startswith(" ,25544,211,")
    # A card is cut to the 512 bytes a text buffer holds: what lies beyond never reaches libsaal.
    assert obs.b3_to_csv(TYPE3 + " " * (512 - len(TYPE3)) + "junk") == obs.b3_to_csv(TYPE3)
    with pytest.raises(RuntimeError, match=r"^ObsB3ToCsv: B3 longer than 80 columns \(columns 81-\d+\)$"):
        obs.b3_to_csv(TYPE3 + " " * 400 + "junk")
    assert obs.get_ob_field(load(TYPE3.replace("U", "7", 1)), 0) == 7.0


@pytest.mark.parametrize("card, reason", [
    ("U", "bad satellite number '     ' (columns 2-6)"),
    (at(TYPE3, 10, "23366"), "day of year out of range '366' (columns 12-14)"),
    (at(TYPE3, 15, "24"), "hour out of range '24' (columns 15-16)"),
    (at(TYPE3, 24, "9123A4"), "bad elevation '9123A4' (columns 24-29)"),
    (at(TYPE3, 24, "90000A"), "elevation out of range '90000A' (columns 24-29)"),
    (at(TYPE3, 39, "        "), "missing range for type 3 (columns 39-46)"),
    (TYPE3[:74] + "7", "observation type 7 is not defined (column 75)"),
    (TYPE5[:75] + "3", "unknown equinox code '3' (column 76)"),
    (TYPE5[:75], "unknown equinox code ' ' (column 76)"),
    (at(TYPE3, 38, "\t"), "not printable ASCII (column 38)"),
    (TYPE3.replace("U", "\u00e9", 1), "not printable ASCII (column 1)"),
])
def test_refused_cards_raise_libsaal_text_naming_the_columns(no_key_leaks, card, reason):
    for function, name in ((obs.b3_to_csv, "ObsB3ToCsv"), (obs.load_from_b3, "ObsAddFrB3Card")):
        with pytest.raises(RuntimeError) as raised:
            function(card)
        assert not isinstance(raised.value, SAALError)
        assert str(raised.value) == f"{name}: B3 {reason}" == no_key_leaks.last_error()


def test_keys_that_are_not_loaded(load):
    key = load(TYPE3)
    obs.remove_ob_key(key)
    for gone in (key, 0, -1, 2**63 - 1, -2**63):
        assert obs.remove_ob_key(gone) is None
    with pytest.raises(RuntimeError, match=f"^ObsDataToArray: key {key} not found$"):
        obs.get_ob_array(key)
    with pytest.raises(RuntimeError, match=f"^ObsGetField: key {key} not found$"):
        obs.get_ob_field(key, 1)
    live = load(TYPE3)
    for index in (-1, 15, 63, 2**31 - 1):
        with pytest.raises(RuntimeError, match=f"^ObsGetField: invalid field index {index}$"):
            obs.get_ob_field(live, index)


@pytest.mark.parametrize("call, error, message", [
    (lambda: obs.b3_to_csv(5), TypeError, "argument 'b3_string'"),
    (lambda: obs.load_from_b3(b"U25544"), TypeError, "argument 'b3_string'"),
    (lambda: obs.load_from_b3(TYPE3[:20] + "\0" + TYPE3[21:]), ValueError,
     "argument 'b3_string': embedded null character"),
    (lambda: obs.remove_ob_key("1"), TypeError, "argument 'obs_key'"),
    (lambda: obs.get_ob_array(1.0), TypeError, "argument 'ob_key'"),
    (lambda: obs.get_ob_field(1, 1.5), TypeError, "argument 'field_index'"),
    (lambda: obs.get_ob_field(2**63, 0), OverflowError, None),
    (lambda: obs.get_ob_field(1, 2**31), OverflowError, None),
    (lambda: obs.remove_ob_key(-2**63 - 1), OverflowError, None),
])
def test_argument_errors(no_key_leaks, call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("function", ["ObsB3ToCsv", "ObsAddFrB3Card", "ObsGetField", "ObsDataToArray"])
def test_libsaal_failures_are_runtime_errors_with_its_text(load, saal_lib, function):
    key = load(TYPE3)
    call = {"ObsB3ToCsv": lambda: obs.b3_to_csv(TYPE3), "ObsAddFrB3Card": lambda: load(TYPE3),
            "ObsGetField": lambda: obs.get_ob_field(key, 1), "ObsDataToArray": lambda: obs.get_ob_array(key)}
    saal_lib.fail_next(function)
    with pytest.raises(RuntimeError, match=f"^{function}: injected failure$"):
        call[function]()
    saal_lib.fail_next("ObsRemove")
    obs.remove_ob_key(key)  # silent, and the key stays loaded: the fixture hands it back


def test_no_duplicates_refuses_a_second_load_of_one_observation(load):
    first = load(TYPE3)
    second = load(TYPE3)
    assert second != first  # the extension's mode gives every load its own key
    saal.set_key_mode(enums.SAALKeyMode.NoDuplicates)
    try:
        # Another range at the same satellite, sensor, instant and type is the same observation.
        with pytest.raises(RuntimeError) as raised:
            obs.load_from_b3(at(TYPE3, 39, "22222222"))
        load(TYPE3[:74] + "2")  # another type is another observation
    finally:
        saal.set_key_mode(enums.SAALKeyMode.DirectMemoryAccess)
    # Either of the two equal loads may be the one the store names.
    assert str(raised.value) in {
        f"ObsAddFrB3Card: observation of satellite 25544 by sensor 211 at ds50 {obs.get_ob_array(first)[3]!r} "
        f"type 3 is already loaded (key {key}) and the key mode is NoDuplicates" for key in (first, second)}


def digits(value, width):
    return str(value).rjust(width, "0")


def test_cards_printed_from_known_values_read_back(load):
    """Cards written here from random values (trailing overpunch for negative elevations, a range
    exponent chosen for the size) read back to the precision the card carries."""
    rng = random.Random(2023_045)
    for _ in range(200):
        sensor = rng.randrange(1000)
        moment = datetime(1951, 1, 1) + timedelta(milliseconds=rng.randrange(100 * 365 * 86_400_000))
        elevation, azimuth = rng.uniform(-90, 90), rng.uniform(0, 359.9999)
        range_km = rng.uniform(100, 99_999)
        exponent = 3 if range_km >= 1000 else 2
        el = round(abs(elevation) * 1e4)
        el_text = digits(el, 6)
        if elevation < 0:
            el_text = el_text[:5] + "}JKLMNOPQR"[el % 10]
        card = ("U00005" + digits(sensor, 3) + moment.strftime("%y%j%H%M") +
                digits(moment.second * 1000 + moment.microsecond // 1000, 5) + el_text + " " +
                digits(round(azimuth * 1e4), 7) + " " + digits(round(range_km * 10 ** (5 - exponent)), 7) +
                str(exponent)).ljust(74) + "2"
        array = obs.get_ob_array(load(card))
        assert array[2] == sensor, card
        assert array[3] == pytest.approx(ds50(moment), abs=1e-10), card
        assert array[5] == pytest.approx(elevation, abs=0.5e-4 + 1e-12), card
        assert array[7] == pytest.approx(azimuth, abs=0.5e-4 + 1e-12), card
        assert array[9] == pytest.approx(range_km, abs=0.5 * 10 ** (exponent - 5) + 1e-9), card


def test_printed_right_ascension_and_sensor_position_read_back(load):
    rng = random.Random(317)
    for _ in range(100):
        tenths = rng.randrange(24 * 36_000)
        position_m = [rng.randrange(-99_999_999, 99_999_999) for _ in range(3)]
        h, m, s = tenths // 36_000, tenths // 600 % 60, tenths % 600
        card = (TYPE5[:29] + " " + f"{h:02d}{m:02d}{s:03d}").ljust(46) + "".join(f"{p:9d}" for p in position_m)
        array = obs.get_ob_array(load(card.ljust(74) + "91"))
        assert array[4] == 9.0 and array[11] == 1.0
        assert array[8] == pytest.approx(tenths / 2400.0, abs=1e-12), card
        assert array[12:15] == [p / 1000 for p in position_m], card
        assert array[9] == 0.0  # no range given

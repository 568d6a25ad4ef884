"""TLECatalog: its entries and the keys they own, TLE files in their layouts and encodings, the
errors of bad files, and the catalog's plot data against astropy."""
import math
import re

import pytest

from vorantis._vorantis.catalogs import TLECatalog
from vorantis._vorantis.elements import TLE

from conftest import REPO, is_internal_abort

JD_OF_DS50_ZERO = 2433281.5
SAMPLE_FILE = REPO / "examples" / "data" / "sample_tles.txt"
SAMPLE_LINES = SAMPLE_FILE.read_text().splitlines()
SAMPLE_SETS = [tuple(SAMPLE_LINES[i:i + 3]) for i in range(0, len(SAMPLE_LINES), 3)]
ISS = SAMPLE_SETS[0]


def printed(catalog):
    """Every entry as (name, line 1, line 2), in a stable order."""
    return sorted((catalog[key].name, *catalog[key].lines) for key in catalog.keys())


def write(tmp_path, data, name="sets.txt"):
    path = tmp_path / name
    path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return str(path)


# ---- files that read ------------------------------------------------------------------------

def test_every_sample_set_round_trips_through_a_file(no_key_leaks):
    catalog = TLECatalog.from_tle_file(str(SAMPLE_FILE))
    assert catalog.name == str(SAMPLE_FILE)
    assert catalog.count == len(SAMPLE_SETS) == len(catalog.keys())
    # The file's own lines, byte for byte: its zero B* fields are written both " 00000-0" and
    # " 00000+0", and each prints back as it was read.
    assert {l1[53:61] for _, l1, _ in SAMPLE_SETS} >= {" 00000-0", " 00000+0"}
    assert printed(catalog) == sorted(SAMPLE_SETS)
    assert all(catalog[key].id == key for key in catalog.keys())


TEXT = "\n".join(SAMPLE_LINES[:9])


@pytest.mark.parametrize("data", [
    TEXT + "\n",
    TEXT,  # a last line without an end counts
    TEXT.replace("\n", "\r\n") + "\r\n",
    "\ufeff" + TEXT + "\n",
    "\ufeff" + TEXT.replace("\n", "\r\n"),
], ids=["lf", "no-final-end", "crlf", "bom", "bom-crlf"])
def test_line_ends_and_a_byte_order_mark_read_the_same(tmp_path, data, no_key_leaks):
    catalog = TLECatalog.from_tle_file(write(tmp_path, data))
    assert printed(catalog) == sorted(SAMPLE_SETS[:3])


def test_two_line_files_have_no_names(tmp_path, no_key_leaks):
    two_line = [line for line in SAMPLE_LINES[:9] if line[:2] in ("1 ", "2 ")]
    catalog = TLECatalog.from_tle_file(write(tmp_path, "\n".join(two_line) + "\n"))
    assert printed(catalog) == sorted((None, l1, l2) for _, l1, l2 in SAMPLE_SETS[:3])


def test_a_leading_zero_and_blanks_of_a_name_line_are_dropped(tmp_path, no_key_leaks):
    # "0 NAME" is the name line of the three-line form some sources write.
    catalog = TLECatalog.from_tle_file(write(tmp_path, "0 ISS (ZARYA)  \n" + "\n".join(ISS[1:]) + "\n"))
    assert [catalog[k].name for k in catalog.keys()] == ["ISS (ZARYA)"]


def test_bytes_that_are_not_utf8_in_a_name_become_replacement_characters(tmp_path, no_key_leaks):
    path = write(tmp_path, b"ISS \xff\xfe\n" + "\n".join(ISS[1:]).encode() + b"\n")
    catalog = TLECatalog.from_tle_file(path)
    assert catalog[catalog.keys()[0]].name == "ISS \ufffd\ufffd"


def test_reading_a_file_twice_gives_equal_sets_under_new_ids(no_key_leaks):
    first, second = (TLECatalog.from_tle_file(str(SAMPLE_FILE)) for _ in range(2))
    assert printed(first) == printed(second)
    assert not set(first.keys()) & set(second.keys())


# ---- files that do not read -----------------------------------------------------------------

def with_line(index, text):
    lines = list(SAMPLE_LINES[:9])
    lines[index] = text
    return "\n".join(lines) + "\n"


BAD_FILES = [
    # A bad epoch in the second set (file lines 4-6).
    ("bad-set-in-the-middle", with_line(4, SAMPLE_LINES[4][:20] + "X" + SAMPLE_LINES[4][21:]),
     ValueError, r", lines 4-6: .*line 1 columns? .*X"),
    # A byte that is not UTF-8 in place of a digit of the third set's line 2 (file line 9).
    ("not-utf8-in-an-element-line",
     ("\n".join(SAMPLE_LINES[:8]) + "\n" + SAMPLE_LINES[8][:40]).encode() + b"\xff" + SAMPLE_LINES[8][41:].encode(),
     ValueError, r", lines 7-9: .*line 2"),
    ("trailing-blank-line", "\n".join(SAMPLE_LINES[:9]) + "\n\n", ValueError,
     r"^Invalid TLE format: .*, line 10: the last set has 1 of its 3 lines$"),
    # A blank line between sets shifts every later set: the blank line is named, not the file's end.
    ("blank-line-between-sets", "\n".join(SAMPLE_LINES[:3] + [""] + SAMPLE_LINES[3:9]) + "\n", ValueError,
     r"^Invalid TLE format: .*, line 4: a blank line breaks the layout: line 5 starts with 'N' where line 1 "
     r"of a set \(starting with '1'\) should be$"),
    ("blank-line-between-sets-of-two", "\n".join([ISS[1], ISS[2], "", ISS[1], ISS[2]]) + "\n", ValueError,
     r"^Invalid TLE format: .*, line 3: a blank line where line 1 of a set \(starting with '1'\) should be$"),
    ("element-line-out-of-place", "\n".join(SAMPLE_LINES[:3] + [ISS[0], ISS[2], ISS[1]]) + "\n", ValueError,
     r"^Invalid TLE format: .*, line 5: starts with '2' where line 1 of a set \(starting with '1'\) should be$"),
    # A NUL would end the line early inside libsaal; the file's line and column are named.
    ("nul-in-an-element-line", "\n".join(SAMPLE_LINES[:4] + [SAMPLE_LINES[4][:30] + "\0" + SAMPLE_LINES[4][31:]]
                                         + SAMPLE_LINES[5:6]) + "\n", ValueError,
     r"^Invalid TLE format: .*, line 5: a NUL byte at column 31$"),
    ("nul-in-a-name-line", "IS\0S\n" + "\n".join(ISS[1:]) + "\n", ValueError,
     r"^Invalid TLE format: .*, line 1: a NUL byte at column 3$"),
    ("unknown-layout", "ISS\n3 25544\n", ValueError, r"^Invalid TLE format: .*, line 2: .*not '3'$"),
    ("empty-second-line", "ISS\n\n" + ISS[2] + "\n", ValueError, r"^Invalid TLE format: .*, line 2: .*not ''$"),
    ("multibyte-second-line", "ISS\n\u00e91 25544\n", ValueError, r"^Invalid TLE format: .*, line 2: .*not '\u00e9'$"),
    ("one-line", ISS[1] + "\n", ValueError, r"^Invalid TLE format: .* has 1 line\(s\); a TLE file needs at least two$"),
    # Old Mac line ends make the whole file one line: the layout is named, not the line count.
    ("cr-only-line-ends", "\r".join(SAMPLE_LINES[:6]) + "\r", ValueError,
     r"^Invalid TLE format: .* uses CR-only line ends, which are not read; use LF or CRLF$"),
    ("cr-only-without-a-last-end", "\r".join(ISS[1:]), ValueError, r" uses CR-only line ends"),
    ("cr-only-with-a-bom", ("\ufeff" + "\r".join(ISS) + "\r"), ValueError, r" uses CR-only line ends"),
    # One CRLF line is short, not CR-only.
    ("one-crlf-line", ISS[1] + "\r\n", ValueError, r"^Invalid TLE format: .* has 1 line\(s\); a TLE file needs"),
    ("empty", "", ValueError, r" has 0 line\(s\)"),
]


@pytest.mark.parametrize("data, error, message", [row[1:] for row in BAD_FILES], ids=[row[0] for row in BAD_FILES])
def test_bad_files_name_the_line_and_leave_no_set_registered(tmp_path, data, error, message, no_key_leaks):
    path = write(tmp_path, data)
    with pytest.raises(error) as raised:
        TLECatalog.from_tle_file(path)
    assert not is_internal_abort(raised.value)
    assert str(raised.value).startswith(("Invalid TLE format: " + path, path))
    assert re.search(message, str(raised.value)), str(raised.value)


def test_files_that_cannot_be_opened_or_read_are_os_errors(tmp_path, no_key_leaks):
    missing = str(tmp_path / "missing.txt")
    with pytest.raises(OSError, match=f"^Unable to open file '{re.escape(missing)}': No such file or directory$"):
        TLECatalog.from_tle_file(missing)
    with pytest.raises(OSError, match=f"^Unable to open file '{re.escape(str(tmp_path))}': Is a directory$"):
        TLECatalog.from_tle_file(str(tmp_path))
    # A NUL would end the path early and open another file.
    with pytest.raises(ValueError, match="embedded null character"):
        TLECatalog.from_tle_file(write(tmp_path, "\n".join(ISS)) + "\0.bak")
    with pytest.raises(TypeError):
        TLECatalog.from_tle_file(None)


def test_a_registration_libsaal_refuses_is_a_value_error_and_a_refused_copy_an_abort(no_key_leaks):
    saal = no_key_leaks
    saal.fail_next("TleAddSatFrArray")
    with pytest.raises(ValueError, match=r", lines 1-3: TleAddSatFrArray: injected failure$"):
        TLECatalog.from_tle_file(str(SAMPLE_FILE))
    catalog = TLECatalog.from_tle_file(str(SAMPLE_FILE))
    # A copy takes a new key for the stored set.
    saal.fail_next("TleDuplicateSat")
    with pytest.raises(BaseException) as raised:
        catalog.get(catalog.keys()[0])
    assert is_internal_abort(raised.value) and str(raised.value) == "TleDuplicateSat: injected failure"
    assert catalog.count == len(SAMPLE_SETS)


# ---- entries and their keys -----------------------------------------------------------------

def test_entries_are_copies_with_keys_of_their_own(no_key_leaks):
    saal = no_key_leaks
    before = saal.live_keys("tle")
    tle = TLE.from_lines(*ISS)
    catalog = TLECatalog()
    catalog.add(tle)
    assert catalog.count == 1 and catalog.keys() == [tle.id]
    assert saal.live_keys("tle") == before + 2
    catalog.add(tle)  # the same id replaces the entry and hands its key back
    assert catalog.count == 1 and saal.live_keys("tle") == before + 2
    got = catalog.get(tle.id)
    assert (got.id, got.name, got.lines) == (tle.id, tle.name, tle.lines)
    assert saal.live_keys("tle") == before + 3
    del got
    other = TLE.from_lines(*SAMPLE_SETS[1])
    catalog.add(other)
    assert catalog.count == 2 and sorted(catalog.keys()) == sorted([tle.id, other.id])
    catalog.remove(tle.id)
    catalog.remove(tle.id)  # absent: nothing happens
    assert catalog.keys() == [other.id] and saal.live_keys("tle") == before + 3
    catalog.clear()
    assert catalog.count == 0 and catalog.keys() == [] and saal.live_keys("tle") == before + 2
    catalog.add(other)
    del catalog  # destroying the catalog hands its keys back
    assert saal.live_keys("tle") == before + 2


def test_absent_ids_and_iteration(no_key_leaks):
    catalog = TLECatalog()
    catalog.add(TLE.from_lines(*ISS))
    assert catalog.get("nope") is None
    with pytest.raises(KeyError) as raised:
        catalog["nope"]
    assert raised.value.args == ("Invalid key: nope",)
    # Iteration falls back to item access with 0, which is no id text.
    with pytest.raises(TypeError):
        iter(catalog).__next__()
    with pytest.raises(TypeError):
        list(catalog)


def test_the_name(no_key_leaks):
    catalog = TLECatalog()
    assert catalog.name is None
    catalog.name = "station keeping"
    assert catalog.name == "station keeping"
    with pytest.raises(TypeError):
        catalog.name = None
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del catalog.name
    assert catalog.name == "station keeping"


# ---- plot data ------------------------------------------------------------------------------

def test_plot_data_of_an_unnamed_empty_catalog():
    plot = TLECatalog().get_plot_data()
    assert plot.satellite_id == "TLE Catalog"
    assert plot.epochs == [] and plot.latitudes == [] and plot.perigee_radii == []


def test_plot_data_has_one_sample_per_set_from_its_mean_elements(no_key_leaks):
    import astropy.units as u
    from astropy.coordinates import ITRS, TEME, CartesianRepresentation
    from astropy.time import Time

    catalog = TLECatalog.from_tle_file(str(SAMPLE_FILE))
    plot = catalog.get_plot_data()
    assert plot.satellite_id == str(SAMPLE_FILE)
    assert len(plot.epochs) == catalog.count
    by_epoch = {catalog[k].epoch.to_iso(): catalog[k] for k in catalog.keys()}
    assert sorted(by_epoch) == sorted(plot.epochs)  # the sample sets have distinct epochs
    for k, epoch_text in enumerate(plot.epochs):
        tle = by_epoch[epoch_text]
        a, e = plot.semi_major_axes[k], plot.eccentricities[k]
        assert e == tle.eccentricity and plot.inclinations[k] == tle.inclination and plot.raans[k] == tle.raan
        assert plot.apogee_radii[k] == (e + 1.0) * a and plot.perigee_radii[k] == (1.0 - e) * a
        # No propagation: the stored elements as a two-body state at their own epoch.
        p = tle.cartesian_state.position
        assert plot.radii[k] == pytest.approx(math.hypot(p.x, p.y, p.z), rel=1e-15)
        assert plot.perigee_radii[k] <= plot.radii[k] * (1 + 1e-12)
        assert plot.radii[k] <= plot.apogee_radii[k] * (1 + 1e-12)
        t = Time(tle.epoch.days_since_1950 + JD_OF_DS50_ZERO, format="jd", scale="utc")
        t.delta_ut1_utc = 0.0  # no time-constants file: UT1 = UTC
        teme = TEME(CartesianRepresentation(p.x * u.km, p.y * u.km, p.z * u.km), obstime=t)
        lon, lat, height = teme.transform_to(ITRS(obstime=t)).earth_location.to_geodetic("WGS72")
        # astropy applies polar motion (under 0.5 arcsecond); nothing else differs.
        assert plot.latitudes[k] == pytest.approx(lat.deg, abs=3e-4)
        assert (plot.longitudes[k] - lon.deg + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=3e-4)
        assert plot.altitudes[k] == pytest.approx(height.to(u.km).value, abs=1e-4)

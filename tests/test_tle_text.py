"""TLE text in and out: lines that are refused and why, names from name lines, Alpha-5 numbers,
element-set types and classifications, and lines printed back byte for byte for public sets."""
import ctypes
import re
from pathlib import Path

import pytest
from sgp4.api import WGS72, Satrec

from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import Classification, KeplerianType

from conftest import expected_reprint, is_internal_abort, verification_sets, with_checksum

DATA = Path(__file__).resolve().parent / "data"

ISS_1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
ISS_2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"


def put(line, column, text):
    """`text` written over the line from 1-based `column` on, checksum recomputed."""
    i = column - 1
    return with_checksum(line[:i] + text + line[i + len(text):])


def sample_sets():
    """(name, line 1, line 2) of the project's own real-world sample sets."""
    lines = (DATA / "tle_samples.txt").read_text().splitlines()
    return [tuple(lines[i:i + 3]) for i in range(0, len(lines), 3)]


def libsaal_refusal(saal_lib, line_1, line_2):
    """libsaal's own text for a pair of lines that it refuses."""
    xa = (ctypes.c_double * 64)()
    xs = ctypes.create_string_buffer(513)
    status = saal_lib.lib.TleLinesToArray(line_1.encode(), line_2.encode(), xa, xs)
    assert status != 0
    return saal_lib.last_error()


# (case, line 1, line 2, pattern the ValueError text must match)
REFUSED = [
    ("bad checksum", ISS_1[:68] + "8", ISS_2, r"line 1 column 69: checksum 8, computed 7"),
    ("line 2 checksum", ISS_1, ISS_2[:68] + "0", r"line 2 column 69: checksum 0, computed 7"),
    ("checksum not a digit", ISS_1[:68] + "X", ISS_2, r"line 1 column 69: .*checksum"),
    ("wrong line number", put(ISS_1, 1, "3"), ISS_2, r"line 1 column 1: line number is not 1"),
    ("lines swapped", ISS_2, ISS_1, r"line 1 column 1: line number is not 1"),
    ("numbers differ", ISS_1, put(ISS_2, 3, "25545"), r"line 2 columns 3-7: satellite number differs.*25544"),
    ("non-ASCII designator", ISS_1.replace("98067A ", "98067\u00c4"), ISS_2, r"line 1 column 15: byte 0xC3 is not printable ASCII"),
    ("tab in line 2", ISS_1, ISS_2.replace("  51.6416", "\t 51.6416"), r"line 2 column 8: byte 0x09 is not printable ASCII"),
    ("line 1 cut short", ISS_1[:43], ISS_2, r"line 1 columns 45-52: the line ends at column 43, before the second derivative of mean motion"),
    ("line 2 cut short", ISS_1, ISS_2[:51], r"line 2 columns 53-63: the line ends at column 51, before the mean motion"),
    ("empty line 2", ISS_1, "", r"line 2 column 1: line number is not 2"),
    ("bad B* exponent digit", put(ISS_1, 54, "-11606-X"), ISS_2, r"line 1 columns 54-61: bad B\*"),
    ("bad B* exponent sign", put(ISS_1, 54, "-11606*4"), ISS_2, r"line 1 columns 54-61: bad B\*"),
    ("letter in second derivative", put(ISS_1, 45, " 0000A-0"), ISS_2, r"line 1 columns 45-52: bad second derivative"),
    ("point in exponent field", put(ISS_1, 45, " .0000-0"), ISS_2, r"line 1 columns 45-52: bad second derivative"),
    ("Alpha-5 letter I", put(ISS_1, 3, "I5544"), put(ISS_2, 3, "I5544"), r"line 1 columns 3-7: bad satellite number"),
    ("unknown element-set type", put(ISS_1, 63, "5"), ISS_2, r"line 1 column 63: element-set type is not 0, 2, 4 or 6"),
    ("epoch day 0", put(ISS_1, 21, "000.51782528"), ISS_2, r"line 1 columns 21-32: epoch day outside \[1, 367\)"),
    ("inclination above 180", ISS_1, put(ISS_2, 9, "180.0001"), r"line 2 columns 9-16: inclination outside \[0, 180\]"),
    ("mean motion zero", ISS_1, put(ISS_2, 53, " 0.00000000"), r"line 2 columns 53-63: mean motion is not positive"),
    # Read once, these could not be printed back: a whole-number digit in the derivative's sign
    # column, and a mean motion of hundreds of revolutions a day.
    ("digit in the derivative's sign column", put(ISS_1, 34, "1.00001534"), ISS_2,
     r"line 1 column 34: expected a sign or a blank before the first derivative of mean motion '1'"),
    ("mean motion point moved", ISS_1, put(ISS_2, 53, "1414.354700"), r"line 2 column 55: expected '\.' '1'"),
]


@pytest.mark.parametrize("case,line_1,line_2,pattern", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_lines_raise_value_error_with_libsaal_text(no_key_leaks, case, line_1, line_2, pattern):
    with pytest.raises(ValueError) as raised:
        TLE.from_lines(line_1, line_2)
    text = str(raised.value)
    assert text.startswith("TleLinesToArray: ")
    assert re.search(pattern, text), text
    # The text reaches Python unchanged: it is libsaal's own text for these lines.
    assert text == libsaal_refusal(no_key_leaks, line_1, line_2)


def test_refusal_in_a_three_line_set_is_about_its_element_lines(no_key_leaks):
    with pytest.raises(ValueError, match=r"line 2 column 69: checksum 0, computed 7"):
        TLE.from_lines("ISS", ISS_1, ISS_2[:68] + "0")


@pytest.mark.parametrize("args,argument", [
    ((ISS_1 + "\0", ISS_2), "line_1"),
    ((ISS_1, ISS_2[:30] + "\0" + ISS_2[31:]), "line_2"),
    (("ISS\0", ISS_1, ISS_2), "line_1"),
    (("ISS", ISS_1, ISS_2 + "\0junk"), "line_3"),
])
def test_nul_bytes_are_refused_not_cut(no_key_leaks, args, argument):
    with pytest.raises(ValueError, match=rf"^argument '{argument}': embedded null character$"):
        TLE.from_lines(*args)


def test_arguments_of_the_wrong_type_are_named(no_key_leaks):
    with pytest.raises(TypeError, match=r"^argument 'line_2': "):
        TLE.from_lines(ISS_1, 2)
    with pytest.raises(TypeError, match=r"^argument 'line_3': "):
        TLE.from_lines("ISS", ISS_1, b"2 25544")


@pytest.mark.parametrize("name_line,name", [
    ("0 ISS (ZARYA)", "ISS (ZARYA)"),
    ("ISS (ZARYA)          ", "ISS (ZARYA)"),
    ("0 ", ""),
    ("0", "0"),
    ("", ""),
    ("0  HST \t", "HST"),
    ("  0 X", "0 X"),  # "0 " only counts at the very start
    ("00 X", "00 X"),
    ("\u00a0COSMOS 2425 [GLONASS-M]\u3000", "COSMOS 2425 [GLONASS-M]"),
    ("0 \u0394V\u00e9", "\u0394V\u00e9"),
])
def test_name_lines(no_key_leaks, name_line, name):
    assert TLE.from_lines(name_line, ISS_1, ISS_2).name == name


def test_two_line_sets_have_no_name(no_key_leaks):
    assert TLE.from_lines(ISS_1, ISS_2).name is None
    assert TLE.from_lines(ISS_1, ISS_2, None).name is None
    assert TLE.from_lines(line_2=ISS_2, line_1=ISS_1).name is None


@pytest.mark.parametrize("field,number", [
    ("A5544", 105544), ("A0000", 100000), ("H9999", 179999), ("J1234", 181234), ("P0001", 230001),
    ("T0000", 270000), ("Z9999", 339999), ("00005", 5), ("99999", 99999),
])
def test_alpha5_numbers_read_and_print_back(no_key_leaks, field, number):
    line_1, line_2 = put(ISS_1, 3, field), put(ISS_2, 3, field)
    tle = TLE.from_lines(line_1, line_2)
    assert tle.norad_id == number == Satrec.twoline2rv(line_1, line_2, WGS72).satnum
    assert tle.lines == (line_1, line_2)


def test_alpha5_and_digits_name_one_number_in_both_lines(no_key_leaks):
    # 105544 written once as Alpha-5 and once as digits cannot be: the lines then differ.
    with pytest.raises(ValueError, match="satellite number differs"):
        TLE.from_lines(put(ISS_1, 3, "A5544"), put(ISS_2, 3, "10554"))


@pytest.mark.parametrize("name,line_1,line_2", sample_sets(), ids=[s[0] for s in sample_sets()])
def test_real_world_sets_print_back_unchanged(no_key_leaks, name, line_1, line_2):
    tle = TLE.from_lines(name, line_1, line_2)
    assert tle.name == name
    assert tle.lines == (line_1, line_2)


def test_verification_sets_print_back_byte_equal(no_key_leaks):
    sets = verification_sets()
    assert len(sets) >= 30
    differing = set()
    for line_1, line_2 in sets:
        tle = TLE.from_lines(line_1, line_2)
        expected = (expected_reprint(line_1).rstrip(), line_2.rstrip())
        assert tle.lines == expected, line_1
        if expected[0] != line_1.rstrip():
            differing.add(line_1[2:7])
        # What was printed reads back to the same set and prints the same again.
        assert TLE.from_lines(*tle.lines).lines == tle.lines
    # The one writer difference: a blank type column prints as 0 (11801). Zero exponents written
    # "-0" print back so, of a zero B* (25954) and of a non-zero one ("13519-0", 29141) alike.
    assert differing == {"11801"}


# Both ways of writing a zero exponent in either exponent field, whatever the type puts there; the
# last pair has non-zero values with a zero exponent.
ZERO_EXPONENTS = [(" 00000-0", " 00000+0"), (" 00000+0", " 00000-0"), (" 00000+0", " 00000+0"),
                  (" 00000-0", " 00000-0"), (" 12345-0", "-13519+0")]


@pytest.mark.parametrize("type_digit", "024")
@pytest.mark.parametrize("second,third", ZERO_EXPONENTS)
def test_zero_exponents_print_back_as_they_were_read(no_key_leaks, second, third, type_digit):
    from vorantis._vorantis.catalogs import TLECatalog
    lines = (put(put(put(ISS_1, 45, second), 54, third), 63, type_digit), ISS_2)
    tle = TLE.from_lines(*lines)
    assert tle.lines == lines
    # Copies keep the forms: the catalog copies on the way in and on the way out.
    catalog = TLECatalog()
    catalog.add(tle)
    assert catalog.get(tle.id).lines == lines


def test_element_set_and_revolution_numbers_are_kept(no_key_leaks):
    line_1, line_2 = put(ISS_1, 65, "   7"), put(ISS_2, 64, "    1")
    tle = TLE.from_lines(line_1, line_2)
    assert tle.lines == (line_1, line_2)
    blank_1, blank_2 = put(ISS_1, 65, "    "), put(ISS_2, 64, "     ")
    assert TLE.from_lines(blank_1, blank_2).lines == (put(ISS_1, 65, "   0"), put(ISS_2, 64, "    0"))


@pytest.mark.parametrize("letter,code", [("U", Classification.Unclassified), ("C", Classification.Confidential),
                                         ("S", Classification.Secret)])
def test_classifications(no_key_leaks, letter, code):
    line_1 = put(ISS_1, 8, letter)
    tle = TLE.from_lines(line_1, ISS_2)
    assert tle.classification == code
    assert tle.lines == (line_1, ISS_2)


@pytest.mark.parametrize("letter", ["X", " ", "u"])
def test_other_classifications_are_value_errors_naming_column_8(no_key_leaks, letter):
    with pytest.raises(ValueError) as raised:
        TLE.from_lines(put(ISS_1, 8, letter), ISS_2)
    assert str(raised.value) == f"line 1 column 8: classification is not U, C or S '{letter}'"


def test_type_6_registers_and_prints_its_own_fields(no_key_leaks):
    # Osculating sets carry a B-term in columns 34-43 and agom in 54-61; columns 45-52 are read
    # but printed as zero.
    line_1 = put(put(ISS_1, 63, "6"), 45, " 12345-3")
    registered = no_key_leaks.live_keys("tle")
    tle = TLE.from_lines(line_1, ISS_2)
    assert no_key_leaks.live_keys("tle") == registered + 1
    assert tle.type == KeplerianType.Osculating
    assert tle.b_term == -2.182e-05
    assert tle.agom == pytest.approx(-1.1606e-5, rel=1e-14)
    assert tle.mean_motion_dot_dot == pytest.approx(1.2345e-4, rel=1e-14)
    assert tle.lines == (put(line_1, 45, " 00000-0"), ISS_2)


def test_type_2_keeps_its_mean_motion_and_drag_terms(no_key_leaks):
    line_1 = put(ISS_1, 63, "2")
    tle = TLE.from_lines(line_1, ISS_2)
    assert tle.type == KeplerianType.MeanBrouwerGP
    assert tle.mean_motion == pytest.approx(15.72125391, rel=1e-14)
    assert tle.b_star == pytest.approx(-1.1606e-5, rel=1e-14)
    assert tle.b_term == pytest.approx(-1.1606e-5 * 12.741621, rel=1e-14)
    assert tle.agom == 0.0
    assert tle.lines == (line_1, ISS_2)


def test_type_4_reads_its_own_fields_and_reprints_its_lines(no_key_leaks):
    # The extended theory carries agom in columns 45-52 and a B-term in 54-61.
    line_1 = put(put(put(ISS_1, 63, "4"), 45, " 12345-3"), 54, " 22000-1")
    tle = TLE.from_lines(line_1, ISS_2)
    assert tle.type == KeplerianType.MeanBrouwerXP
    assert tle.agom == pytest.approx(1.2345e-4, rel=1e-14)
    assert tle.b_term == pytest.approx(2.2e-2, rel=1e-14)
    assert tle.b_star == pytest.approx(2.2e-2 / 12.741621, rel=1e-14)
    assert tle.mean_motion_dot == -2.182e-05
    assert tle.mean_motion_dot_dot == 0.0
    assert tle.mean_motion == pytest.approx(15.72125391, rel=1e-14)  # Brouwer: no Kozai step
    assert tle.lines == (line_1, ISS_2)


def test_whatever_reads_prints_back_over_mutated_lines(no_key_leaks):
    # Columns overwritten with characters a TLE holds, checksums recomputed so the fields are
    # what gets tested. A set that reads must print, and its printed lines read back to themselves.
    import random
    rng = random.Random(15)
    alphabet = "0123456789 .+-ABCUSX"
    bases = [(ISS_1, ISS_2)] + verification_sets()[:20]
    read = 0
    for _ in range(4000):
        lines = list(rng.choice(bases))
        for _ in range(rng.randint(1, 4)):
            which, column = rng.randrange(2), rng.randrange(2, 68)
            lines[which] = with_checksum(lines[which][:column] + rng.choice(alphabet) + lines[which][column + 1:])
        try:
            tle = TLE.from_lines(*lines)
        except ValueError:
            continue
        read += 1
        printed = tle.lines
        assert TLE.from_lines(*printed).lines == printed, lines
    assert read > 500  # the mutations must leave enough readable sets to mean something


# A line cut short must not read as another orbit: every field but the checksum and line 2's
# revolution number has to be there whole. (line, columns kept, pattern of the refusal or None)
CUTS = [
    (1, 5, r"line 1 columns 3-7: the line ends at column 5, inside the satellite number '255'"),
    (1, 7, r"line 1 column 8: the line ends at column 7, before the classification"),
    (1, 12, r"line 1 columns 10-17: the line ends at column 12, inside the designator '980'"),
    (1, 25, r"line 1 columns 19-32: the line ends at column 25, inside the epoch '0826"),
    (1, 40, r"line 1 columns 34-43: the line ends at column 40, inside the first derivative"),
    (1, 50, r"line 1 columns 45-52: the line ends at column 50, inside the second derivative"),
    (1, 58, r"line 1 columns 54-61: the line ends at column 58, inside the B\* '-1160'"),
    (1, 62, r"line 1 column 63: the line ends at column 62, before the element-set type"),
    (1, 64, r"line 1 columns 65-68: the line ends at column 64, before the element-set number"),
    (1, 67, r"line 1 columns 65-68: the line ends at column 67, inside the element-set number ' 29'"),
    (1, 68, None),
    (2, 5, r"line 2 columns 3-7: the line ends at column 5, inside the satellite number"),
    (2, 12, r"line 2 columns 9-16: the line ends at column 12, inside the inclination ' 51.'"),
    (2, 22, r"line 2 columns 18-25: the line ends at column 22, inside the right ascension"),
    (2, 30, r"line 2 columns 27-33: the line ends at column 30, inside the eccentricity '0006'"),
    (2, 40, r"line 2 columns 35-42: the line ends at column 40, inside the argument of perigee"),
    (2, 48, r"line 2 columns 44-51: the line ends at column 48, inside the mean anomaly"),
    (2, 56, r"line 2 columns 53-63: the line ends at column 56, inside the mean motion '15.7'"),
    (2, 62, r"line 2 columns 53-63: the line ends at column 62, inside the mean motion '15.7212539'"),
    (2, 63, None),
    (2, 66, None),
    (2, 68, None),
]


@pytest.mark.parametrize("line,kept,pattern", CUTS, ids=[f"line {c[0]} cut to {c[1]}" for c in CUTS])
def test_cut_lines_refuse_inside_a_needed_field(no_key_leaks, line, kept, pattern):
    lines = [ISS_1, ISS_2]
    lines[line - 1] = lines[line - 1][:kept]
    if pattern is None:
        tle = TLE.from_lines(*lines)
        assert tle.mean_motion == pytest.approx(15.72125391, rel=1e-14)
        return
    with pytest.raises(ValueError) as raised:
        TLE.from_lines(*lines)
    assert re.search(pattern, str(raised.value)), str(raised.value)


def satrec_fields(satrec):
    return (satrec.satnum, satrec.jdsatepoch + satrec.jdsatepochF, satrec.ndot, satrec.nddot, satrec.bstar,
            satrec.inclo, satrec.nodeo, satrec.ecco, satrec.argpo, satrec.mo, satrec.no_kozai)


@pytest.mark.parametrize("line", [1, 2])
def test_no_cut_of_a_line_reads_as_another_orbit(no_key_leaks, line):
    # Every cut either refuses, naming the line, or reads the very orbit of the whole lines; the
    # orbit is compared through the sgp4 package's reading of what the set prints back.
    whole = satrec_fields(Satrec.twoline2rv(ISS_1, ISS_2, WGS72))
    readable = []
    for kept in range(70):
        lines = [ISS_1, ISS_2]
        lines[line - 1] = lines[line - 1][:kept]
        try:
            tle = TLE.from_lines(*lines)
        except ValueError as refused:
            assert re.search(rf"^TleLinesToArray: line {line} column", str(refused)), str(refused)
            continue
        readable.append(kept)
        assert satrec_fields(Satrec.twoline2rv(*tle.lines, WGS72)) == pytest.approx(whole, rel=1e-12), kept
    assert readable == ([68, 69] if line == 1 else list(range(63, 70)))


def test_a_file_whose_last_line_is_clipped_is_refused(tmp_path, no_key_leaks):
    from vorantis._vorantis.catalogs import TLECatalog
    path = tmp_path / "clipped.tle"
    path.write_text("ISS (ZARYA)\n" + ISS_1 + "\n" + ISS_2 + "\nISS AGAIN\n" + ISS_1 + "\n" + ISS_2[:60] + "\n")
    with pytest.raises(ValueError, match=r"line 2 columns 53-63: the line ends at column 60, inside the mean motion"):
        TLECatalog.from_tle_file(str(path))


@pytest.mark.parametrize("ds50,year", [(54789.5, 2100), (2000.5, 1955)])
def test_a_set_that_cannot_be_printed_is_a_value_error(no_key_leaks, ds50, year):
    # Two-digit epoch years hold 1957-2056; a satellite's own set may lie outside.
    from vorantis._vorantis.bodies import Satellite
    from vorantis._vorantis.elements import KeplerianElements, KeplerianState
    from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
    from vorantis._vorantis.time import Epoch
    satellite = Satellite.from_tle(TLE.from_lines(ISS_1, ISS_2))
    satellite.keplerian_state = KeplerianState(Epoch.from_days_since_1950(ds50, TimeSystem.UTC),
                                               KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0),
                                               ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    tle = satellite.to_tle()
    assert tle.epoch.days_since_1950 == ds50
    with pytest.raises(ValueError, match=rf"^TleGPArrayToLines: epoch {ds50} cannot be written \(columns 19-32\)$"):
        tle.lines

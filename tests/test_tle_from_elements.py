"""TLEs built from elements rather than read from lines (a satellite's own element set): the mean
motion and drag terms they print, the osculating type, and the refusal of elements in a frame
other than TEME. Printed lines are read back with the `sgp4` package."""
import math

import pytest
from sgp4.api import WGS72, Satrec

import vorantis._vorantis as root
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame


Satellite = getattr(getattr(root, "bodies", None), "Satellite", None)
KeplerianState = getattr(root.elements, "KeplerianState", None)
KeplerianElements = getattr(root.elements, "KeplerianElements", None)
ForceProperties = getattr(getattr(root, "propagation", None), "ForceProperties", None)
pytestmark = pytest.mark.skipif(None in (Satellite, KeplerianState, KeplerianElements, ForceProperties),
                                reason="satellites and element-set classes are not built yet")

ISS_1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
ISS_2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EARTH_RADIUS = 6378.135
MU = 398600.8
KE = 60.0 / math.sqrt(EARTH_RADIUS ** 3 / MU)


def mean_motion_rev_per_day(a):
    return KE * (a / EARTH_RADIUS) ** -1.5 * 1440.0 / (2.0 * math.pi)


def satellite_from_iss(force=None):
    satellite = Satellite.from_tle(TLE.from_lines("ISS", ISS_1, ISS_2))
    if force is not None:
        satellite.force_properties = force
    return satellite


def test_a_kozai_set_prints_the_kozai_mean_motion_of_its_brouwer_axis(no_key_leaks):
    epoch = TLE.from_lines(ISS_1, ISS_2).epoch
    elements = KeplerianElements(6790.0, 0.0011, 51.64, 247.46, 130.54, 325.03)
    satellite = satellite_from_iss()
    satellite.keplerian_state = KeplerianState(epoch, elements, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    tle = satellite.to_tle()
    assert (tle.id, tle.name, tle.norad_id, tle.designator) == (satellite.id, "ISS", 25544, "")
    line_1, line_2 = tle.lines
    ref = Satrec.twoline2rv(line_1, line_2, WGS72)
    # sgp4 un-Kozais the printed mean motion: its axis is the one the set was built from.
    assert ref.a * EARTH_RADIUS == pytest.approx(6790.0, rel=2e-9)
    assert float(line_2[52:63]) == pytest.approx(tle.mean_motion, abs=5e-9)
    assert float(line_2[52:63]) != pytest.approx(mean_motion_rev_per_day(6790.0), abs=1e-4)
    assert (ref.elnum, ref.revnum, ref.intldesg) == (0, 0, "")  # numbers a set built from elements has
    assert line_1[62] == "0"
    assert TLE.from_lines(line_1, line_2).lines == (line_1, line_2)


def test_an_osculating_set_registers_and_prints_its_drag_and_radiation_terms(no_key_leaks):
    epoch = TLE.from_lines(ISS_1, ISS_2).epoch
    state = KeplerianState(epoch, KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0), ReferenceFrame.TEME,
                           KeplerianType.Osculating)
    force = ForceProperties(1.2, 2.0, 2.2, 3.0, 100.0, 1e-4, 1e-6)
    satellite = satellite_from_iss(force)
    with pytest.raises(ValueError):  # a satellite does not propagate osculating elements, but keeps them
        satellite.keplerian_state = state
    tle = satellite.to_tle()
    assert tle.type == KeplerianType.Osculating
    b_term, agom = 3.0 / 100.0 * 2.2, 2.0 / 100.0 * 1.2
    assert (tle.b_term, tle.agom, tle.b_star) == (b_term, agom, b_term / 12.741621)
    line_1, line_2 = tle.lines
    # B-term where the first derivative goes, nothing in the second, agom where B* goes.
    assert line_1[33:43] == " .06600000"
    assert line_1[44:52] == " 00000-0"
    assert line_1[53:61] == " 24000-1"
    assert line_1[62] == "6"
    assert float(line_2[52:63]) == pytest.approx(mean_motion_rev_per_day(7000.0), abs=5e-9)  # no Kozai step
    # Lines of that type read back to the same set.
    again = TLE.from_lines(line_1, line_2)
    assert again.type == KeplerianType.Osculating and (again.b_term, again.agom) == (b_term, agom)
    assert again.lines == (line_1, line_2)


@pytest.mark.parametrize("frame", [ReferenceFrame.J2000, ReferenceFrame.EFG, ReferenceFrame.ECR])
def test_elements_of_another_frame_are_not_registered(no_key_leaks, frame):
    epoch = TLE.from_lines(ISS_1, ISS_2).epoch
    state = KeplerianState(epoch, KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0), frame,
                           KeplerianType.MeanKozaiGP)
    satellite = satellite_from_iss()
    with pytest.raises(ValueError, match=r"^TLE elements must be in the TEME frame$"):
        satellite.keplerian_state = state
    assert satellite.keplerian_state.frame == ReferenceFrame.TEME  # the refused state is not kept
    # An osculating state is kept though refused, so to_tle meets the frame.
    osculating = KeplerianState(epoch, KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0), frame,
                                KeplerianType.Osculating)
    with pytest.raises(ValueError, match="^Osculating elements not implemented$"):
        satellite.keplerian_state = osculating
    with pytest.raises(ValueError, match=r"^TLE elements must be in the TEME frame$"):
        satellite.to_tle()

"""Field-of-view reports: which members of a constellation lie within a half angle of a sensor's
boresight, seen from a site, against the angles worked out here from the TEME states."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.elements import CartesianVector, TopocentricElements
from vorantis._vorantis.enums import ReferenceFrame
from vorantis._vorantis.events import FieldOfViewReport

from conftest import trimmed_sample_sets, utc
from test_constellation import satellite_of, screening_start

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}


@pytest.fixture
def scene():
    """A site, an epoch, and a constellation of the sample sets keyed by name plus one member
    without a propagator."""
    site = Observatory(40.43, -4.25, 0.83)
    epoch = screening_start()
    constellation = Constellation()
    for name, lines in SETS.items():
        constellation.add(name, satellite_of(lines))
    constellation.add("no propagator", Satellite())
    return site, epoch, constellation


def lines_of_sight(site, epoch, constellation):
    """{key: TEME unit vector from the site} of every member that has a state."""
    p = site.get_state_at_epoch(epoch).position
    origin = np.array([p.x, p.y, p.z])
    sights = {}
    for key in constellation.keys():
        state = constellation[key].get_state_at_epoch(epoch)
        if state is not None:
            q = state.position
            sight = np.array([q.x, q.y, q.z]) - origin
            sights[key] = sight / np.linalg.norm(sight)
    return sights


def pointing_at(unit):
    """Boresight angles (degrees) of a TEME unit vector."""
    return math.degrees(math.atan2(unit[1], unit[0])), math.degrees(math.asin(unit[2]))


def candidate_keys(report):
    keys = [c.satellite_id for c in report.candidates]
    assert len(keys) == len(set(keys))
    return set(keys)


def test_a_satellite_on_the_boresight_is_the_one_candidate_of_a_narrow_view(scene, no_key_leaks):
    site, epoch, constellation = scene
    sights = lines_of_sight(site, epoch, constellation)
    boresight = TopocentricElements(*pointing_at(sights["HST"]))
    report = site.get_field_of_view_report(epoch, boresight, 1e-6, constellation, ReferenceFrame.TEME)
    assert candidate_keys(report) == {"HST"}
    direction = report.candidates[0].direction
    expected = site.get_topocentric_to_satellite(epoch, constellation["HST"], ReferenceFrame.TEME)
    # The members' states come from the vector kernel, the single look from the scalar one: 1e-9 km.
    assert (direction.right_ascension, direction.declination, direction.range) == pytest.approx(
        (expected.right_ascension, expected.declination, expected.range), abs=1e-9, rel=0)


@pytest.mark.parametrize("half_angle", [-1.0, 0.0, 20.0, 60.0, 90.0, 120.0, 179.0, 180.0])
def test_candidates_are_the_members_within_the_half_angle(scene, half_angle, no_key_leaks):
    site, epoch, constellation = scene
    sights = lines_of_sight(site, epoch, constellation)
    boresight = TopocentricElements(35.0, 20.0)
    b = np.array([boresight.observed_direction.x, boresight.observed_direction.y, boresight.observed_direction.z])
    angles = {key: math.degrees(math.acos(np.clip(np.dot(b, u), -1.0, 1.0))) for key, u in sights.items()}
    # No member sits so near the edge that the two ways of working out the angle disagree.
    assert all(abs(a - half_angle) > 1e-6 for a in angles.values())
    report = site.get_field_of_view_report(epoch, boresight, half_angle, constellation, ReferenceFrame.TEME)
    assert candidate_keys(report) == {key for key, a in angles.items() if a <= half_angle}
    if half_angle == 180.0:
        assert candidate_keys(report) == set(sights)  # every member with a state, none without


def test_the_half_angle_boundary_is_inside(scene, no_key_leaks):
    site, epoch, constellation = scene
    sights = lines_of_sight(site, epoch, constellation)
    boresight = TopocentricElements(*pointing_at(sights["GOES 16"]))
    b = boresight.observed_direction
    report = site.get_field_of_view_report(epoch, boresight, 180.0, constellation, ReferenceFrame.TEME)
    # Narrow the view down to the angle of NOAA 19 as the report's own rule works it out: with the
    # half angle equal to that angle NOAA 19 stays in; one step below, it is out.
    p = site.get_state_at_epoch(epoch).position
    q = constellation["NOAA 19"].get_state_at_epoch(epoch).position
    sight = CartesianVector(q.x - p.x, q.y - p.y, q.z - p.z)
    edge = math.degrees(CartesianVector(b.x, b.y, b.z).angle(sight))
    assert "NOAA 19" in candidate_keys(report)
    at_edge = site.get_field_of_view_report(epoch, boresight, edge, constellation, ReferenceFrame.TEME)
    below = site.get_field_of_view_report(epoch, boresight, math.nextafter(edge, 0.0), constellation,
                                          ReferenceFrame.TEME)
    assert "NOAA 19" in candidate_keys(at_edge)
    assert "NOAA 19" not in candidate_keys(below)


def test_j2000_gives_the_same_candidates_with_j2000_angles(scene, no_key_leaks):
    site, epoch, constellation = scene
    boresight = TopocentricElements(200.0, -10.0)
    teme = site.get_field_of_view_report(epoch, boresight, 120.0, constellation, ReferenceFrame.TEME)
    j2000 = site.get_field_of_view_report(epoch, boresight, 120.0, constellation, ReferenceFrame.J2000)
    assert candidate_keys(teme) == candidate_keys(j2000) and teme.candidates
    for candidate in j2000.candidates:
        expected = site.get_topocentric_to_satellite(epoch, constellation[candidate.satellite_id],
                                                     ReferenceFrame.J2000)
        assert (candidate.direction.right_ascension, candidate.direction.declination) == pytest.approx(
            (expected.right_ascension, expected.declination), abs=1e-9, rel=0)
    moved = {c.satellite_id: c.direction.right_ascension for c in teme.candidates}
    assert all(moved[c.satellite_id] != c.direction.right_ascension for c in j2000.candidates)
    assert j2000.reference_frame == ReferenceFrame.J2000


def test_candidates_are_named_by_the_key_they_are_stored_under(scene, no_key_leaks):
    site, epoch, _ = scene
    constellation = Constellation()
    satellite = satellite_of(SETS["GOES 16"])
    constellation.add("the key", satellite)
    report = site.get_field_of_view_report(epoch, TopocentricElements(0.0, 0.0), 180.0, constellation,
                                           ReferenceFrame.TEME)
    assert [c.satellite_id for c in report.candidates] == ["the key"]
    assert satellite.id != "the key"


def test_report_fields(scene, no_key_leaks):
    site, epoch, constellation = scene
    boresight = TopocentricElements(12.5, 45.0)
    report = site.get_field_of_view_report(epoch, boresight, 7.5, constellation, ReferenceFrame.TEME)
    position = site.get_state_at_epoch(epoch).position
    assert (report.sensor_position.x, report.sensor_position.y, report.sensor_position.z) == (
        position.x, position.y, position.z)
    assert (report.sensor_direction.right_ascension, report.sensor_direction.declination) == (12.5, 45.0)
    assert (report.fov_angle, report.epoch.days_since_1950) == (7.5, epoch.days_since_1950)
    made = FieldOfViewReport(epoch, CartesianVector(1.0, 2.0, 3.0), boresight, 5.0, ReferenceFrame.J2000)
    assert made.candidates == [] and made.reference_frame == ReferenceFrame.J2000
    assert (made.sensor_position.x, made.sensor_position.y, made.sensor_position.z) == (1.0, 2.0, 3.0)


@pytest.mark.parametrize("frame", [ReferenceFrame.EFG, ReferenceFrame.ECR])
def test_frames_other_than_teme_and_j2000_are_refused(scene, frame, no_key_leaks):
    site, epoch, constellation = scene
    text = "^FieldOfViewReport only supports J2000 and TEME reference frames.$"
    with pytest.raises(ValueError, match=text):
        site.get_field_of_view_report(epoch, TopocentricElements(0.0, 0.0), 10.0, constellation, frame)
    with pytest.raises(ValueError, match=text):
        FieldOfViewReport(epoch, CartesianVector(0.0, 0.0, 0.0), TopocentricElements(0.0, 0.0), 5.0, frame)


def test_an_empty_constellation_has_no_candidates(no_key_leaks):
    report = Observatory(0.0, 0.0, 0.0).get_field_of_view_report(
        utc(25500.0), TopocentricElements(0.0, 0.0), 180.0, Constellation(), ReferenceFrame.TEME)
    assert report.candidates == []

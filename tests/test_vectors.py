"""CartesianVector and SphericalVector: arithmetic, the angle between directions and the spherical form,
against numpy and astropy's representations."""
import math

import numpy as np
import pytest
from astropy import units as u
from astropy.coordinates import CartesianRepresentation, SphericalRepresentation

from vorantis._vorantis.elements import CartesianVector, SphericalVector

VECTORS = [(3.0, 4.0, 0.0), (1.0, 1.0, 1.0), (1.0, 2.0, 3.0), (-7000.123, 1e-3, 6500.5), (0.1, -0.2, 0.3),
           (6378.135, 0.0, -1e-12), (-1.0, -1.0, -1e6)]


def components(v):
    return (v.x, v.y, v.z)


def test_magnitude_distance_and_dot():
    v = CartesianVector(3.0, 4.0, 0.0)
    assert v.magnitude == 5.0
    assert v.distance(CartesianVector(0.0, 0.0, 0.0)) == 5.0
    assert v.dot(CartesianVector(1.0, 1.0, 1.0)) == 7.0
    for a in VECTORS:
        for b in VECTORS[:4]:
            va, vb = CartesianVector(*a), CartesianVector(*b)
            assert va.dot(vb) == pytest.approx(float(np.dot(a, b)), rel=1e-15)
            assert va.distance(vb) == pytest.approx(float(np.linalg.norm(np.subtract(a, b))), rel=1e-15)


def test_sum_and_difference_are_new_vectors_and_leave_the_operands_alone():
    a, b = CartesianVector(1.0, 2.0, 3.0), CartesianVector(0.5, -4.0, 10.0)
    total, difference = a + b, a - b
    assert components(total) == (1.5, -2.0, 13.0)
    assert components(difference) == (0.5, 6.0, -7.0)
    assert total is not a and total is not b
    assert components(a) == (1.0, 2.0, 3.0) and components(b) == (0.5, -4.0, 10.0)
    for other in (1, 1.0, (1.0, 2.0, 3.0), None):
        with pytest.raises(TypeError):
            a + other
        with pytest.raises(TypeError):
            other + a
        with pytest.raises(TypeError):
            a - other
    with pytest.raises(TypeError):
        2 * a
    with pytest.raises(TypeError):
        -a


@pytest.mark.parametrize("scale", [1.0, 2.0, 3.0, 1e-5, 7.3e4])
def test_parallel_and_opposite_vectors_give_exactly_zero_and_pi(scale):
    for v in VECTORS:
        a = CartesianVector(*v)
        assert a.angle(a) == 0.0
        assert a.angle(CartesianVector(*(scale * c for c in v))) == pytest.approx(0.0, abs=1e-15)
        assert a.angle(CartesianVector(*(-scale * c for c in v))) == pytest.approx(math.pi, abs=1e-15)


def test_angle_is_in_radians_and_agrees_with_the_arccosine_where_that_is_well_conditioned():
    assert CartesianVector(1.0, 0.0, 0.0).angle(CartesianVector(0.0, 1.0, 0.0)) == 1.5707963267948966
    zero = CartesianVector(0.0, 0.0, 0.0)
    for v in VECTORS:
        assert CartesianVector(*v).angle(zero) == 0.0 and zero.angle(CartesianVector(*v)) == 0.0
        for w in VECTORS:
            cosine = np.dot(v, w) / (np.linalg.norm(v) * np.linalg.norm(w))
            if abs(cosine) < 0.99:
                assert CartesianVector(*v).angle(CartesianVector(*w)) == pytest.approx(math.acos(cosine), rel=1e-14)
    assert math.isnan(CartesianVector(math.nan, 0.0, 0.0).angle(CartesianVector(1.0, 0.0, 0.0)))
    # A tiny angle keeps its digits (the arccosine of the rounded cosine would say 0 or 1.5e-8).
    assert CartesianVector(1.0, 0.0, 0.0).angle(CartesianVector(1.0, 1e-10, 0.0)) == pytest.approx(1e-10, rel=1e-12)


def test_spherical_form_matches_astropy():
    for v in VECTORS:
        s = CartesianVector(*v).to_spherical()
        reference = CartesianRepresentation(*v, unit=u.km).represent_as(SphericalRepresentation)
        assert s.range == pytest.approx(reference.distance.to_value(u.km), rel=1e-15)
        assert s.declination == pytest.approx(reference.lat.to_value(u.deg), rel=1e-14, abs=1e-14)
        assert -180.0 <= s.right_ascension <= 180.0
        # astropy keeps longitudes in [0, 360); ours is atan2's [-180, 180].
        difference = (s.right_ascension - reference.lon.to_value(u.deg) + 180.0) % 360.0 - 180.0
        assert difference == pytest.approx(0.0, abs=1e-12)
        back = s.to_cartesian()
        np.testing.assert_allclose(components(back), v, rtol=1e-14, atol=1e-14 * np.linalg.norm(v))


@pytest.mark.parametrize("vector, expected", [
    ((0.0, -1.0, 0.0), (1.0, -90.0, 0.0)),
    ((-1.0, 0.0, 0.0), (1.0, 180.0, 0.0)),
    ((-1.0, -0.0, 0.0), (1.0, -180.0, 0.0)),  # atan2's own branch for a negative zero
    ((0.0, 0.0, 1.0), (1.0, 0.0, 90.0)),
    ((0.0, 0.0, -2.0), (2.0, 0.0, -90.0)),
    ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
])
def test_spherical_branches(vector, expected):
    s = CartesianVector(*vector).to_spherical()
    assert (s.range, s.right_ascension, s.declination) == expected


def test_spherical_to_cartesian_does_not_snap_tiny_components_and_takes_negative_ranges():
    assert components(SphericalVector(2.0, 90.0, 0.0).to_cartesian()) == (1.2246467991473532e-16, 2.0, 0.0)
    v = SphericalVector(-3.0, 30.0, 45.0).to_cartesian()
    np.testing.assert_allclose(components(v), -3.0 * np.array([math.cos(math.pi / 4) * math.cos(math.pi / 6),
                                                                math.cos(math.pi / 4) * math.sin(math.pi / 6),
                                                                math.sin(math.pi / 4)]), rtol=1e-15)


def test_spherical_vector_is_writable_and_refuses_deletion_and_wrong_types():
    s = SphericalVector(range=1.0, right_ascension=2.0, declination=3.0)
    s.range, s.right_ascension, s.declination = 10.0, 20, 30.5
    assert (s.range, s.right_ascension, s.declination) == (10.0, 20.0, 30.5)
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del s.range
    with pytest.raises(TypeError, match="^argument 'declination': "):
        s.declination = "north"
    assert s.declination == 30.5


def test_cartesian_vector_is_read_only_and_names_its_arguments():
    v = CartesianVector(x=1.0, y=2, z=3.5)
    assert components(v) == (1.0, 2.0, 3.5)
    with pytest.raises(AttributeError):
        v.x = 2.0
    with pytest.raises(TypeError, match="^argument 'y': "):
        CartesianVector(1.0, "2", 3.0)
    with pytest.raises(TypeError, match="^argument 'other': "):
        v.dot((1.0, 2.0, 3.0))
    assert v != CartesianVector(1.0, 2.0, 3.5)  # no comparison of its own: identity

"""The small records handed to and from Python (GeodeticPosition, RelativeState, BoreToBodyAngles) and
ForceProperties with the B* conversion."""
import math

import pytest

import vorantis._vorantis.propagation as propagation
from vorantis._vorantis.elements import BoreToBodyAngles, CartesianVector, GeodeticPosition, RelativeState
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.propagation import (ForceProperties, b_star_to_drag_coefficient,
                                            drag_coefficient_to_b_star)
from vorantis._vorantis.time import Epoch


def test_read_only_records_hold_what_they_were_given():
    g = GeodeticPosition(latitude=-33.5, longitude=181.0, altitude=-0.25)
    assert (g.latitude, g.longitude, g.altitude) == (-33.5, 181.0, -0.25)
    b = BoreToBodyAngles(1.0, 2.0, 3.0)
    assert (b.earth_angle, b.sun_angle, b.moon_angle) == (1.0, 2.0, 3.0)
    for record, name in [(g, "latitude"), (g, "altitude"), (b, "sun_angle")]:
        with pytest.raises(AttributeError):
            setattr(record, name, 0.0)
    with pytest.raises(TypeError, match="^argument 'moon_angle': "):
        BoreToBodyAngles(1.0, 2.0, None)


def test_relative_state_keywords_and_copies():
    epoch = Epoch.from_days_since_1950(27000.25, TimeSystem.TAI)
    position, velocity = CartesianVector(1.0, 2.0, 3.0), CartesianVector(-0.1, 0.2, -0.3)
    state = RelativeState(epoch=epoch, position=position, velocity=velocity, origin_id="A", secondary_id="B")
    assert (state.origin_satellite_id, state.secondary_satellite_id) == ("A", "B")
    assert (state.position.x, state.position.y, state.position.z) == (1.0, 2.0, 3.0)
    assert (state.velocity.x, state.velocity.y, state.velocity.z) == (-0.1, 0.2, -0.3)
    assert state.position is not state.position
    assert (state.epoch.days_since_1950, state.epoch.time_system) == (27000.25, TimeSystem.TAI)
    with pytest.raises(TypeError, match="origin_satellite_id"):
        RelativeState(epoch, position, velocity, origin_satellite_id="A", secondary_id="B")
    with pytest.raises(TypeError, match="^argument 'secondary_id': "):
        RelativeState(epoch, position, velocity, "A", 2)


def test_force_properties_derive_their_terms_in_one_order():
    f = ForceProperties(0.03, 1.0, 0.01, 1.0, 1.0, 0.0, 0.0)
    assert (f.srp_term, f.drag_term, f.b_star) == (0.03, 0.01, 0.01 / 12.741621)
    f = ForceProperties(srp_coefficient=1.3, srp_area=7.5, drag_coefficient=2.2, drag_area=3.1, mass=950.0,
                        mean_motion_dot=1e-8, mean_motion_dot_dot=-2e-13)
    assert f.srp_term == 7.5 / 950.0 * 1.3
    assert f.drag_term == 3.1 / 950.0 * 2.2
    assert f.b_star == 3.1 / 950.0 * 2.2 / 12.741621
    assert (f.mean_motion_dot, f.mean_motion_dot_dot) == (1e-8, -2e-13)
    f.srp_area = 15.0
    assert f.srp_area == 15.0 and f.srp_term == 15.0 / 950.0 * 1.3


def test_force_properties_setters_and_refusals():
    f = ForceProperties(1.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0)
    for name in ("srp_coefficient", "srp_area", "drag_coefficient", "drag_area", "mass", "mean_motion_dot",
                 "mean_motion_dot_dot"):
        setattr(f, name, -2.5)
        assert getattr(f, name) == -2.5
        with pytest.raises(AttributeError, match="can't delete attribute"):
            delattr(f, name)
        with pytest.raises(TypeError, match=f"^argument '{name}': "):
            setattr(f, name, "1")
    for derived in ("srp_term", "drag_term", "b_star"):
        with pytest.raises(AttributeError):
            setattr(f, derived, 1.0)
    with pytest.raises(TypeError, match="^argument 'mass': "):
        ForceProperties(1.0, 1.0, 1.0, 1.0, None, 0.0, 0.0)


def test_zero_mass_follows_ieee_arithmetic():
    f = ForceProperties(1.0, 2.0, 3.0, 4.0, 0.0, 0.0, 0.0)
    assert f.srp_term == math.inf and f.drag_term == math.inf and f.b_star == math.inf
    assert math.isnan(ForceProperties(1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0).drag_term)


def test_b_star_conversion():
    assert propagation.__all__[-2:] == ["b_star_to_drag_coefficient", "drag_coefficient_to_b_star"]
    assert drag_coefficient_to_b_star(12.741621) == 1.0
    assert b_star_to_drag_coefficient(1.0) == 12.741621
    for x in (0.0, 1e-4, -3.3e-5, 0.5, 2.2):
        assert b_star_to_drag_coefficient(drag_coefficient_to_b_star(x)) == pytest.approx(x, rel=1e-15)
        assert b_star_to_drag_coefficient(x) == x * 12.741621
    with pytest.raises(TypeError, match="^argument 'b_star': "):
        b_star_to_drag_coefficient("1")
    with pytest.raises(TypeError, match="^argument 'drag_coefficient': "):
        drag_coefficient_to_b_star(None)

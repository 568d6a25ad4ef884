"""Every class that exists matches the class table: names, module, docs and signatures, constructor
or not, subclassable or not, hashable or not, and its place in its module's __all__."""
import pytest

import vorantis._vorantis as root

# class, module, constructor signature (None: no constructor), subclassable, has comparison
CLASS_TABLE = [
    ("SAALKeyMode", "enums", None, False, True),
    ("TimeSystem", "enums", None, False, True),
    ("ReferenceFrame", "enums", None, False, True),
    ("Classification", "enums", None, False, True),
    ("KeplerianType", "enums", None, False, True),
    ("EquinoxType", "enums", None, False, True),
    ("GeodeticModel", "enums", None, False, True),
    ("CovarianceType", "enums", None, False, True),
    ("TimeSpan", "time", None, False, False),
    ("Epoch", "time", None, False, True),
    ("TimeComponents", "time", "(year, month, day, hour, minute, second)", False, True),
    ("TLE", "elements", None, False, False),
    ("CartesianState", "elements", "(epoch, position, velocity, frame)", False, False),
    ("CartesianVector", "elements", "(x, y, z)", False, False),
    ("KeplerianState", "elements", "(epoch, elements, frame, keplerian_type)", False, False),
    ("KeplerianElements", "elements",
     "(semi_major_axis, eccentricity, inclination, raan, argument_of_perigee, mean_anomaly)", False, False),
    ("Ephemeris", "elements", "(satellite_id, norad_id, state)", False, False),
    ("SphericalVector", "elements", "(range, right_ascension, declination)", False, False),
    ("TopocentricElements", "elements", "(right_ascension, declination)", False, False),
    ("EquinoctialElements", "elements", "(a_f, a_g, chi, psi, mean_longitude, mean_motion)", False, False),
    ("GeodeticPosition", "elements", "(latitude, longitude, altitude)", False, False),
    ("HorizonElements", "elements", "(azimuth, elevation)", False, False),
    ("HorizonState", "elements", "(epoch, elements)", False, False),
    ("OrbitPlotState", "elements", None, False, False),
    ("OrbitPlotData", "elements", None, False, False),
    ("RelativeState", "elements", "(epoch, position, velocity, origin_id, secondary_id)", False, False),
    ("BoreToBodyAngles", "elements", "(earth_angle, sun_angle, moon_angle)", False, False),
    ("ForceProperties", "propagation",
     "(srp_coefficient, srp_area, drag_coefficient, drag_area, mass, mean_motion_dot, mean_motion_dot_dot)",
     False, False),
    ("InertialPropagator", "propagation", None, False, False),
    ("SGP4Output", "propagation", None, False, False),
    ("TLECatalog", "catalogs", "()", False, False),
    ("Satellite", "bodies", "()", True, False),
    ("Constellation", "bodies", "()", False, False),
    ("Earth", "bodies", None, True, False),
    ("Sensor", "bodies", "(angular_noise)", False, False),
    ("Observatory", "bodies", "(latitude, longitude, altitude)", False, False),
    ("CloseApproach", "events", None, False, False),
    ("CloseApproachReport", "events", "(start, end, distance_threshold)", False, False),
    ("HorizonAccess", "events", None, False, False),
    ("HorizonAccessReport", "events", None, False, False),
    ("FieldOfViewReport", "events", "(epoch, sensor_position, sensor_direction, fov_angle, reference_frame)",
     False, False),
    ("Observation", "estimation", "(sensor, epoch, observed_teme_topocentric, observer_teme_position)", False,
     False),
    ("ObservationResidual", "estimation", None, False, False),
    ("BatchLeastSquares", "estimation", "(obs, a_priori)", False, False),
    ("Covariance", "estimation", None, False, False),
]

PRESENT = [row for row in CLASS_TABLE if hasattr(getattr(root, row[1]), row[0])]


@pytest.mark.parametrize("name, module, signature, subclassable, compares", PRESENT, ids=[r[0] for r in PRESENT])
def test_class_matches_the_table(name, module, signature, subclassable, compares):
    cls = getattr(getattr(root, module), name)
    assert cls.__name__ == cls.__qualname__ == name
    assert cls.__module__ == "builtins"
    if signature is None:
        assert cls.__doc__ is None
        with pytest.raises(TypeError, match=f"^No constructor defined for {name}$"):
            cls()
    else:
        assert cls.__text_signature__ == signature
        assert cls.__doc__ == ""
    if subclassable:
        type("Derived", (cls,), {})
    else:
        with pytest.raises(TypeError):
            type("Derived", (cls,), {})
    assert (cls.__hash__ is None) == compares
    assert name in getattr(root, module).__all__


def test_module_all_lists_classes_in_table_order():
    for module in {row[1] for row in PRESENT}:
        listed = [n for n in getattr(root, module).__all__ if isinstance(getattr(getattr(root, module), n), type)
                  and n != "SAALError"]
        expected = [row[0] for row in PRESENT if row[1] == module]
        assert listed == expected, module


def test_field_of_view_candidate_is_in_no_module():
    for module in {row[1] for row in CLASS_TABLE}:
        assert "FieldOfViewCandidate" not in getattr(getattr(root, module), "__all__", [])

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


def _cause_chain(error):
    chain = []
    while error is not None:
        chain.append((type(error), str(error)))
        error = error.__cause__
    return chain


def test_type_object_failures_raise_the_initialization_errors_with_their_causes(testext):
    import types
    module = types.ModuleType("m")
    testext.refuse_members(1)
    with pytest.raises(RuntimeError) as caught:
        testext.add_class_to(module, "RefusedMember")
    assert _cause_chain(caught.value) == [
        (RuntimeError, "An error occurred while initializing class RefusedMember"),
        (RuntimeError, "An error occurred while initializing `RefusedMember.Member`"),
        (ValueError, "member refused on purpose"),
    ]
    assert getattr(module, "__all__", []) == []  # nothing added before the type is ready
    # Members whose filling failed are filled on a later request.
    testext.add_class_to(module, "RefusedMember")
    assert module.__all__ == ["RefusedMember"]
    assert type(module.RefusedMember.Member) is module.RefusedMember

    for _ in range(2):  # the filled flag stays unset, so every request tries again
        with pytest.raises(RuntimeError) as caught:
            testext.add_class_to(module, "RefusedDict")
        chain = _cause_chain(caught.value)
        assert chain[:2] == [
            (RuntimeError, "An error occurred while initializing class RefusedDict"),
            (RuntimeError, "An error occurred while initializing `RefusedDict.__dict__`"),
        ]
        assert chain[2][0] is TypeError and len(chain) == 3

    with pytest.raises(RuntimeError) as caught:
        testext.add_class_to(module, "RefusedType")
    assert _cause_chain(caught.value) == [
        (RuntimeError, "An error occurred while initializing class RefusedType"),
        (RuntimeError, "invalid slot offset"),
    ]
    assert module.__all__ == ["RefusedMember"]


def test_an_abort_while_making_members_does_not_leave_the_class_half_filled(testext):
    import types
    module = types.ModuleType("m")
    with pytest.raises(BaseException, match="^member aborted on purpose$") as caught:
        testext.add_class_to(module, "AbortingMember")
    assert not isinstance(caught.value, Exception)
    testext.add_class_to(module, "AbortingMember")
    assert type(module.AbortingMember.Member) is module.AbortingMember


def test_a_type_object_needed_outside_import_prints_and_aborts(testext, capfd):
    import sys
    last_before = getattr(sys, "last_value", None)
    with pytest.raises(BaseException, match="^failed to create type object for RefusedType$") as caught:
        testext.make_object_of("RefusedType")
    assert not isinstance(caught.value, Exception)
    err = capfd.readouterr().err
    # The error is printed first, with its cause, then the abort is reported.
    printed = err.index("RuntimeError: An error occurred while initializing class RefusedType")
    assert err.index("RuntimeError: invalid slot offset") < printed < err.index("failed to create type object")
    assert getattr(sys, "last_value", None) is last_before  # printed without setting sys.last_*

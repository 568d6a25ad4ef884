import pytest

from vorantis._vorantis import enums, saal

MEMBERS = [
    # class, member, int(), value, repr
    ("Classification", "Unclassified", 1, "U"),
    ("Classification", "Secret", 3, "S"),
    ("CovarianceType", "Equinoctial", 2, "Equinoctial"),
    ("EquinoxType", "J2000", 2, 2),
    ("SAALKeyMode", "DirectMemoryAccess", 1, 1),
    ("GeodeticModel", "EGM96", 96, 96),
    ("KeplerianType", "MeanKozaiGP", 0, 0),
    ("KeplerianType", "MeanBrouwerXP", 4, 4),
    ("KeplerianType", "Osculating", 6, 6),
    ("ReferenceFrame", "J2000", 3, "J2000"),
    ("TimeSystem", "TT", 3, "TT"),
]


@pytest.mark.parametrize("cls, member, code, value", MEMBERS)
def test_members(cls, member, code, value):
    obj = getattr(getattr(enums, cls), member)
    assert int(obj) == code
    assert obj.value == value and type(obj.value) is type(value)
    assert repr(obj) == str(obj) == f"{cls}.{member}"
    assert obj is getattr(getattr(enums, cls), member)


def test_comparison_is_by_code_within_one_class():
    RF, TS = enums.ReferenceFrame, enums.TimeSystem
    assert RF.TEME == RF.TEME and RF.TEME != RF.EFG
    assert (RF.TEME == TS.UTC) is False  # both code 0, different classes
    assert (TS.UTC == 0) is False
    with pytest.raises(TypeError):
        TS.UTC < TS.TAI
    with pytest.raises(TypeError):
        hash(TS.UTC)
    with pytest.raises(AttributeError):
        TS.UTC.value = "TAI"


def test_key_mode_round_trip():
    assert saal.__all__ == ["get_key_mode", "set_key_mode"]
    assert saal.get_key_mode() == enums.SAALKeyMode.DirectMemoryAccess
    assert saal.get_key_mode() is not enums.SAALKeyMode.DirectMemoryAccess
    try:
        saal.set_key_mode(enums.SAALKeyMode.NoDuplicates)
        assert saal.get_key_mode() == enums.SAALKeyMode.NoDuplicates
    finally:
        saal.set_key_mode(key_mode=enums.SAALKeyMode.DirectMemoryAccess)
    assert saal.get_key_mode() == enums.SAALKeyMode.DirectMemoryAccess
    with pytest.raises(TypeError, match="^argument 'key_mode': 'int' object cannot be converted to 'SAALKeyMode'$"):
        saal.set_key_mode(0)


def test_refused_and_unknown_key_modes(saal_lib):
    saal_lib.fail_next("SetAllKeyMode")
    with pytest.raises(RuntimeError, match="^SetAllKeyMode: injected failure$"):
        saal.set_key_mode(enums.SAALKeyMode.DirectMemoryAccess)
    saal_lib.fail_next("GetAllKeyMode")
    with pytest.raises(BaseException, match="^Unknown key mode$") as caught:
        saal.get_key_mode()
    assert not isinstance(caught.value, Exception)
    assert saal.get_key_mode() == enums.SAALKeyMode.DirectMemoryAccess

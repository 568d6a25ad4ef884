"""The event records as Python sees them: no constructor, getters that hand out copies, read-only
fields, and the setters that exist. The searches that make these records are tested with them; the
records here come from the test-only extension, which writes them into the extension's own classes."""
import pytest

from vorantis._vorantis import events
from vorantis._vorantis.elements import HorizonElements, HorizonState, TopocentricElements
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch, TimeSpan

from conftest import utc


@pytest.fixture
def access(testext):
    return testext.make_horizon_access(events.HorizonAccess, "sat-a", "site-b", 27000.25, 27000.5)


@pytest.fixture
def report(testext):
    return testext.make_horizon_access_report(events.HorizonAccessReport, 3, 27000.0, 27003.0, 10.0, 0.002)


def horizon_fields(state):
    return (state.epoch.days_since_1950, state.epoch.time_system, state.azimuth, state.elevation, state.range,
            state.range_rate, state.azimuth_rate, state.elevation_rate)


def epoch_fields(epoch):
    return epoch.days_since_1950, epoch.time_system


READS = [
    # (record fixture, property, what the read gives, through this function)
    ("access", "satellite_id", "sat-a", None),
    ("access", "observatory_id", "site-b", None),
    ("access", "start", (27000.25, TimeSystem.UTC, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0), horizon_fields),
    ("access", "end", (27000.5, TimeSystem.TAI, 7.0, 8.0, None, None, None, None), horizon_fields),
    ("report", "start", (27000.0, TimeSystem.UTC), epoch_fields),
    ("report", "end", (27003.0, TimeSystem.TT), epoch_fields),
    ("report", "elevation_threshold", 10.0, None),
    ("report", "duration_threshold", 0.002, lambda span: span.in_days()),
    ("report", "accesses", [("sat-0", "site"), ("sat-1", "site"), ("sat-2", "site")],
     lambda accesses: [(a.satellite_id, a.observatory_id) for a in accesses]),
]

READ_ONLY = [("access", "satellite_id"), ("access", "observatory_id"), ("report", "start"), ("report", "end"),
             ("report", "elevation_threshold"), ("report", "duration_threshold"), ("report", "accesses")]


@pytest.mark.parametrize("fixture, field, expected, through", READS, ids=[f"{r[0]}.{r[1]}" for r in READS])
def test_getters_read_the_record(request, fixture, field, expected, through):
    record = request.getfixturevalue(fixture)
    first, second = getattr(record, field), getattr(record, field)
    assert (through(first) if through else first) == expected
    if not isinstance(first, (str, float)):
        assert first is not second  # every read is a new object


@pytest.mark.parametrize("fixture, field", READ_ONLY, ids=[f"{r[0]}.{r[1]}" for r in READ_ONLY])
def test_read_only_fields_refuse_assignment_and_deletion(request, fixture, field):
    record = request.getfixturevalue(fixture)
    with pytest.raises(AttributeError):
        setattr(record, field, getattr(record, field))
    with pytest.raises(AttributeError):
        delattr(record, field)


@pytest.mark.parametrize("cls", [events.HorizonAccess, events.HorizonAccessReport], ids=lambda c: c.__name__)
def test_records_without_constructor(cls):
    with pytest.raises(TypeError, match=f"^No constructor defined for {cls.__name__}$"):
        cls()
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


def test_changing_what_a_getter_returned_leaves_the_record_alone(access, report):
    start = access.start
    start.azimuth = 123.0
    start.range = None
    assert horizon_fields(access.start)[2:5] == (1.0, 2.0, 3.0)
    accesses = report.accesses
    accesses.pop()
    accesses[0].start = HorizonState(utc(1.0), HorizonElements(0.0, 0.0))
    assert len(report.accesses) == 3 and report.accesses[0].start.epoch.days_since_1950 == 27000.0


@pytest.mark.parametrize("field", ["start", "end"])
def test_horizon_access_start_and_end_setters(access, field):
    new = HorizonState(Epoch.from_days_since_1950(27001.0, TimeSystem.UT1), HorizonElements(30.0, 40.0))
    new.range_rate = -1.5
    setattr(access, field, new)
    new.azimuth = 0.0  # the access holds its own copy
    assert horizon_fields(getattr(access, field)) == (27001.0, TimeSystem.UT1, 30.0, 40.0, None, -1.5, None, None)

    other = "end" if field == "start" else "start"
    before = horizon_fields(getattr(access, other))
    for wrong in (HorizonElements(1.0, 2.0), TopocentricElements(1.0, 2.0), None, 5):
        with pytest.raises(TypeError, match=f"^argument '{field}': "):
            setattr(access, field, wrong)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(access, field)
    assert horizon_fields(getattr(access, field))[2] == 30.0
    assert horizon_fields(getattr(access, other)) == before


def test_duration_threshold_is_a_time_span(report):
    span = report.duration_threshold
    assert isinstance(span, TimeSpan) and span.in_days() == 0.002


"""Argument matching, conversions, error values and aborts, through the test-only extension."""
import gc
import sys

import pytest

from conftest import run_python


class Indexable:
    def __index__(self):
        return 4


class Floaty:
    def __float__(self):
        return 2.5


MESSAGE_CASES = [
    # (call, exception type, exact message)
    (lambda t: t.three_params(1.0), TypeError, "three_params() missing 2 required positional arguments: 'b' and 'c'"),
    (lambda t: t.three_params(), TypeError,
     "three_params() missing 3 required positional arguments: 'a', 'b', and 'c'"),
    (lambda t: t.echo_float(), TypeError, "echo_float() missing 1 required positional argument: 'value'"),
    (lambda t: t.add_floats(1, 2, 3), TypeError, "add_floats() takes 2 positional arguments but 3 were given"),
    (lambda t: t.echo_float(1, 2), TypeError, "echo_float() takes 1 positional arguments but 2 were given"),
    (lambda t: t.add_floats(1, a=2), TypeError, "add_floats() got multiple values for argument 'a'"),
    (lambda t: t.add_floats(1, when=2), TypeError, "add_floats() got an unexpected keyword argument 'when'"),
    (lambda t: t.Counter.from_lines("a"), TypeError,
     "Counter.from_lines() missing 1 required positional argument: 'line_2'"),
    (lambda t: t.Counter.from_lines("a", "b", "c", "d"), TypeError,
     "Counter.from_lines() takes from 2 to 3 positional arguments but 4 were given"),
    (lambda t: t.Counter(), TypeError, "Counter.__new__() missing 1 required positional argument: 'value'"),
    (lambda t: t.Counter(1, 2), TypeError, "Counter.__new__() takes 1 positional arguments but 2 were given"),
    (lambda t: t.echo_float("3"), TypeError, "argument 'value': must be real number, not str"),
    (lambda t: t.echo_int32(2.5), TypeError, "argument 'value': 'float' object cannot be interpreted as an integer"),
    (lambda t: t.echo_int32(2**31), OverflowError, "argument 'value': Python int too large to convert to C long"),
    (lambda t: t.echo_int32(-2**31 - 1), OverflowError, "argument 'value': Python int too large to convert to C long"),
    (lambda t: t.echo_int32(2**70), OverflowError, "argument 'value': Python int too large to convert to C long"),
    (lambda t: t.echo_int32(-2**100), OverflowError, "argument 'value': Python int too large to convert to C long"),
    (lambda t: t.echo_uint64(-1), OverflowError, "argument 'value': can't convert negative int to unsigned"),
    # Integers out of range name their argument as a wrong type does.
    (lambda t: t.echo_uint64(2**64), OverflowError, "argument 'value': int too big to convert"),
    (lambda t: t.echo_int64(-2**63 - 1), OverflowError, "argument 'value': int too big to convert"),
    (lambda t: t.echo_float(2**1024), OverflowError, "argument 'value': int too large to convert to float"),
    (lambda t: t.echo_bool(1), TypeError, "argument 'value': 'int' object cannot be converted to 'bool'"),
    (lambda t: t.echo_text(b"x"), TypeError, "argument 'value': 'bytes' object cannot be converted to 'str'"),
    (lambda t: t.echo_three([1.0, 2.0]), ValueError, "expected a sequence of length 3 (got 2)"),
    (lambda t: t.echo_three(5), TypeError, "argument 'value': 'int' object cannot be converted to 'Sequence'"),
    (lambda t: t.echo_three([1, "x", 3]), TypeError, "argument 'value': must be real number, not str"),
    (lambda t: t.read_borrowed(5), TypeError, "argument 'counter': 'int' object cannot be converted to 'Counter'"),
    (lambda t: t.copy_counter(Indexable()), TypeError,
     "argument 'counter': 'Indexable' object cannot be converted to 'Counter'"),
    (lambda t: t.sum_counters("ab"), TypeError, "argument 'counters': a str cannot be converted into a list"),
    (lambda t: t.sum_counters(5), TypeError, "argument 'counters': 'int' object cannot be converted to 'Sequence'"),
    (lambda t: t.sum_counters([t.Counter(1), 2]), TypeError,
     "argument 'counters': 'int' object cannot be converted to 'Counter'"),
    (lambda t: t.fail_with("value", "bad value"), ValueError, "bad value"),
    (lambda t: t.fail_with("key", "missing"), KeyError, "'missing'"),
    (lambda t: t.fail_with("runtime", "no"), RuntimeError, "no"),
    (lambda t: t.echo_text("\ud800"), UnicodeEncodeError, None),
]


@pytest.mark.parametrize("call, error, message", MESSAGE_CASES)
def test_messages(testext, call, error, message):
    with pytest.raises(error) as caught:
        call(testext)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message


@pytest.mark.parametrize("function, value, expected", [
    ("echo_float", 3, 3.0),
    ("echo_float", Floaty(), 2.5),
    ("echo_float", Indexable(), 4.0),
    ("echo_int32", Indexable(), 4),
    ("echo_int32", True, 1),
    ("echo_int64", -2**63, -2**63),
    ("echo_uint64", 2**64 - 1, 2**64 - 1),
    ("echo_bool", False, False),
    ("echo_text", "h\u00e9llo", "h\u00e9llo"),
    ("echo_three", (1, 2, 3), (1.0, 2.0, 3.0)),
    ("echo_optional", None, None),
    ("echo_optional", 2, 2.0),
])
def test_conversions(testext, function, value, expected):
    result = getattr(testext, function)(value)
    assert result == expected and type(result) is type(expected)


def test_keywords_and_positions_mix(testext):
    assert testext.add_floats(b=2, a=1) == 3.0
    assert testext.Counter.from_lines("a", "b") == testext.Counter.from_lines("a", "b", None) == "a|b|None"
    assert testext.Counter.from_lines(line_2="y", line_1="x", line_3="z") == "x|y|z"


def test_numpy_bool_is_accepted(testext):
    numpy = pytest.importorskip("numpy")
    assert testext.echo_bool(numpy.bool_(True)) is True


def test_results_become_python_values(testext):
    assert testext.maybe_counter(False) is None
    assert int(testext.maybe_counter(True)) == 7
    assert testext.small_map() == {"a": 1, "b": 2}
    assert testext.sum_counters((testext.Counter(1), testext.Counter(2))) == 3


def test_an_abort_is_a_base_exception_with_the_message(testext, capfd):
    try:
        testext.abort_now("it broke")
    except Exception:
        pytest.fail("an internal abort was caught as Exception")
    except BaseException as e:
        assert str(e) == "it broke"
        assert not isinstance(e, Exception)
        aborted = type(e)
    err = capfd.readouterr().err
    assert "it broke" in err and "testext.cpp:" in err and "VORANTIS_BACKTRACE" in err
    with pytest.raises(aborted):
        testext.abort_now("again")
    assert testext.echo_float(1.5) == 1.5


def test_backtrace_setting_adds_a_backtrace():
    result = run_python("""
        import _vorantis_testext as t
        try:
            t.abort_now("traced")
        except BaseException as e:
            print(type(e).__mro__[1].__name__, e)
    """, env={"VORANTIS_BACKTRACE": "1"})
    assert result.stdout.strip() == "BaseException traced"
    assert "traced" in result.stderr and "VORANTIS_BACKTRACE=1" not in result.stderr
    assert "_vorantis_testext" in result.stderr  # frames of the extension are listed


def test_reference_counts_are_unchanged_after_many_calls(testext):
    counter = testext.Counter(3)
    other = testext.Counter(4)
    value = 12345.678
    text = "some text"
    seq = (1.0, 2.0, 3.0)
    watched = [None, value, text, seq, counter, other, testext.Counter, type(None)]
    calls = [
        lambda: testext.echo_float(value),
        lambda: testext.echo_text(text),
        lambda: testext.echo_three(seq),
        lambda: testext.echo_optional(None),
        lambda: testext.live_records(),
        lambda: testext.read_borrowed(counter),
        lambda: testext.copy_counter(counter),
        lambda: counter.get(),
        lambda: counter.with_shared(lambda: text),
        lambda: counter.bump(),
        lambda: counter.value,
        lambda: setattr(counter, "value", 3),
        lambda: counter + other,
        lambda: counter == other,
        lambda: counter[2],
        lambda: counter.__setitem__(1, 2),
        lambda: repr(counter),
        lambda: testext.Counter(value=1),
        lambda: testext.Counter.from_lines(text, text),
        lambda: testext.fail_with("value", text),
        lambda: testext.echo_float(text),
        lambda: testext.read_borrowed(None),
    ]
    for index, call in enumerate(calls):
        gc.collect()
        before = [sys.getrefcount(o) for o in watched]
        live_before = testext.live_records()
        for _ in range(10_000):
            try:
                call()
            except (TypeError, ValueError):
                pass
        gc.collect()
        after = [sys.getrefcount(o) for o in watched]
        # A leak or an over-release shows as a change of about 10,000; None's count also moves by
        # a few with the interpreter's own caches.
        assert abs(after[0] - before[0]) < 100, f"None, call {index}"
        assert after[1:] == before[1:], f"call {index}"
        assert testext.live_records() == live_before

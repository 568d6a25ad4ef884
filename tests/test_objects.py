"""Borrowing, operator slots, object creation and destruction, through the test-only extension."""
import weakref

import pytest


def test_borrow_refusals_and_releases_on_every_path(testext):
    c = testext.Counter(1)
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.with_shared(lambda: c.bump())
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        c.with_exclusive(lambda: c.get())
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        c.with_exclusive(lambda: testext.read_borrowed(c))
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.with_shared(lambda: setattr(c, "value", 5))
    assert c.with_shared(lambda: c.get()) == 1  # two shared borrows at once are fine
    marker = object()
    assert c.with_shared(lambda: marker) is marker  # a raw object result is handed back as it is
    # After an error value, an abort and a refusal the object is free again.
    with pytest.raises(ValueError):
        c.error_while_exclusive()
    with pytest.raises(BaseException):
        c.abort_while_exclusive()
    c.bump()
    assert c.value == 2


def test_a_setter_converts_its_value_before_borrowing(testext):
    c = testext.Counter(1)
    # The conversion error wins over the borrow refusal.
    with pytest.raises(TypeError, match="^argument 'value': "):
        c.with_shared(lambda: setattr(c, "value", "x"))
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del c.value


def test_operator_slots_fall_back_to_python(testext):
    c = testext.Counter(2)
    assert int(c + c) == 4
    with pytest.raises(TypeError, match="unsupported operand"):
        c + 5
    with pytest.raises(TypeError, match="unsupported operand"):
        5 + c
    assert (c == 5) is False and (c != 5) is True
    with pytest.raises(TypeError):
        c < testext.Counter(3)
    assert c[3] == 6
    c[1] = 4
    assert c.value == 5
    with pytest.raises(NotImplementedError, match="^can't delete item$"):
        del c[1]


def test_a_refused_borrow_in_an_operator_slot_falls_back_to_python(testext):
    c = testext.Counter(2)
    other = testext.Counter(2)

    def under_exclusive_borrow():
        with pytest.raises(TypeError, match="unsupported operand"):
            c + other
        with pytest.raises(TypeError, match="unsupported operand"):
            other + c
        # Both sides answer NotImplemented, so == falls back to identity.
        return (c == other, other != c, c == c)

    assert c.with_exclusive(under_exclusive_borrow) == (False, True, True)
    assert (c == other) is True  # the borrow is gone again


def test_types_have_no_dict_and_no_weak_references(testext):
    c = testext.Counter(1)
    with pytest.raises(AttributeError):
        c.unknown = 1
    with pytest.raises(TypeError):
        weakref.ref(c)
    assert testext.Counter.__module__ == "builtins"
    assert testext.Counter.__qualname__ == "Counter"
    assert testext.Counter.__text_signature__ == "(value)"
    assert testext.Counter.__doc__ == ""
    assert testext.NoConstructor.__doc__ is None


def test_no_constructor_names_the_type_called(testext):
    with pytest.raises(TypeError, match="^No constructor defined for NoConstructor$"):
        testext.NoConstructor()

    class Derived(testext.NoConstructor):
        pass

    with pytest.raises(TypeError, match="^No constructor defined for Derived$"):
        Derived()
    with pytest.raises(TypeError):
        class NotAllowed(testext.Counter):
            pass


def test_every_record_is_destroyed_exactly_once(testext):
    base = testext.live_records()
    items = [testext.Counter(i) for i in range(100)]
    copies = [testext.copy_counter(c) for c in items]
    sums = [a + b for a, b in zip(items, copies)]
    assert testext.live_records() == base + 300
    del items, copies, sums
    assert testext.live_records() == base

    class Sub(testext.Fragile):
        pass

    subs = [Sub(False) for _ in range(10)]
    assert all(type(s) is Sub for s in subs)
    assert testext.live_records() == base + 10
    del subs
    assert testext.live_records() == base


def test_an_abort_during_destruction_goes_to_the_unraisable_hook(testext, monkeypatch):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", lambda info: seen.append(info.exc_value))
    base = testext.live_records()
    fragile = testext.Fragile(True)
    del fragile
    assert len(seen) == 1 and str(seen[0]) == "release failed on purpose"
    assert not isinstance(seen[0], Exception)
    assert testext.live_records() == base

    # A pending exception of the code that dropped the reference survives the report.
    try:
        [testext.Fragile(True)][5]
    except IndexError:
        pass
    else:
        pytest.fail("IndexError was lost")
    assert len(seen) == 2


def test_a_plain_cpp_exception_during_destruction_is_reported_as_an_abort(testext, monkeypatch, capfd):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", lambda info: seen.append(info.exc_value))
    base = testext.live_records()
    obj = testext.ThrowingRelease()
    assert testext.live_records() == base + 1
    del obj
    assert [str(e) for e in seen] == ["unexpected C++ exception: release threw on purpose"]
    assert not isinstance(seen[0], Exception)
    assert testext.live_records() == base  # the record is still destroyed
    assert "release threw on purpose" in capfd.readouterr().err

import sys
import types

import pytest

from conftest import run_python

SUBMODULES = [
    ("saal", "vorantis._vorantis.saal"),
    ("obs_interface", "vorantis._vorantis.saal.obs_interface"),
    ("astro_func_interface", "vorantis._vorantis.saal.astro_func_interface"),
    ("time_func_interface", "vorantis._vorantis.saal.time_func_interface"),
    ("enums", "vorantis._vorantis.enums"),
    ("time", "vorantis._vorantis.time"),
    ("elements", "vorantis._vorantis.elements"),
    ("propagation", "vorantis._vorantis.propagation"),
    ("catalogs", "vorantis._vorantis.catalogs"),
    ("bodies", "vorantis._vorantis.bodies"),
    ("events", "vorantis._vorantis.events"),
    ("estimation", "vorantis._vorantis.estimation"),
    ("exceptions", "vorantis._vorantis.exceptions"),
]


def test_submodules_are_aliased_attached_and_listed_in_order(root):
    for name, key in SUBMODULES:
        module = sys.modules[key]
        assert module is getattr(root, name)
        assert module.__name__ == name
    functions = [n for n in root.__all__ if not isinstance(getattr(root, n), types.ModuleType)]
    assert functions[:2] == ["get_thread_count", "set_thread_count"]
    assert [n for n in root.__all__ if n not in functions] == [name for name, _ in SUBMODULES]
    assert root.__doc__ == ""


def test_root_functions_carry_text_signatures(root):
    assert root.get_thread_count.__text_signature__ == "()"
    assert root.set_thread_count.__text_signature__ == "(count)"
    assert root.set_thread_count.__doc__ is None
    assert root.set_thread_count.__module__ == root.__name__


def test_interface_modules_are_reached_by_key_not_by_attribute_of_saal():
    import vorantis._vorantis.saal.obs_interface  # noqa: F401
    assert sys.modules["vorantis._vorantis.saal.obs_interface"] is vorantis._vorantis.obs_interface
    with pytest.raises(ImportError):
        from vorantis._vorantis.saal import obs_interface  # noqa: F401


def test_local_time_module_does_not_shadow_the_standard_one(root):
    import time
    assert root.time.__name__ == "time"
    assert time is not root.time and hasattr(time, "monotonic")


def test_second_import_after_removing_the_key_returns_the_same_module():
    run_python("""
        import sys
        import vorantis._vorantis as first
        del sys.modules["vorantis._vorantis"]
        import vorantis._vorantis as second
        assert first is second
        assert second.saal is sys.modules["vorantis._vorantis.saal"]
    """)


def test_a_sub_interpreter_is_refused_and_the_main_one_goes_on():
    result = run_python("""
        import _xxsubinterpreters as interpreters
        import vorantis._vorantis as root
        sub = interpreters.create()
        try:
            interpreters.run_string(sub, "import vorantis._vorantis")
        except interpreters.RunFailedError as failure:
            print("refused:", failure)
        else:
            raise SystemExit("the sub-interpreter import was accepted")
        print("threads:", root.get_thread_count() > 0)
    """)
    assert "refused: <class 'ImportError'>" in result.stdout
    assert "sub-interpreters" in result.stdout
    assert "threads: True" in result.stdout

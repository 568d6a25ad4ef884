import sys
import textwrap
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


ALIAS_FAILURE = """
    import builtins
    import sys

    real_import = builtins.__import__
    main_globals = vars(sys.modules["__main__"])
    sys_imports = []

    # The registrars' statements run in __main__'s globals: refuse their `import sys` at chosen
    # counts (the tenth is the bodies registrar's alias, the eleventh the flush after it).
    def guarded_import(name, globals=None, *args, **kwargs):
        if name == "sys" and globals is main_globals:
            sys_imports.append(name)
            recorder.events.append(("import sys", len(sys_imports)))
            if len(sys_imports) in REFUSE:
                raise ImportError("sys refused on purpose")
        return real_import(name, globals, *args, **kwargs)

    class RecordingStderr:
        def __init__(self):
            self.events = []
        def write(self, text):
            self.events.append(("write", text))
            return len(text)
        def flush(self):
            self.events.append(("flush", None))

    recorder = RecordingStderr()
    sys.stderr = recorder
    builtins.__import__ = guarded_import
    try:
        import vorantis._vorantis
    except Exception as e:
        print("caught as Exception:", e)
    except BaseException as e:
        print("aborted:", e)
    builtins.__import__ = real_import
    sys.stderr = sys.__stderr__
    written = "".join(text for kind, text in recorder.events if kind == "write")
    print("printed traceback:", "ImportError: sys refused on purpose" in written and '"<string>"' in written)
    # After the printout, the flush statement's own `import sys` and then its flush.
    after_alias = recorder.events[recorder.events.index(("import sys", 10)) + 1:]
    print("printed, then flushed:", [kind for kind, _ in after_alias][-2:] == ["import sys", "flush"],
          after_alias[0][0] == "write")
    print("kept:", "vorantis._vorantis.catalogs" in sys.modules, "vorantis._vorantis.bodies" in sys.modules)
    print("last_value set:", hasattr(sys, "last_value"))
    import vorantis._vorantis as root  # a later attempt starts over and succeeds
    print("retried:", sys.modules["vorantis._vorantis.bodies"] is root.bodies)
"""


def test_an_alias_failure_prints_flushes_and_aborts_with_the_statement():
    result = run_python("REFUSE = {10}\n" + textwrap.dedent(ALIAS_FAILURE))
    lines = result.stdout.splitlines()
    assert "aborted: import sys; sys.modules['vorantis._vorantis.bodies'] = bodies" in lines
    assert "printed traceback: True" in lines
    assert "printed, then flushed: True True" in lines
    assert "kept: True False" in lines
    assert "last_value set: False" in lines
    assert "retried: True" in lines


def test_a_failing_flush_after_an_alias_failure_aborts_there():
    result = run_python("REFUSE = {10, 11}\n" + textwrap.dedent(ALIAS_FAILURE))
    lines = result.stdout.splitlines()
    assert ("aborted: an operation that had to succeed failed: ImportError('sys refused on purpose')"
            in lines), result.stdout
    assert "printed traceback: True" in lines
    assert "retried: True" in lines

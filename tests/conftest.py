import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parent.parent
TESTEXT_DIR = Path(os.environ.get("VORANTIS_TESTEXT_DIR", REPO / "build" / "testext"))
if TESTEXT_DIR.is_dir():
    sys.path.insert(0, str(TESTEXT_DIR))


def run_python(code, env=None, check=True):
    """Runs code in a fresh interpreter with this one's import path; returns the completed process."""
    full_env = dict(os.environ)
    full_env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    for key in ("VORANTIS_NUM_THREADS", "VORANTIS_NUM_CPUS", "VORANTIS_MIN_STACK", "VORANTIS_BACKTRACE"):
        full_env.pop(key, None)
    full_env.update(env or {})
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=full_env, capture_output=True,
                            text=True, timeout=120)
    if check and result.returncode != 0:
        raise AssertionError(f"subprocess failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result


@pytest.fixture(scope="session")
def testext():
    try:
        import _vorantis_testext
    except ImportError:
        pytest.fail(f"the test-only extension was not built (looked in {TESTEXT_DIR})")
    return _vorantis_testext


@pytest.fixture(scope="session")
def root():
    import vorantis._vorantis as root
    return root


class Saal:
    """The libsaal instance the extension uses, reached with ctypes for diagnostics."""

    def __init__(self):
        import ctypes
        import vorantis._vorantis  # noqa: F401  (loads libsaal)
        # The already loaded instance, whatever its path: dlopen hands back the same library.
        with open("/proc/self/maps") as maps:
            path = next(line.split()[-1] for line in maps if line.rstrip().endswith("/libsaal.so"))
        self.lib = ctypes.CDLL(path)
        self.lib.DiagGetLiveKeyCount.restype = ctypes.c_int64
        self.lib.DiagGetLiveKeyCount.argtypes = [ctypes.c_int32]
        self.lib.DiagFailNextCall.restype = ctypes.c_int32
        self.lib.DiagFailNextCall.argtypes = [ctypes.c_char_p]
        self._buffer = ctypes.create_string_buffer(513)

    def live_keys(self, store):
        return self.lib.DiagGetLiveKeyCount({"tle": 1, "sgp4": 2, "ephemeris": 3, "obs": 4}[store])

    def fail_next(self, function):
        assert self.lib.DiagFailNextCall(function.encode()) == 0

    def disarm(self):
        self.lib.DiagFailNextCall(b"")

    def last_error(self):
        self.lib.GetLastErrMsg(self._buffer)
        return self._buffer.value.decode("utf-8", "replace")


@pytest.fixture(scope="session")
def saal_lib():
    return Saal()


@pytest.fixture
def no_key_leaks(saal_lib):
    """Fails the test when it leaves TLE, SGP4 or ephemeris keys behind."""
    import gc
    gc.collect()
    before = {s: saal_lib.live_keys(s) for s in ("tle", "sgp4", "ephemeris")}
    yield saal_lib
    gc.collect()
    saal_lib.disarm()
    assert {s: saal_lib.live_keys(s) for s in before} == before

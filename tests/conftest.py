import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from tle_fields import checksum  # noqa: F401  (the tests take it from here)

REPO = Path(__file__).resolve().parent.parent
TESTEXT_DIR = Path(os.environ.get("VORANTIS_TESTEXT_DIR", REPO / "build" / "testext"))
if TESTEXT_DIR.is_dir():
    sys.path.insert(0, str(TESTEXT_DIR))


def run_python(code, env=None, check=True, timeout=120):
    """Runs code in a fresh interpreter with this one's import path; returns the completed process."""
    full_env = dict(os.environ)
    full_env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    for key in ("VORANTIS_NUM_THREADS", "VORANTIS_NUM_CPUS", "VORANTIS_MIN_STACK", "VORANTIS_BACKTRACE"):
        full_env.pop(key, None)
    full_env.update(env or {})
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=full_env, capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(f"subprocess failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result


# ---- helpers that several test files import -------------------------------------------------

DATA = Path(__file__).resolve().parent / "data"


def is_internal_abort(error):
    """Whether `error` is the internal-error exception: a BaseException that is not an Exception."""
    return isinstance(error, BaseException) and not isinstance(error, Exception)


def utc(ds50):
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch
    return Epoch.from_days_since_1950(ds50, TimeSystem.UTC)


def vectors(state):
    """Position and velocity of a CartesianState as two numpy arrays."""
    import numpy as np
    p, v = state.position, state.velocity
    return np.array([p.x, p.y, p.z]), np.array([v.x, v.y, v.z])


def with_checksum(line):
    """The line cut or padded to 68 columns, with its checksum recomputed."""
    body = line[:68].ljust(68)
    return body + str(checksum(body))


def expected_reprint(line_1):
    """Line 1 as the writer prints it back: a blank element-set type is 0 (with its checksum).
    Zero exponents keep the sign they were read with ("00000-0" and "00000+0" alike)."""
    if line_1[62] != " ":
        return line_1
    return with_checksum(line_1[:62] + "0" + line_1[63:])


def verification_sets():
    """(line 1, line 2) of every case of the public SGP4 verification file, cut to 69 columns
    (it carries start/stop/step times after them) with the checksums it gets wrong recomputed."""
    import sgp4
    path = Path(os.path.dirname(sgp4.__file__)) / "SGP4-VER.TLE"
    lines = [line.rstrip("\n") for line in path.open() if line[:2] in ("1 ", "2 ")]
    return [(with_checksum(a), with_checksum(b)) for a, b in zip(lines[::2], lines[1::2])]


def trimmed_sample_sets():
    """(name, line 1, line 2) of the project's own real-world sample sets, trailing blanks cut."""
    lines = [l.rstrip() for l in (DATA / "tle_samples.txt").read_text().splitlines()]
    return [(lines[i], lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]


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
    """Fails the test when it leaves TLE, SGP4, ephemeris or observation keys behind."""
    import gc
    gc.collect()
    before = {s: saal_lib.live_keys(s) for s in ("tle", "sgp4", "ephemeris", "obs")}
    yield saal_lib
    gc.collect()
    saal_lib.disarm()
    assert {s: saal_lib.live_keys(s) for s in before} == before

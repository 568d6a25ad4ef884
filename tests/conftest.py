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

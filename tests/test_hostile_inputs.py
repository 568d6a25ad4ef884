"""Hostile arguments across the public surface never crash the process, never reach an internal
abort and leave no libsaal key behind: bad input is refused with an ordinary exception."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parent / "data" / "hostile_calls.py"


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_hostile_arguments_never_crash(seed):
    result = subprocess.run([sys.executable, str(SCRIPT), str(seed), "4000"], capture_output=True, text=True,
                            timeout=300, env=dict(os.environ, PYTHONPATH=":".join(p for p in sys.path if p)))
    assert result.returncode == 0, result.stderr[-2000:]
    assert "calls that succeeded:" in result.stdout
    assert "live keys: [0, 0, 0, 0]" in result.stdout  # no store keeps a key of a call's objects
    lines = result.stderr.splitlines()
    aborts = [lines[i + 1] for i, line in enumerate(lines) if "aborted the call at" in line]
    assert aborts == []

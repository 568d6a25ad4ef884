"""Paths that name no regular file, and files too large to hold, given to every reader of a file:
the TLE reader, the time-constants loader and the JPL ephemeris loader, through the extension and
through libsaal itself. Each call runs in a child process under an address-space limit, so a
reader that blocks on a FIFO or reads /dev/zero without end fails the test instead of hanging or
exhausting the machine."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

CHILD_MEMORY = 1 << 30
ANSWER_WITHIN = 30  # seconds for a fresh interpreter, its imports and one call that must not block

# Each reader as the child calls it: it raises, or returns libsaal's status and last-error text.
READERS = {
    "tle_file": "catalogs.TLECatalog.from_tle_file(path)",
    "time_constants": "root.time_func_interface.load_time_constants(path)",
    "jpl_file": "root.set_jpl_ephemeris_file_path(path)",
    "libsaal_time_constants": "libsaal_refusal(saal.lib.TConLoadFile(path.encode()))",
    "libsaal_jpl_file": "libsaal_refusal(saal.lib.JplSetParameters(path.encode(), 3653.0, 36526.0))",
}

CHILD = """
import json, os, resource, sys, ctypes
# AddressSanitizer's shadow memory needs far more address space than any limit leaves; under it
# the sanitizer itself stops a read without end.
if "libasan" not in os.environ.get("LD_PRELOAD", ""):
    resource.setrlimit(resource.RLIMIT_AS, ({memory}, {memory}))
import vorantis._vorantis as root
from vorantis._vorantis import catalogs
from conftest import Saal

saal = Saal()
saal.lib.JplSetParameters.argtypes = [ctypes.c_char_p, ctypes.c_double, ctypes.c_double]

class LibsaalRefusal(Exception):
    pass

def libsaal_refusal(status):
    if status != 0:
        raise LibsaalRefusal(saal.last_error())

def threads():
    return len(os.listdir("/proc/self/task"))

def keys():
    return [saal.live_keys(store) for store in ("tle", "sgp4", "ephemeris", "obs")]

path = sys.argv[1]
before = (threads(), keys())
try:
    {call}
    outcome = ["returned", ""]
except BaseException as error:
    outcome = [type(error).__name__, str(error)]
print(json.dumps({{"outcome": outcome, "threads": [before[0], threads()], "keys": [before[1], keys()]}}))
"""


def call_in_child(reader, path):
    code = textwrap.dedent(CHILD.format(memory=CHILD_MEMORY, call=READERS[reader]))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    try:
        done = subprocess.run([sys.executable, "-c", code, path], env=env, capture_output=True, text=True,
                              timeout=ANSWER_WITHIN)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{reader} of {path} did not answer: it blocks")
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.strip().splitlines()[-1])
    assert report["threads"][0] == report["threads"][1], "the call left a thread behind"
    assert report["keys"][0] == report["keys"][1], "the call left a key behind"
    return report["outcome"]


def special_path(kind, tmp_path):
    if kind == "fifo":
        path = tmp_path / "fifo"
        os.mkfifo(path)
        return str(path)
    return {"zero_device": "/dev/zero", "directory": str(tmp_path)}[kind]


REASONS = {"zero_device": "not a regular file (a character device)", "fifo": "not a regular file (a FIFO)",
           "directory": "Is a directory"}
LIBSAAL_LEAD = {"libsaal_time_constants": "TConLoadFile: cannot open ",
                "libsaal_jpl_file": "JplSetParameters: cannot open "}


@pytest.mark.parametrize("kind", list(REASONS))
@pytest.mark.parametrize("reader", list(READERS))
def test_what_is_no_regular_file_is_refused_at_once_naming_the_path(tmp_path, reader, kind):
    path = special_path(kind, tmp_path)
    error, message = call_in_child(reader, path)
    if reader in LIBSAAL_LEAD:
        assert (error, message) == ("LibsaalRefusal", f"{LIBSAAL_LEAD[reader]}'{path}': {REASONS[kind]}")
    else:
        assert (error, message) == ("OSError", f"Unable to open file '{path}': {REASONS[kind]}")


def test_a_tle_file_beyond_the_cap_is_refused_before_it_is_read(tmp_path):
    # Sparse: four times the child's whole address space, so reading it whole cannot succeed.
    path = tmp_path / "huge.txt"
    with open(path, "wb") as huge:
        huge.truncate(4 * CHILD_MEMORY)
    error, message = call_in_child("tle_file", str(path))
    assert (error, message) == ("ValueError", f"'{path}' holds {4 * CHILD_MEMORY} bytes; a TLE file can hold "
                                              f"at most 268435456 bytes (256 MiB)")


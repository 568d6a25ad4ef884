"""Quickstart: what the extension module holds, and the worker pool it runs parallel work on."""
import vorantis._vorantis as vorantis
from vorantis._vorantis import enums, saal

print("vorantis submodules:", ", ".join(n for n in vorantis.__all__ if not callable(getattr(vorantis, n))))
print("key mode:", saal.get_key_mode())
print("time systems:", ", ".join(repr(getattr(enums.TimeSystem, n)) for n in ("UTC", "TAI", "UT1", "TT")))
print("worker threads:", vorantis.get_thread_count())

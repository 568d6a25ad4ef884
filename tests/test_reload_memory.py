"""Reloading the JPL ephemeris and the time constants frees the replaced data: memory stays flat
over many reloads while other threads keep reading."""
import datetime
from pathlib import Path

import skyfield_data

from conftest import run_python

DE421 = Path(skyfield_data.__file__).parent / "data" / "de421.bsp"

RELOAD_WHILE_READING = """
    import threading
    import vorantis._vorantis as v
    afi, tfi = v.astro_func_interface, v.time_func_interface

    def rss_bytes():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * 4096

    stop = threading.Event()
    def read():
        while not stop.is_set():
            afi.get_jpl_sun_and_moon_position(20000.5)
            tfi.ds50_utc_to_ut1(20000.5)

    v.set_jpl_ephemeris_file_path({de421!r})
    reload = {reload}
    readers = [threading.Thread(target=read) for _ in range(3)]
    for t in readers:
        t.start()
    for _ in range(20):
        reload()
    warm = rss_bytes()
    for _ in range(200):
        reload()
    grown = rss_bytes() - warm
    stop.set()
    for t in readers:
        t.join()
    print(grown)
"""


def time_constants_file(folder, rows):
    lines = ["LEAP 1972-01-01 10", "LEAP 2017-01-01 37"]
    day = datetime.date(1962, 1, 1)
    for i in range(rows):
        lines.append(f"UT1 {day + datetime.timedelta(days=i)} {0.1 + 1e-6 * i:.7f} 0.1 0.3")
    path = folder / "time_constants_20000.txt"
    path.write_text("\n".join(lines) + "\n")
    return path


def test_ephemeris_reloads_keep_memory_flat():
    # Each load of de421 over this span holds about 6 MB of segments.
    reload = f"lambda: v.set_jpl_ephemeris_file_path({str(DE421)!r})"
    grown = int(run_python(RELOAD_WHILE_READING.format(de421=str(DE421), reload=reload)).stdout)
    assert grown < 64 << 20, f"{grown / 2**20:.1f} MB kept over 200 reloads"


def test_time_constants_reloads_keep_memory_flat(tmp_path):
    path = time_constants_file(tmp_path, 20000)
    reload = f"lambda: tfi.load_time_constants({str(path)!r})"
    grown = int(run_python(RELOAD_WHILE_READING.format(de421=str(DE421), reload=reload)).stdout)
    assert grown < 32 << 20, f"{grown / 2**20:.1f} MB kept over 200 reloads"

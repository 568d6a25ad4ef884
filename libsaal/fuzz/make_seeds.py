"""Writes the seed corpora of libsaal's fuzz harnesses from the project's sample data and the
reference files of the installed packages: one folder per harness under the folder given.

    python libsaal/fuzz/make_seeds.py build-fuzz/seeds
"""
import datetime
import importlib.util
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parents[2]
HARNESSES = ("tle_lines", "dtg_text", "time_constants", "spk_file", "b3_card")
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def package_dir(name):
    return pathlib.Path(importlib.util.find_spec(name).origin).parent


def element_pairs():
    files = [REPO / "examples" / "data" / "sample_tles.txt", REPO / "tests" / "data" / "tle_samples.txt",
             package_dir("sgp4") / "SGP4-VER.TLE"]
    for path in files:
        lines = path.read_text(errors="replace").splitlines()
        for first, second in zip(lines, lines[1:]):
            if first.startswith("1 ") and second.startswith("2 "):
                yield first, second


def epoch_of(line_1):
    year = int(line_1[18:20])
    year += 2000 if year < 57 else 1900
    return datetime.datetime(year, 1, 1) + datetime.timedelta(days=float(line_1[20:32]) - 1)


def date_time_groups(t):
    day = t.timetuple().tm_yday
    seconds = t.second + t.microsecond / 1e6
    fraction = (t - datetime.datetime(t.year, 1, 1)).total_seconds() / 86400.0 - (day - 1)
    return [f"{t.year}/{day:03d} {t.hour:02d}{t.minute:02d} {seconds:06.3f}",
            f"{t.year}{MONTHS[t.month - 1]}{t.day:02d}{t.hour:02d}{t.minute:02d}{seconds:06.3f}",
            f"{t.year}/{day + fraction:012.8f}",
            f"{t.year % 100:02d}{day:03d}{t.hour:02d}{t.minute:02d}{seconds:06.3f}"]


def b3_card(*fields):
    """An 80-column card, blank but for the (first column, text) pairs given."""
    card = [" "] * 80
    for column, text in fields:
        card[column - 1:column - 1 + len(text)] = text
    return "".join(card).rstrip()


# The worked cards of the observation tests, and one card of every type.
HEADER = (1, "U2554421123045123456789")
B3_CARDS = [
    "U2554421123045123456789451234 1234567 12345672 -123456                    3",
    "U255443172304512345678912345O 1234567                                     52",
    b3_card(HEADER, (48, "0123456"), (75, "0")),
    b3_card(HEADER, (24, "451234 1234567"), (75, "1")),
    b3_card(HEADER, (24, "{23456 1234567"), (39, "1234567"), (75, "2")),
    b3_card(HEADER, (24, "-12345 1234567"), (39, "12345673"), (48, "1000000"), (75, "4")),
    b3_card(HEADER, (39, "00070000"), (75, "6")),
    b3_card(HEADER, (24, "451234 1234567"), (39, "42164004"), (47, "  1234567-23456789    -1500"), (75, "8")),
    b3_card(HEADER, (24, "12345O 1234567"), (39, "42164001"), (47, "  1234567-23456789    -1500"), (75, "91")),
    b3_card((1, "CA5544317"), (10, "24366235959999"), (24, "900000 3599999"), (75, "1")),
]


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8", "surrogateescape"))


def main(out):
    pairs = list(element_pairs())
    for i, (first, second) in enumerate(pairs):
        write(out / "tle_lines", f"pair_{i:03d}", first + "\n" + second)
        for j, group in enumerate(date_time_groups(epoch_of(first))):
            write(out / "dtg_text", f"epoch_{i:03d}_{j}", group)
    constants = sorted((REPO / "tests" / "data").glob("time_constants*.txt"))
    constants += sorted((REPO / "libsaal" / "tests" / "data").glob("time_constants*.txt"))
    for path in constants:
        lines = path.read_text().splitlines(keepends=True)
        for k in range(0, len(lines), 40):  # small seeds mutate faster than whole files
            write(out / "time_constants", f"{path.stem}_{k:04d}", "".join(lines[k:k + 40]))
    for path in sorted((package_dir("skyfield") / "tests" / "data").glob("*.bsp")):
        write(out / "spk_file", path.name, path.read_bytes())
    for i, card in enumerate(B3_CARDS):
        write(out / "b3_card", f"card_{i:02d}", card)
    check_seeded(out, HARNESSES)


def check_seeded(out, harnesses):
    for harness in harnesses:
        if not any((out / harness).iterdir()):
            raise SystemExit(f"no seeds for {harness}")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))

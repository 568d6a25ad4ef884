"""Writes the seed corpora of the fuzz harnesses from the project's sample data and the reference
files of the installed packages: one folder per harness under the folder given.

    python libsaal/fuzz/make_seeds.py build-fuzz/seeds
"""
import datetime
import importlib.util
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parents[2]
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


def iso_texts(t):
    """The ISO forms the reader meets: with and without a zone letter, unpadded, fractional."""
    return [t.strftime("%Y-%m-%dT%H:%M:%S.") + f"{t.microsecond // 1000:03d}",
            t.strftime("%Y-%m-%dT%H:%M:%SZ"),
            f"{t.year}-{t.month}-{t.day}T{t.hour}:{t.minute}:{t.second}.{t.microsecond:06d}"]


ISO_EXTRAS = ["2024-01-05T12:03:07+01:00", "2024-01-05", "-044-03-15T00:00:00", "2024-01-05T12:03:inf",
              "2024-01-05T12:03:1e3", "2147483648-01-01T00:00:00", "2024-01-05T12:03:07.25TX"]


def tle_files(sets):
    """Small TLE files in every layout and encoding the reader handles, and the faults it names."""
    three = "\n".join(line for s in sets for line in s) + "\n"
    two = "\n".join(line for s in sets for line in s[1:]) + "\n"
    first = "\n".join(sets[0]) + "\n"
    yield "three_line", three
    yield "two_line", two
    yield "crlf", three.replace("\n", "\r\n")
    yield "bom", "\ufeff" + three
    yield "bom_crlf_two_line", "\ufeff" + two.replace("\n", "\r\n")
    yield "no_final_newline", three.rstrip("\n")
    yield "blank_between_sets", first + "\n" + three
    yield "trailing_blank", three + "\n"
    yield "last_set_short", three + sets[0][0] + "\n" + sets[0][1] + "\n"
    yield "nul_in_a_line", first.replace(" ", "\0", 3)
    yield "bad_checksum", first[:-2] + ("0" if first[-2] != "0" else "1") + "\n"
    yield "not_utf8_name", "\udcff" + three


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8", "surrogateescape"))


def main(out):
    pairs = list(element_pairs())
    for i, (first, second) in enumerate(pairs):
        write(out / "tle_lines", f"pair_{i:03d}", first + "\n" + second)
        for j, group in enumerate(date_time_groups(epoch_of(first))):
            write(out / "dtg_text", f"epoch_{i:03d}_{j}", group)
        for j, text in enumerate(iso_texts(epoch_of(first))):
            write(out / "iso_text", f"epoch_{i:03d}_{j}", text)
    for i, text in enumerate(ISO_EXTRAS):
        write(out / "iso_text", f"extra_{i:02d}", text)
    sample = (REPO / "examples" / "data" / "sample_tles.txt").read_text().splitlines()
    sets = [tuple(sample[k:k + 3]) for k in range(0, 9, 3)]
    for name, text in tle_files(sets):
        write(out / "tle_file", name, text)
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
    for harness in ("tle_lines", "dtg_text", "time_constants", "spk_file", "b3_card", "tle_file", "iso_text"):
        if not any((out / harness).iterdir()):
            raise SystemExit(f"no seeds for {harness}")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))

"""Writes the seed corpora of every fuzz harness: libsaal's (libsaal/fuzz/make_seeds.py) and those
of the extension's own ISO 8601 and TLE-file readers, one folder per harness under the folder given.

    python fuzz/make_seeds.py build-fuzz/seeds
"""
import importlib.util
import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parents[1]
HARNESSES = ("iso_text", "tle_file")


def libsaal_seeds():
    spec = importlib.util.spec_from_file_location("libsaal_seeds", REPO / "libsaal" / "fuzz" / "make_seeds.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


seeds = libsaal_seeds()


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


def main(out):
    seeds.main(out)
    for i, (first, _) in enumerate(seeds.element_pairs()):
        for j, text in enumerate(iso_texts(seeds.epoch_of(first))):
            seeds.write(out / "iso_text", f"epoch_{i:03d}_{j}", text)
    for i, text in enumerate(ISO_EXTRAS):
        seeds.write(out / "iso_text", f"extra_{i:02d}", text)
    sample = (REPO / "examples" / "data" / "sample_tles.txt").read_text().splitlines()
    sets = [tuple(sample[k:k + 3]) for k in range(0, 9, 3)]
    for name, text in tle_files(sets):
        seeds.write(out / "tle_file", name, text)
    seeds.check_seeded(out, HARNESSES)


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))

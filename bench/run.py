"""Runs every benchmark in this folder and prints one table of ratios against peers measured in
the same run. Usage: python bench/run.py [name-filter]"""
import importlib.util
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
# The tests' ctypes helpers for libsaal's batch entry point.
sys.path.insert(0, str(HERE.parent / "tests"))
TESTEXT = HERE.parent / "build" / "testext"
if TESTEXT.is_dir():
    sys.path.insert(0, str(TESTEXT))


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else ""
    rows = []
    for path in sorted(HERE.glob("bench_*.py")):
        if wanted not in path.stem:
            continue
        spec = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        rows.extend(module.run())
    width = max(len(r["name"]) for r in rows) if rows else 10
    print(f"{'benchmark':<{width}}  {'ours':>14}  {'peer':>14}  {'ratio':>7}  {'aim':>8}  sizes")
    for r in rows:
        print(f"{r['name']:<{width}}  {r['ours']:>14}  {r['peer']:>14}  {r['ratio']:>7.2f}  {r['aim']:>8}  {r['sizes']}")


if __name__ == "__main__":
    main()

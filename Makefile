# Front door: every target installs what it needs when it is missing.
PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
APT_PACKAGES := libeigen3-dev liberfa-dev libtbb-dev libgtest-dev libhwy-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
STAMP_SYS := build/.system-packages
STAMP_VENV := $(VENV)/.requirements

.PHONY: run test bench build clean asan tsan fuzz fuzz-build

run: build
	@$(PY) -c "import matplotlib" 2>/dev/null || $(PY) -m pip install -q matplotlib
	$(PY) examples/quickstart.py
	$(PY) examples/sky_plots.py

test: build
	$(VENV)/bin/ctest --test-dir build --output-on-failure -j 4
	$(PY) -m pytest -q tests

bench: build
	$(PY) bench/run.py

# System libraries from Debian's packages.
$(STAMP_SYS):
	@if ! { [ -f /usr/include/erfa.h ] && [ -d /usr/include/eigen3 ] && [ -d /usr/include/tbb ] && [ -d /usr/include/gtest ] && [ -f /usr/include/hwy/highway.h ]; }; then \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $(APT_PACKAGES); \
	fi
	@mkdir -p build && touch $@

$(STAMP_VENV): requirements-dev.txt
	@[ -x $(PY) ] || $(PYTHON) -m venv $(VENV)
	$(PY) -m pip install -q --upgrade pip
	$(PY) -m pip install -q -r requirements-dev.txt
	@touch $@

# Editable install; the CMake build directory (build/) is kept, so rebuilds are incremental.
build: $(STAMP_SYS) $(STAMP_VENV)
	$(PY) -m pip install -q --no-build-isolation --no-deps -e . \
	  -Ccmake.define.VORANTIS_BUILD_TESTS=ON -Cbuild.verbose=false

clean:
	rm -rf build $(VENV) build-asan build-tsan build-fuzz

# Sanitizer builds, each in a directory of its own so that build/ stays incremental.
# asan: AddressSanitizer + UBSan over libsaal's tests, the core's C++ tests (both with leak
# detection) and over the Python suite. The suite runs on
# an interpreter without the sanitizer, so libasan (and libstdc++, which it must precede) are
# preloaded; the interpreter's own leaks at exit are not reported. The tests that make thread
# starts fail through an address-space limit are left to the plain build: the sanitizer's shadow
# memory takes that address space first.
SAN_JOBS ?= 4
SAN_FLAGS_ASAN := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SAN_FLAGS_TSAN := -fsanitize=thread
ASAN_SITE := build-asan/site
ASAN_COMMON := abort_on_error=1:quarantine_size_mb=16:suppressions=$(abspath tests/asan_suppressions.txt)
UBSAN_ENV := UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The C++ tests (libsaal's and the core's) report every leak, with nothing suppressed. The Python
# suite does not: the interpreter keeps its objects, and the method tables and signature records
# the extension hands it, to the end of the process without freeing them.
ASAN_LEAK_ENV := ASAN_OPTIONS=detect_leaks=1:$(ASAN_COMMON) $(UBSAN_ENV)
ASAN_ENV := ASAN_OPTIONS=detect_leaks=0:$(ASAN_COMMON) $(UBSAN_ENV)
ASAN_PY_DESELECT := --deselect tests/test_thread_pool.py::test_a_pool_that_cannot_start_raises_and_stays_unbuilt \
  --deselect tests/test_thread_pool.py::test_a_default_pool_that_cannot_start_raises_on_first_use

asan: build
	$(VENV)/bin/cmake -S libsaal -B build-asan/libsaal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(SAN_FLAGS_ASAN)" -DCMAKE_SHARED_LINKER_FLAGS="$(SAN_FLAGS_ASAN)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS_ASAN)" -DPython_EXECUTABLE=$(abspath $(PY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) >/dev/null
	$(VENV)/bin/cmake --build build-asan/libsaal -j $(SAN_JOBS)
	$(ASAN_LEAK_ENV) $(VENV)/bin/ctest --test-dir build-asan/libsaal --output-on-failure -j $(SAN_JOBS)
	$(PY) -m pip install -q --no-build-isolation --no-deps --upgrade --target $(ASAN_SITE) . \
	  -Cbuild-dir=build-asan/python -Ccmake.build-type=RelWithDebInfo -Ccmake.define.VORANTIS_BUILD_TESTS=ON \
	  -Ccmake.define.CMAKE_CXX_FLAGS="$(SAN_FLAGS_ASAN)" -Ccmake.define.CMAKE_SHARED_LINKER_FLAGS="$(SAN_FLAGS_ASAN)" \
	  -Ccmake.define.CMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS_ASAN)"
	$(ASAN_LEAK_ENV) $(VENV)/bin/ctest --test-dir build-asan/python/tests/cpp --output-on-failure -j $(SAN_JOBS)
	@# An interpreter that sees the virtual environment's packages but not its editable install.
	@[ -x build-asan/venv/bin/python ] || $(PYTHON) -m venv --without-pip build-asan/venv
	@$(PY) -c "import sysconfig; print(sysconfig.get_paths()['purelib'])" \
	  > "$$(build-asan/venv/bin/python -c "import sysconfig; print(sysconfig.get_paths()['purelib'])")/project-venv.pth"
	$(ASAN_ENV) LD_PRELOAD="$$(g++ -print-file-name=libasan.so):$$(g++ -print-file-name=libstdc++.so)" \
	  PYTHONPATH=$(abspath $(ASAN_SITE)) VORANTIS_TESTEXT_DIR=$(abspath build-asan/python/testext) \
	  build-asan/venv/bin/python -m pytest -q -p no:cacheprovider tests $(ASAN_PY_DESELECT)

# tsan: ThreadSanitizer over libsaal's tests.
tsan: build
	$(VENV)/bin/cmake -S libsaal -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(SAN_FLAGS_TSAN)" -DCMAKE_SHARED_LINKER_FLAGS="$(SAN_FLAGS_TSAN)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS_TSAN)" -DPython_EXECUTABLE=$(abspath $(PY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) >/dev/null
	$(VENV)/bin/cmake --build build-tsan -j $(SAN_JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(VENV)/bin/ctest --test-dir build-tsan --output-on-failure -j $(SAN_JOBS)

# fuzz: libFuzzer harnesses over libsaal's text and file entry points and the extension's own
# TLE-file and ISO 8601 readers (clang from Debian's packages), each run for FUZZ_SECONDS on a
# corpus grown from the sample data. Inputs that crash
# are left in build-fuzz/ as crash-* files and fail the target.
FUZZ_SECONDS ?= 60
# A harness of libsaal's is libsaal/fuzz/<name>_fuzzer.cpp, listed here, in libsaal/fuzz/CMakeLists.txt
# and in libsaal/fuzz/make_seeds.py; one of the extension's is fuzz/<name>_fuzzer.cpp, listed here, in
# fuzz/CMakeLists.txt and in fuzz/make_seeds.py. fuzz/ builds and seeds both.
FUZZERS := tle_lines dtg_text time_constants spk_file b3_card tle_file iso_text
FUZZ_MAX_LEN_tle_lines := 200
FUZZ_MAX_LEN_dtg_text := 64
FUZZ_MAX_LEN_time_constants := 4096
FUZZ_MAX_LEN_spk_file := 80000
FUZZ_MAX_LEN_b3_card := 120
FUZZ_MAX_LEN_tle_file := 2048
FUZZ_MAX_LEN_iso_text := 64
# clang 16: the extension's readers use std::source_location, which clang 14 cannot build.
FUZZ_APT_PACKAGES := clang-16 libclang-rt-16-dev
FUZZ_CC := clang-16
FUZZ_CXX := clang++-16

fuzz: $(addprefix fuzz-run-,$(FUZZERS))

fuzz-build: build
	@if ! command -v $(FUZZ_CXX) >/dev/null || ! $(FUZZ_CXX) -print-file-name=libclang_rt.fuzzer-x86_64.a | grep -q /; then \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $(FUZZ_APT_PACKAGES); \
	fi
	$(VENV)/bin/cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) >/dev/null
	$(VENV)/bin/cmake --build build-fuzz -j $(SAN_JOBS)
	$(PY) fuzz/make_seeds.py build-fuzz/seeds

fuzz-run-%: fuzz-build
	@mkdir -p build-fuzz/corpus/$*
	@cd build-fuzz && ./$*_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN_$*) -print_final_stats=1 \
	  -artifact_prefix=./$*- corpus/$* seeds/$* > $*.log 2>&1 || { tail -40 $*.log; exit 1; }
	@echo "$*: $$(grep -o 'stat::number_of_executed_units: *[0-9]*' build-fuzz/$*.log | grep -o '[0-9]*$$') inputs in $(FUZZ_SECONDS) s"

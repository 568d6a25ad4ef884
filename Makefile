# Front door: every target installs what it needs when it is missing.
PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
APT_PACKAGES := libeigen3-dev liberfa-dev libtbb-dev libgtest-dev libhwy-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
STAMP_SYS := build/.system-packages
STAMP_VENV := $(VENV)/.requirements

.PHONY: run test bench build clean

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
	rm -rf build $(VENV)

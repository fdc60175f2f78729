# Set-up, build, data, run and test on Debian 12 (as root for the installs).
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
# One test more than processors: the rotator's tests mostly wait on replies.
TEST_JOBS ?= $(shell expr $(JOBS) + 1)
# What the program, its tests and its map data need from Debian.
PACKAGES = cmake g++ make qt6-base-dev fonts-liberation libbenchmark-dev \
           libfreetype-dev libpng-dev zlib1g-dev libdeflate-dev libfontconfig-dev libexpat1-dev \
           gmt gmt-gshhg gmt-dcw hamradio-files ghostscript \
           groff desktop-file-utils librsvg2-bin appstream dpkg-dev \
           libhamlib-dev libhamlib-utils xvfb libxcb-damage0-dev libxcb-xtest0-dev \
           ninja-build
# What `make fuzz` needs besides: clang with libFuzzer (not needed by `make test`).
FUZZ_PACKAGES = cmake make clang libclang-rt-14-dev
FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
DATA     = $(BUILD)/mapper.pnt $(BUILD)/prefix.dat $(BUILD)/cty.dat

.PHONY: all deps fuzz-deps build data run test build-asan test-asan package bench fuzz clean

all: build

# Install only what is missing; `apt-get update` runs once, and only when needed.
define install-missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" != 0 ]; then echo "Missing packages:$$missing (run as root to install them)"; exit 1; fi; \
	  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(PACKAGES))

fuzz-deps:
	$(call install-missing,$(FUZZ_PACKAGES))

# Ninja: a build with nothing to do takes no time, and every step starts
# without make's per-target dependency scans. A folder configured before
# keeps its generator.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(call GENERATOR,$(BUILD)) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Map data (outline files and prefix list) built from Debian's packages.
data: build
	@if [ -x tools/data/build-data.sh ]; then tools/data/build-data.sh $(BUILD); fi

run: build
	@[ -f $(BUILD)/mapper.pnt ] && [ -f $(BUILD)/prefix.dat ] && [ -f $(BUILD)/cty.dat ] || $(MAKE) --no-print-directory data
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "vornel: no display found. Start it from a desktop session, or under a virtual display (Debian package xvfb): xvfb-run -s '-screen 0 1280x1024x24' $(BUILD)/vornel"; \
	  exit 1; \
	fi
	$(BUILD)/vornel

# The tests, then the package built and checked (a step of its own: making
# the package takes longer than every test together).
test: data
	cd $(BUILD) && QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} ctest --output-on-failure -j $(TEST_JOBS)
	@$(MAKE) --no-print-directory package
	packaging/check-package.sh $(BUILD)

# The Debian package $(BUILD)/vornel_<version>_<arch>.deb: the programs, the
# map data, the desktop entry, icon, metainfo and manual (CPack).
package: data
	cd $(BUILD) && cpack -G DEB

# The tests again in a separate build with AddressSanitizer and UBSan
# (without the benchmarks, which only the release build runs). The build
# alone is `make build-asan`: it needs no map data, so CI runs it beside
# the release tests.
build-asan: deps
	cmake -S . -B $(BUILD)-asan $(call GENERATOR,$(BUILD)-asan) -DCMAKE_BUILD_TYPE=Debug -DVORNEL_SANITIZE=ON -DVORNEL_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)

test-asan: data build-asan
	@for f in $(BUILD)/*.pnt $(BUILD)/prefix.dat $(BUILD)/cty.dat; do [ -f "$$f" ] && cp -p "$$f" $(BUILD)-asan/; done; true
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

# The libFuzzer targets of fuzz/ (clang, no Qt) in their own build, each run
# for FUZZ_SECONDS; prints the executions of every target.
fuzz: fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -DVORNEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

# The micro-benchmarks, then the whole-process comparison with GMT.
bench: data
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b" || true; done
	bench/compare_gmt.sh $(BUILD)

clean:
	rm -rf $(BUILD)

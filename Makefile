# Tavrel: the two commands of the README are `make run` and `make test`.
.PHONY: deps configure build test test-asan test-tsan run bench fuzz fuzz-build fuzz-smoke install \
	format-check clean \
	deps-windows build-windows test-windows dist-windows

# Seconds each fuzz target runs: `make fuzz` for a real session, `make test` for a short pass.
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 20
# Fuzz targets run at the same time (each one process on one core).
FUZZ_PARALLEL ?= 2

deps:
	@scripts/install-deps.sh

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default

# The formatting check, every test on the normal build, again on the core and command line
# built with AddressSanitizer and UndefinedBehaviorSanitizer, a short pass of every fuzz
# target, the tests but the window's again with ThreadSanitizer, then the Windows pass
# (`make test-windows`). scripts/test-all.sh runs these phases, builds the MinGW libraries
# and Qt for the Windows pass in the background on the cores the Linux phases leave idle (the
# first run on a machine; later runs reuse them), and prints the time of each phase.
test:
	scripts/test-all.sh

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

run: build
	scripts/run-demo.sh

bench: build
	scripts/bench.sh

# The fuzz targets are built with the sanitizer build (its code carries libFuzzer's coverage
# instrumentation), so the core is compiled once for both.
fuzz-build: deps
	cmake --preset asan
	cmake --build --preset asan

# A session of FUZZ_SECONDS per target, growing the corpus kept in build-asan/fuzz-work/.
fuzz: fuzz-build
	FUZZ_PARALLEL=$(FUZZ_PARALLEL) scripts/fuzz.sh $(FUZZ_SECONDS)

# The short pass of `make test`: from the seeds alone, so every run does the same work.
fuzz-smoke: fuzz-build
	FUZZ_PARALLEL=$(FUZZ_PARALLEL) FUZZ_KEEP_CORPUS=0 FUZZ_WORK_DIR=build-asan/fuzz-smoke \
	  scripts/fuzz.sh $(FUZZ_SMOKE_SECONDS)

# Installs the programs, a desktop entry and an icon below PREFIX (default ~/.local).
PREFIX ?= $(HOME)/.local
install: build
	cmake --install build --prefix "$(PREFIX)"

# Every C++ source checked against .clang-format; changes nothing.
format-check:
	scripts/format-check.sh

# Windows: cross-built with MinGW-w64 and tested under Wine (docs/windows.md). The first
# run on a machine also builds zstd, zlib, libspng and Qt for MinGW from Debian's sources
# into /var/cache/tavrel-mingw (TAVREL_MINGW_CACHE moves it); later runs reuse them.
deps-windows:
	@scripts/install-deps.sh windows

build-windows: deps-windows
	scripts/windows-build.sh build

# Core tests under Wine, the README's command-line workflow compared with the Linux build's
# output, and the window started on the demo game.
test-windows: build build-windows
	scripts/windows-build.sh test

# The zip of the Windows programs, checked as test-windows checks the build (the command-line
# workflow against the Linux build, the window on the demo game).
dist-windows: build build-windows
	scripts/windows-build.sh dist

clean:
	rm -rf build build-asan build-tsan build-windows

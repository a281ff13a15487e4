#!/usr/bin/env bash
# test-all.sh: what `make test` runs, phase by phase, with the time each one took.
#   1. the Debian packages of both passes, in one apt-get run;
#   2. in the background, at the lowest priority: the MinGW libraries and Qt for the Windows
#      pass (scripts/build-mingw-deps.sh; reused from the cache when already built), so they
#      take the cores the Linux phases leave idle (test runs, links, waits);
#   3. the Linux build, the formatting check and every test;
#   4. the sanitizer build (core, command line, fuzz targets) and its tests, then the short
#      pass of every fuzz target, then the core, batch and command-line tests again built with
#      ThreadSanitizer;
#   5. the Windows build once the background build is done, and its tests under Wine.
# The times are printed at the end and kept in build/test-phases.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
make=${MAKE:-make}

phases=()
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "==== $name"
  "$@"
  phases+=("$(printf '%-44s %5d s' "$name" $((SECONDS - start)))")
}

report() {
  [ ${#phases[@]} -eq 0 ] && return
  mkdir -p build
  {
    echo "make test phases (a phase that failed is not listed):"
    printf '  %s\n' "${phases[@]}"
    printf '  %-44s %5d s\n' "in all" "$SECONDS"
  } | tee build/test-phases.txt
}
trap report EXIT

phase "packages" scripts/install-deps.sh linux windows

mkdir -p build
mingw_log=$root/build/mingw-deps.log
bg_start=$SECONDS
# In a process group of its own (job control on for this one job), so a failed or stopped
# test run stops the whole background build; in the same session, so that its low priority
# counts against the Linux phases (the scheduler shares the processor between sessions first).
set -m
nice -n 19 scripts/build-mingw-deps.sh all >"$mingw_log.prefixes" 2>"$mingw_log" &
mingw_pid=$!
set +m
trap 'kill -- -"$mingw_pid" 2>/dev/null || true; report' EXIT

phase "Linux build" $make --no-print-directory build
phase "formatting check" scripts/format-check.sh
phase "tests" ctest --preset default
phase "sanitizer and fuzz build" sh -c 'cmake --preset asan >/dev/null && cmake --build --preset asan'
phase "tests with sanitizers" ctest --preset asan
phase "fuzz pass" $make --no-print-directory fuzz-smoke
phase "thread sanitizer build" sh -c 'cmake --preset tsan >/dev/null && cmake --build --preset tsan'
# ThreadSanitizer of this clang cannot map its shadow memory on kernels that randomise more
# address bits; there the tests run again with address randomisation off.
tsan_tests() {
  local log=build-tsan/ctest.log
  ctest --preset tsan 2>&1 | tee "$log" && return 0
  grep -q "unexpected memory mapping" "$log" || return 1
  echo "test-all: ThreadSanitizer needs address randomisation off here; running the tests again"
  setarch "$(uname -m)" -R ctest --preset tsan
}
phase "tests with the thread sanitizer" tsan_tests

wait_for_mingw() {
  if ! wait "$mingw_pid"; then
    echo "test-all: building the MinGW libraries failed; the end of $mingw_log:" >&2
    tail -40 "$mingw_log" >&2
    return 1
  fi
  echo "test-all: the MinGW libraries and Qt were ready $((SECONDS - bg_start)) s after they began"
}
phase "waiting for the MinGW libraries and Qt" wait_for_mingw
phase "Windows build" scripts/windows-build.sh build
phase "Windows tests under Wine" scripts/windows-build.sh test

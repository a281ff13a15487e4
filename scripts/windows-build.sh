#!/usr/bin/env bash
# windows-build.sh build|test|dist
# The Windows pass of `make test` and the release zip, all from this Debian machine:
#   build  cross-builds tavrel-cli.exe, the core tests and (with Qt) tavrel.exe into
#          build-windows/ with MinGW-w64; zstd, zlib, libspng, libzip and Qt come from Debian's
#          source packages, built once into a cache outside the clone
#          (scripts/build-mingw-deps.sh);
#   test   runs the core tests under Wine, the README's command-line workflow against the
#          Linux build (build/bin/tavrel-cli), starts tavrel.exe on the demo game under
#          Wine and Xvfb, checking the picture it saves, checks the programs' resources,
#          paths and read-only archives (scripts/windows-program-checks.sh), then builds
#          the installer and installs, uses and uninstalls it under Wine;
#   dist   writes build/dist/Tavrel-win64.zip and build/dist/Tavrel-win64-setup.exe and runs
#          the zip's programs as test does, and the installer.
# TAVREL_WINDOWS_SHELL=0 leaves the window program (and the Qt build it needs) and the
# installer out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
shell=${TAVREL_WINDOWS_SHELL:-1}
host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake

elapsed() { echo "windows-build: $1 took $((SECONDS - $2)) s"; }

prefixes() {
  if [ "$shell" = 1 ]; then
    nice -n 19 scripts/build-mingw-deps.sh all
  else
    scripts/build-mingw-deps.sh core
  fi
}

build() {
  local start=$SECONDS listed
  listed=$(prefixes)
  mapfile -t roots <<<"$listed"
  elapsed "the libraries for MinGW (cached after the first run)" "$start"
  start=$SECONDS
  export TAVREL_MINGW_ROOTS
  TAVREL_MINGW_ROOTS=$(IFS=';'; echo "${roots[*]}")
  local args=()
  command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  if [ "$shell" = 1 ]; then
    local qt=${roots[-1]}
    # Qt's toolchain file chain-loads ours; without QT_CHAINLOAD_TOOLCHAIN_FILE it silently
    # falls back to the build machine's own compiler.
    args+=(-DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
           -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
           -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
           -DTAVREL_BUILD_SHELL=ON)
  else
    args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTAVREL_BUILD_SHELL=OFF)
  fi
  # A build folder configured with the other toolchain file (with or without Qt) starts
  # again: CMake keeps the compiler and the found libraries of its first configuration.
  local toolchain
  toolchain=$(printf '%s\n' "${args[@]}" | sed -n 's/^-DCMAKE_TOOLCHAIN_FILE=//p')
  if [ -f "$out/CMakeCache.txt" ] &&
     ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$out/CMakeCache.txt"; then
    rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
  fi
  with_wine cmake --preset windows "${args[@]}"
  CCACHE_BASEDIR=$root with_wine nice -n 10 cmake --build --preset windows
  elapsed "the cross build" "$start"
}

# A Wine prefix of its own in a temporary folder (never the user's), made on first use,
# removed at exit.
wine_ready=0
with_wine() {
  if [ "$wine_ready" = 0 ]; then
    wine_ready=1
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-wine.XXXXXX")
    export WINEPREFIX WINEDEBUG=-all
    trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
    wineboot -i >/dev/null 2>&1
  fi
  "$@"
}

test_windows() {
  local start=$SECONDS
  with_wine ctest --preset windows
  elapsed "the core tests under Wine" "$start"
  start=$SECONDS
  with_wine scripts/windows-cli-workflow.sh "$root/build/bin/tavrel-cli" "$out/bin/tavrel-cli.exe"
  elapsed "the command-line workflow" "$start"
  if [ "$shell" = 1 ]; then
    start=$SECONDS
    with_wine scripts/windows-window-check.sh "$out/bin/tavrel-cli.exe" "$out/bin/tavrel.exe"
    elapsed "the window under Wine" "$start"
    installer
  fi
  start=$SECONDS
  local programs=("$out/bin/tavrel-cli.exe")
  [ "$shell" = 1 ] && programs+=("$out/bin/tavrel.exe")
  with_wine scripts/windows-program-checks.sh "$root/build/bin/tavrel-cli" "${programs[@]}"
  elapsed "the programs' resources, paths and read-only archives under Wine" "$start"
}

# The files a user gets, into the folder STAGE: the stripped programs, the Windows README,
# the licence notices and an empty Plugins/.
stage_programs() {
  local stage=$1
  rm -rf "$stage"
  mkdir -p "$stage/Plugins"
  local programs=(tavrel-cli.exe)
  [ "$shell" = 1 ] && programs+=(tavrel.exe)
  for exe in "${programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$stage/$exe" "$out/bin/$exe"
  done
  cp docs/README-Windows.md "$stage/README-Windows.md"
  scripts/windows-notices.sh "$root" "$stage"
}

# build/dist/Tavrel-win64-setup.exe from the staged files (data/tavrel-setup.nsi).
write_installer() {
  local stage=$1 version
  version=$(sed -nE 's/^project\(Tavrel VERSION ([0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt)
  makensis -V2 -DSTAGE="$stage" -DOUTFILE="$root/build/dist/Tavrel-win64-setup.exe" \
    -DVERSION="$version" data/tavrel-setup.nsi
  echo "windows-build: wrote build/dist/Tavrel-win64-setup.exe"
}

# The installer of this build, installed, used and uninstalled under Wine.
installer() {
  local start=$SECONDS stage=$root/build/dist/Tavrel-win64-setup
  mkdir -p "$root/build/dist"
  stage_programs "$stage"
  write_installer "$stage"
  rm -rf "$stage"
  check_installer
  elapsed "the installer" "$start"
}

check_installer() {
  with_wine scripts/windows-installer-check.sh "$root/build/dist/Tavrel-win64-setup.exe"
}

dist() {
  local stage=$root/build/dist/Tavrel-win64
  rm -rf "$stage.zip"
  stage_programs "$stage"
  [ "$shell" = 1 ] && write_installer "$stage"
  (cd "$root/build/dist" && zip -q -r -X Tavrel-win64.zip Tavrel-win64)
  rm -rf "$stage"
  echo "windows-build: wrote build/dist/Tavrel-win64.zip"
  check_dist
}

# The programs as the zip holds them, unpacked into a temporary folder: the README's
# command-line workflow against the Linux build and the window on the demo game; then the
# installer.
check_dist() {
  local start=$SECONDS unpacked
  unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-zip.XXXXXX")
  unzip -q "$root/build/dist/Tavrel-win64.zip" -d "$unpacked"
  local folder=$unpacked/Tavrel-win64
  [ -d "$folder/Plugins" ] && [ -z "$(ls -A "$folder/Plugins")" ] &&
    [ -f "$folder/NOTICES.txt" ] && [ -f "$folder/README-Windows.md" ] &&
    [ ! -e "$folder/README.md" ] ||
    { echo "windows-build: the zip lacks Plugins/, NOTICES.txt or README-Windows.md" >&2; exit 1; }
  with_wine scripts/windows-cli-workflow.sh "$root/build/bin/tavrel-cli" "$folder/tavrel-cli.exe"
  if [ "$shell" = 1 ]; then
    with_wine scripts/windows-window-check.sh "$folder/tavrel-cli.exe" "$folder/tavrel.exe"
  fi
  rm -rf "$unpacked"
  elapsed "the check of the zip's programs" "$start"
  if [ "$shell" = 1 ]; then
    start=$SECONDS
    check_installer
    elapsed "the check of the installer" "$start"
  fi
}

case ${1:-} in
  build) build ;;
  test) test_windows ;;
  dist) dist ;;
  *) echo "usage: $0 build|test|dist" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# build-mingw-deps.sh [zstd|qt|all]
# Builds the libraries the Windows build links statically, from Debian's own source packages
# (fetched through apt by debian-source.sh), with the MinGW-w64 cross compilers:
#   zstd  libzstd, static, about a minute;
#   qt    Qt 6 Core, Gui and Widgets from qt6-base, static, about 17 minutes on two cores.
# Each one is installed once into $TAVREL_MINGW_CACHE/<package>-<Debian version> (default
# /var/cache/tavrel-mingw), outside the clone, and reused by every later build; the Debian
# version is the one of the package installed on this machine (libzstd-dev,
# qt6-base-dev-tools), so the cross-built Qt matches the host tools (moc, rcc, uic) it uses.
# Prints the install prefixes, one a line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
cache=${TAVREL_MINGW_CACHE:-/var/cache/tavrel-mingw}
jobs=${TAVREL_MINGW_JOBS:-$(nproc)}
what=${1:-all}

mkdir -p "$cache"
installed_version() { dpkg-query -W -f='${Version}' "$1"; }

# Runs "build_<name> SOURCE PREFIX" unless PREFIX is complete; one builder at a time per
# prefix, so two checkouts on one machine share the work instead of racing.
build_once() {
  local name=$1 package=$2 version=$3
  local prefix=$cache/$name-$version
  exec 9>"$cache/$name-$version.lock"
  flock 9
  if [ ! -f "$prefix/.complete" ]; then
    local work
    work=$(mktemp -d "$cache/$name-work.XXXXXX")
    echo "Building $name $version for MinGW in $work" >&2
    local source
    source=$("$here/debian-source.sh" "$package" "$version" "$work/src")
    rm -rf "$prefix"
    "build_${name//-/_}" "$source" "$work/build" "$prefix"
    touch "$prefix/.complete"
    rm -rf "$work"
  fi
  flock -u 9
  echo "$prefix"
}

build_zstd() {
  local source=$1 build=$2 prefix=$3
  cmake -G Ninja -S "$source/build/cmake" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF >&2
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
}

build_qt6_base() {
  local source=$1 build=$2 prefix=$3
  local host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake
  # Host tools come from qt6-base-dev-tools. Everything a picture tool does not need is off;
  # the image and font libraries are Qt's bundled copies, so the program needs no DLL but the
  # system's own.
  cmake -G Ninja -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=OFF \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF >&2
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
}

case $what in
  zstd) build_once zstd libzstd "$(installed_version libzstd-dev)" ;;
  qt) build_once qt6-base qt6-base "$(installed_version qt6-base-dev-tools)" ;;
  all)
    build_once zstd libzstd "$(installed_version libzstd-dev)"
    build_once qt6-base qt6-base "$(installed_version qt6-base-dev-tools)"
    ;;
  *) echo "usage: $0 [zstd|qt|all]" >&2; exit 2 ;;
esac

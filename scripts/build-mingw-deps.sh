#!/usr/bin/env bash
# build-mingw-deps.sh [core|qt|all]
# Builds the libraries the Windows build links statically, from Debian's own source packages
# (fetched through apt by debian-source.sh), with the MinGW-w64 cross compilers:
#   core  libzstd, zlib, libspng and libzip (what the core and tavrel-cli link), static,
#         about a minute together;
#   qt    Qt 6 Core, Gui and Widgets from qt6-base, static, about 17 minutes on two cores.
# Each one is installed once into $TAVREL_MINGW_CACHE/<name>-<Debian version>-<recipe> (default
# /var/cache/tavrel-mingw, or ~/.cache/tavrel-mingw for a user who may not write there; the
# version without its epoch), outside the clone, and reused by every later build; the Debian
# version is the one of the package installed on this machine (libzstd-dev, zlib1g-dev,
# libspng-dev, libzip-dev, qt6-base-dev-tools), so the Windows build uses the same library
# versions as the Linux one and the cross-built Qt matches the host tools (moc, rcc, uic) it
# uses.
# Prints the install prefixes, one a line (Qt last).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=${TAVREL_MINGW_JOBS:-$(nproc)}
what=${1:-all}

# A user who may not write below /var/cache keeps the libraries in their own cache folder.
cache=${TAVREL_MINGW_CACHE:-/var/cache/tavrel-mingw}
if [ -z "${TAVREL_MINGW_CACHE:-}" ] && ! { mkdir -p "$cache" && [ -w "$cache" ]; } 2>/dev/null; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrel-mingw
fi
mkdir -p "$cache"
installed_version() { dpkg-query -W -f='${Version}' "$1"; }

# Runs "build_<name> SOURCE BUILD PREFIX [ARG...]" unless PREFIX is complete; one builder at
# a time per prefix, so two checkouts on one machine share the work instead of racing.
# The prefix's name holds the Debian version and a digest of the build function and the
# toolchain file, so a change of the build options builds anew instead of taking an old build.
build_once() {
  local name=$1 package=$2 version=$3
  local recipe
  recipe=$({ declare -f "build_${name//-/_}"; cat "$toolchain"; } | sha256sum | cut -c1-8)
  local prefix=$cache/$name-${version#*:}-$recipe
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.complete" ]; then
    # The work folder outlives a stopped build, so the next run goes on where it stopped
    # (the source is fetched again only when its unpacking did not finish).
    local work=$prefix.work source
    echo "Building $name $version for MinGW in $work" >&2
    if [ -f "$work/source-folder" ]; then
      source=$(cat "$work/source-folder")
    else
      rm -rf "$work"
      source=$("$here/debian-source.sh" "$package" "$version" "$work/src")
      echo "$source" >"$work/source-folder"
    fi
    rm -rf "$prefix"
    "build_${name//-/_}" "$source" "$work/build" "$prefix" "${@:4}"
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

# zlib for libspng: its C files compiled straight into libz.a (Debian's source has no
# Windows makefile, and zlib's CMake build renames files in the source folder).
build_zlib() {
  local source=$1 build=$2 prefix=$3
  mkdir -p "$build" "$prefix/include" "$prefix/lib"
  local objects=() file
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
              inflate inftrees trees uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$source/$file.c" -o "$build/$file.o" >&2
    objects+=("$build/$file.o")
  done
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
}

# libspng is one C file; it is compiled directly (its CMake file cannot build the static
# library alone). SPNG_STATIC: users must define it too, or spng.h declares DLL imports.
build_spng() {
  local source=$1 build=$2 prefix=$3
  local zlib=$4
  mkdir -p "$build" "$prefix/include" "$prefix/lib"
  x86_64-w64-mingw32-gcc-posix -O2 -std=c99 -DSPNG_STATIC -I"$zlib/include" \
    -c "$source/spng/spng.c" -o "$build/spng.o" >&2
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libspng.a" "$build/spng.o"
  cp "$source/spng/spng.h" "$prefix/include/"
}

# libzip for mod packs: static, deflate through the zlib above, no encryption, bzip2 or xz (a
# pack holds stored and deflated entries only), no tools, tests or manuals. Its zipconf.h
# defines ZIP_STATIC, so users get plain declarations; it takes random numbers from advapi32.
build_libzip() {
  local source=$1 build=$2 prefix=$3
  local zlib=$4
  cmake -G Ninja -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/lib/libz.a" \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >&2
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
}

build_qt6_base() {
  local source=$1 build=$2 prefix=$3
  local host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake
  # Qt features tavrel.exe does not use, each one set =OFF: widgets and dialogs the window
  # never shows, document formats, image formats other than PNG and ICO, FreeType and HarfBuzz
  # (Windows draws text with DirectWrite and GDI; the window's Chinese and English texts need
  # no shaping beyond that), time zones and calendars, shared memory. Direct2D stays: in 6.4
  # the DirectWrite font database is built only with it, and the platform plug-in needs that.
  local qt_unused=(
    graphicsview=OFF graphicseffect=OFF calendarwidget=OFF datetimeedit=OFF mdiarea=OFF
    fontcombobox=OFF fontdialog=OFF colordialog=OFF undoview=OFF undocommand=OFF undostack=OFF
    undogroup=OFF lcdnumber=OFF dial=OFF keysequenceedit=OFF wizard=OFF splashscreen=OFF
    toolbox=OFF scroller=OFF syntaxhighlighter=OFF
    textodfwriter=OFF textmarkdownreader=OFF textmarkdownwriter=OFF pdf=OFF movie=OFF
    imageformat_ppm=OFF imageformat_xbm=OFF jpeg=OFF gif=OFF freetype=OFF
    harfbuzz=OFF timezone=OFF islamiccivilcalendar=OFF jalalicalendar=OFF hijricalendar=OFF
    sharedmemory=OFF systemsemaphore=OFF sessionmanager=OFF
  )
  # Host tools come from qt6-base-dev-tools. Everything a picture tool does not need is off;
  # the image and font libraries are Qt's bundled copies, so the program needs no DLL but the
  # system's own. OpenGL off needs its dynamic (load at run time) form off as well: the
  # Windows platform plug-in of 6.4 does not compile with dynamicgl on and opengl off.
  cmake -G Ninja -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=OFF \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF \
    "${qt_unused[@]/#/-DFEATURE_}" >&2
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
}

core() {
  build_once zstd libzstd "$(installed_version libzstd-dev)"
  local zlib
  zlib=$(build_once zlib zlib "$(installed_version zlib1g-dev)")
  echo "$zlib"
  build_once spng libspng "$(installed_version libspng-dev)" "$zlib"
  build_once libzip libzip "$(installed_version libzip-dev)" "$zlib"
}
qt() { build_once qt6-base qt6-base "$(installed_version qt6-base-dev-tools)"; }

case $what in
  core) core ;;
  qt) qt ;;
  all) core; qt ;;
  *) echo "usage: $0 [core|qt|all]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# windows-notices.sh REPO STAGE
# Writes STAGE/NOTICES.txt and STAGE/licenses/: the licence of every library linked into the
# Windows programs, taken from the Debian packages the build used, and how to relink the
# statically linked Qt as its licence (LGPL-3.0) asks.
set -euo pipefail
repo=$1 stage=$2
mkdir -p "$stage/licenses"
copy() { # NAME DEBIAN-PACKAGE
  local file=/usr/share/doc/$2/copyright
  if [ -f "$file" ]; then
    cp "$file" "$stage/licenses/$1.txt"
  else
    echo "windows-notices: $file is missing" >&2
    exit 1
  fi
}
copy Qt6-base libqt6core6                       # Qt and the copies it bundles (zlib, libpng, libjpeg, FreeType, HarfBuzz, PCRE2)
copy zstd libzstd1
copy libspng libspng-dev
copy zlib zlib1g-dev
copy libzip libzip-dev
copy SimpleIni libsimpleini-dev
copy CLI11 libcli11-dev                          # tavrel-cli only
copy nlohmann-json nlohmann-json3-dev            # tavrel-cli only
copy MinGW-w64-runtime mingw-w64-common
copy GCC-runtime gcc-mingw-w64-base              # libstdc++, libgcc, winpthreads: runtime exception
cp /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
cat >"$stage/NOTICES.txt" <<TEXT
Tavrel for 64-bit Windows (source revision $commit)

tavrel.exe and tavrel-cli.exe contain, linked statically:
  Qt 6 Core, Gui and Widgets (tavrel.exe only), LGPL-3.0, with the libraries Qt bundles:
    zlib, libpng, libjpeg, FreeType, HarfBuzz, PCRE2 (licenses/Qt6-base.txt)
  zstd, BSD licence (licenses/zstd.txt)
  libspng, BSD licence (licenses/libspng.txt), with zlib, zlib licence (licenses/zlib.txt)
  libzip, BSD licence (licenses/libzip.txt; mod packs)
  SimpleIni, MIT licence (licenses/SimpleIni.txt)
  CLI11, BSD licence (licenses/CLI11.txt; tavrel-cli.exe only)
  nlohmann-json, MIT licence (licenses/nlohmann-json.txt; tavrel-cli.exe only)
  the MinGW-w64 run-time and GCC's run-time libraries (licenses/MinGW-w64-runtime.txt,
    licenses/GCC-runtime.txt; GPL-3.0 with the GCC Runtime Library Exception)

Relinking Qt (LGPL-3.0, section 4): you may replace Qt by a modified version of it. Qt here is
Debian's source package qt6-base $qt_version, built for MinGW-w64 by
scripts/build-mingw-deps.sh of Tavrel's source (get it with "apt-get source
qt6-base=$qt_version" on Debian 12). To relink tavrel.exe with your own Qt:
  1. take Tavrel's source of revision $commit (the same source that built this program);
  2. build your Qt statically for x86_64-w64-mingw32 (the options are in
     scripts/build-mingw-deps.sh) and install it into a folder of your choice;
  3. configure with cmake --preset windows -DTAVREL_BUILD_SHELL=ON
       -DCMAKE_TOOLCHAIN_FILE=<your Qt>/lib/cmake/Qt6/qt.toolchain.cmake
       -DQT_CHAINLOAD_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
       -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
     and build the target tavrel.
The object files of Tavrel's own code are the build's src/*/lib*.a; on request we hand them
out for the revision above, so that you can link them with your Qt without building them.
TEXT

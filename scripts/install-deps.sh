#!/usr/bin/env bash
# install-deps.sh [linux] [windows]
# Installs the Debian packages Tavrel needs to build, test and run (linux, the default) and
# those of the Windows pass (windows: cross compilers, Wine, what builds zstd and Qt from
# Debian's source packages), when any is missing; both sets at once take one apt-get run.
set -euo pipefail

linux_packages=(
  cmake ninja-build g++ clang clang-format pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libzstd-dev libsimpleini-dev libicu-dev
  qt6-base-dev fonts-noto-cjk
  libpng-dev libsquish-dev libstb-dev libspng-dev
  libcli11-dev nlohmann-json3-dev qt6-translations-l10n qt6-l10n-tools
  # mod packs: ZIP files and SHA-256
  libzip-dev libssl-dev
  # sanitizer and libFuzzer run-time libraries; llvm-symbolizer for readable sanitizer reports
  libclang-rt-14-dev llvm
  xvfb xauth
)
windows_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  dpkg-dev qt6-base-dev qt6-base-dev-tools libgtest-dev
  # headers copied into the Windows build, and the versions of the libraries built from
  # Debian's sources for it; their copyright files go into the zip
  libsimpleini-dev libcli11-dev nlohmann-json3-dev libzstd-dev libspng-dev zlib1g-dev libzip-dev
  xvfb xauth zip unzip python3
  # the per-user installer (makensis)
  nsis
)

packages=()
for set in "${@:-linux}"; do
  case $set in
    linux) packages+=("${linux_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) echo "usage: $0 [linux] [windows]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"

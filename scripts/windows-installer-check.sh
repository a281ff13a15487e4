#!/usr/bin/env bash
# windows-installer-check.sh SETUP
# Installs SETUP (Tavrel-win64-setup.exe) silently under Wine as a user would, without
# administrator rights, and checks what it leaves: the programs and their files in
# %LOCALAPPDATA%\Programs\Tavrel, the Start-menu entry, the uninstaller registered under HKCU
# and *.tavmod opening tavrel.exe. Runs the installed tavrel-cli.exe (a demo game made, packed
# after a change and the pack applied to a second game), then uninstalls silently: the
# programs, the entry and the registry keys must be gone, while the files Tavrel itself wrote
# into its folder stay. Needs WINEPREFIX set to a prepared prefix.
set -euo pipefail
setup=$(realpath "$1")
failures=0
fail() {
  echo "windows-installer-check: $*" >&2
  failures=$((failures + 1))
}

# A folder of the Wine prefix as a Linux path, from its Windows environment variable.
wine_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
# The data of value NAME (empty: the default value) of a registry key, or nothing.
reg_value() {
  local option=(/v "$2")
  [ -z "$2" ] && option=(/ve)
  wine reg query "$1" "${option[@]}" 2>/dev/null | tr -d '\r' |
    sed -nE 's/^ +[^ ].* +REG_[A-Z_]+ +(.*)$/\1/p'
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrel'
classes='HKCU\Software\Classes'
folder=$(wine_folder LOCALAPPDATA)/Programs/Tavrel
entry=$(wine_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs/Tavrel.lnk

wine "$setup" /S
for file in tavrel.exe tavrel-cli.exe uninstall.exe README-Windows.md NOTICES.txt; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -d "$folder/Plugins" ] || fail "not installed: Plugins\\"
[ -f "$entry" ] || fail "no Start-menu entry"
windows_folder=$(reg_value "$uninstall_key" InstallLocation)
[ "$(winepath -u "$windows_folder" 2>/dev/null)" = "$folder" ] ||
  fail "the uninstall entry names \"$windows_folder\", not the install folder"
[ "$(reg_value "$uninstall_key" QuietUninstallString)" = "\"$windows_folder\\uninstall.exe\" /S" ] ||
  fail "no silent uninstall command registered"
[ "$(reg_value "$classes\\.tavmod" "")" = Tavrel.ModPack ] || fail ".tavmod is not a Tavrel.ModPack"
[ "$(reg_value "$classes\\Tavrel.ModPack\\shell\\open\\command" "")" = "\"$windows_folder\\tavrel.exe\" \"%1\"" ] ||
  fail "a mod pack does not open in the installed tavrel.exe"
has_key "$classes\\.zip\\OpenWithProgids" || fail "tavrel.exe is not offered for .zip packs"

# The installed command line: a game modded, packed, and the pack applied to a second game.
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
cli=("wine" "$folder/tavrel-cli.exe")
run() { (cd "$work" && "${cli[@]}" "$@" >"$work/out" 2>&1) || { fail "tavrel-cli.exe $* failed:"; cat "$work/out" >&2; }; }
archive=game/RES/Faces/Faces.bin
run make-demo game --small
run make-demo other --small
mkdir -p "$work/pictures"
run export "$archive" --out pictures --first 33 --last 33
# The exported picture with one pixel changed: a mod the pack then carries.
printf '\x01\x02\x03' | dd of="$work/pictures/00033_00001.bmp" bs=1 seek=200 conv=notrunc status=none
run replace "$archive" 33 1 pictures/00033_00001.bmp
run save "$archive"
run pack --game game/RES --out mod.tavmod --title Installed
run apply mod.tavmod --game other/RES
cmp -s "$work/$archive" "$work/other/${archive#game/}" ||
  fail "the archive the pack was applied to differs from the modded one"

# What Tavrel wrote into its program folder (here the kept originals of the save) stays.
[ -d "$folder/originals" ] || fail "the installed program kept no originals in its folder"
wine "$folder/uninstall.exe" /S
# The uninstaller goes on in a copy of itself: wait until its last step is done.
for _ in $(seq 1 60); do
  [ -e "$folder/uninstall.exe" ] || has_key "$uninstall_key" || break
  sleep 1
done
for file in tavrel.exe tavrel-cli.exe uninstall.exe README-Windows.md NOTICES.txt licenses; do
  [ ! -e "$folder/$file" ] || fail "left after uninstalling: $file"
done
[ ! -e "$entry" ] || fail "the Start-menu entry is left after uninstalling"
for key in "$uninstall_key" "$classes\\.tavmod" "$classes\\Tavrel.ModPack"; do
  ! has_key "$key" || fail "left after uninstalling: $key"
done
[ -z "$(reg_value "$classes\\.zip\\OpenWithProgids" Tavrel.ModPack)" ] ||
  fail "tavrel.exe is still offered for .zip after uninstalling"
[ -d "$folder/originals" ] || fail "uninstalling removed the kept originals"
rm -rf "$folder"

[ "$failures" = 0 ] || exit 1
echo "windows-installer-check: installed, used, and uninstalled as a user would"

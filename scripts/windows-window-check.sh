#!/usr/bin/env bash
# windows-window-check.sh CLI_EXE TAVREL_EXE
# Starts tavrel.exe under Wine on a virtual X display (Xvfb) with a demo game, opens one of
# its archives (--open-archive) and lets it save a picture of its window (--screenshot); the
# picture must be a PNG of a window's size that shows more than a blank area. The program
# folder and the game have Chinese names. Needs WINEPREFIX set to a prepared prefix.
set -euo pipefail
cli=$(realpath "$1")
app=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-window.XXXXXX")
trap 'rm -rf "$work"' EXIT
program=$work/程序
mkdir -p "$program"
cp "$app" "$program/tavrel.exe"
(cd "$work" && wine "$cli" make-demo 游戏 --small >/dev/null)
game=$(winepath -w "$work/游戏/RES")
archive=$(winepath -w "$work/游戏/RES/Faces/Faces.bin")
printf '[GamePath]\r\nPATH_Ostrim=%s\r\n' "$game" >"$program/Tavrel.ini"
shot=$work/shot.png
timeout 180 xvfb-run -a -s "-screen 0 1280x900x24" \
  wine "$program/tavrel.exe" --open-archive "$archive" --screenshot "$(winepath -w "$shot")"
python3 - "$shot" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
pos, idat, width, height = 8, b"", 0, 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height = struct.unpack(">II", body[:8])
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
assert width >= 400 and height >= 300, f"window picture of {width}x{height}"
# A shown portrait, a tree and menus give many distinct byte values; an empty window a few.
distinct = len(set(raw))
assert distinct >= 64, f"the window picture looks blank ({distinct} distinct values)"
print(f"windows-window-check: {width}x{height} window picture, {distinct} distinct values")
PY

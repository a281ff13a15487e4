#!/usr/bin/env bash
# windows-program-checks.sh LINUX_CLI CLI_EXE [TAVREL_EXE]
# What a Windows user meets beyond the workflow, checked under Wine:
#   - both programs carry an icon, version information and a manifest (long paths,
#     per-monitor DPI awareness), and tavrel.exe carries Qt's Chinese texts;
#   - an archive path that begins with "/" is a path, not an option;
#   - a program folder whose name lies outside the ANSI code page (Chinese, Korean and an
#     emoji): the change log, the copies and the settings are kept there as the Linux build
#     keeps them;
#   - a read-only archive stays read-only through opening, an unchanged replace and a save.
# Needs WINEPREFIX set to a prepared prefix.
set -euo pipefail
linux_cli=$(realpath "$1")
cli=$(realpath "$2")
app=${3:+$(realpath "$3")}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-checks.XXXXXX")
trap 'chmod -R u+w "$work"; [ -n "${KEEP_CHECKS:-}" ] || rm -rf "$work"' EXIT
fail() { echo "windows-program-checks: $*" >&2; exit 1; }

# --- resources ---------------------------------------------------------------------------
check_resources() {
  python3 - "$@" <<'PY'
import struct, sys

def resources(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: not a PE file"
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    assert struct.unpack_from("<H", data, opt)[0] == 0x20B, f"{path}: not PE32+"
    rva, size = struct.unpack_from("<II", data, opt + 112 + 2 * 8)  # resource directory
    assert rva and size, f"{path}: no resources"
    table = opt + optional
    for i in range(sections):
        at = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, at + 8)
        if vaddr <= rva < vaddr + max(vsize, rsize):
            base = raw + rva - vaddr
            break
    else:
        raise AssertionError(f"{path}: resource directory outside every section")

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, target in entries(0):
        leaf = target & 0x7FFFFFFF
        while target & 0x80000000:  # down to the first language's data entry
            _, target = next(entries(target & 0x7FFFFFFF))
            leaf = target
        data_rva, data_size = struct.unpack_from("<II", data, base + leaf)
        start = base + data_rva - rva
        found[kind] = data[start:start + data_size]
    return found

ICON, GROUP_ICON, VERSION, MANIFEST = 3, 14, 16, 24
for path in sys.argv[1:]:
    found = resources(path)
    for kind, name in ((ICON, "icon"), (GROUP_ICON, "icon group"), (VERSION, "version"),
                       (MANIFEST, "manifest")):
        assert kind in found, f"{path}: no {name} resource"
    manifest = found[MANIFEST].decode("utf-8")
    for text in ("<longPathAware", ">true</longPathAware>", ">PerMonitorV2</dpiAwareness>",
                 "asInvoker"):
        assert text in manifest, f"{path}: the manifest lacks {text}"
    version = found[VERSION].decode("utf-16-le", "replace")
    for text in ("FileVersion", "ProductName", "Tavrel", "OriginalFilename"):
        assert text in version, f"{path}: the version information lacks {text}"
    print(f"windows-program-checks: {path.rsplit('/', 1)[-1]} has an icon, version "
          "information and its manifest")
PY
}

programs=("$cli")
[ -n "$app" ] && programs+=("$app")
check_resources "${programs[@]}"

if [ -n "$app" ]; then
  python3 - "$app" /usr/share/qt6/translations/qtbase_zh_CN.qm <<'PY'
import sys
exe, qm = (open(p, "rb").read() for p in sys.argv[1:])
assert exe.find(qm) >= 0, "tavrel.exe does not carry qtbase_zh_CN.qm"
print("windows-program-checks: tavrel.exe carries Qt's Chinese texts")
PY
fi

# --- a path that begins with "/" ----------------------------------------------------------
(cd "$work" && wine "$cli" --program-dir program make-demo game --small >/dev/null)
# Wine reads "/..." as a path on the current drive, which holds the Unix root.
info=$(cd "$work" && wine "$cli" --program-dir program info "$work/game/RES/Faces/Faces.bin") ||
  fail "info of a path beginning with / failed"
grep -q "entries" <<<"$info" || grep -q "Faces.bin" <<<"$info" ||
  fail "info of a path beginning with / said: $info"
echo "windows-program-checks: a path beginning with / is a path"

# --- a program folder outside the ANSI code page ------------------------------------------
# The same steps by the Linux build and by the Windows build, the latter started from its own
# folder (which is then its program folder): the same change log and the same archive. The name
# mixes Chinese, Korean and an emoji: no ANSI code page holds all of them, so only wide paths
# reach it. (Wine reads Unix file names in the locale's character set, so this runs in a
# UTF-8 locale; a code page 936 locale could not even name the folder.)
folder_steps() {
  local dir=$work/$1 program=$work/$1/程序한🎨
  shift
  mkdir -p "$program"
  printf '[TOOLSET]\r\nLOGOUT=1\r\n' >"$program/Tavrel.ini"
  (cd "$dir" && "$linux_cli" make-demo game --small >/dev/null)
  mkdir -p "$dir/pictures"
  (cd "$dir" && "$linux_cli" --program-dir export-dir export game/RES/Faces/Faces.bin \
     --out pictures --first 33 --last 33 >/dev/null)
  # Block 34 takes block 33's pictures: a real change, logged.
  for f in "$dir"/pictures/00033_*.bmp; do mv "$f" "${f/00033_/00034_}"; done
  rm -rf "$dir/export-dir"
  (cd "$program" && "$@" import ../game/RES/Faces/Faces.bin --from ../pictures >/dev/null)
}
folder_steps linux "$linux_cli" --program-dir .
# The Windows build in the folder, which is then its program folder.
mkdir -p "$work/windows/程序한🎨"
cp "$cli" "$work/windows/程序한🎨/tavrel-cli.exe"
folder_steps windows wine ./tavrel-cli.exe
log=程序한🎨/OSTRIMdatachange.log
[ -f "$work/linux/$log" ] || fail "the Linux build wrote no change log"
[ -f "$work/windows/$log" ] || fail "no change log in a program folder outside the code page"
# Windows writes its settings files with CR LF line ends.
[ "$(cat "$work/linux/$log")" = "$(tr -d '\r' <"$work/windows/$log")" ] ||
  fail "the change logs differ"
cmp -s "$work/linux/game/RES/Faces/Faces.bin" "$work/windows/game/RES/Faces/Faces.bin" ||
  fail "the saved archives differ"
echo "windows-program-checks: a program folder outside the ANSI code page works"

# --- a read-only archive ------------------------------------------------------------------
# Wine shows a file without write permission as read-only.
ro=$work/read-only
mkdir -p "$ro"
(cd "$ro" && wine "$cli" --program-dir program make-demo game --small >/dev/null)
archive=game/RES/Faces/Faces.bin
mkdir -p "$ro/pictures"
chmod a-w "$ro/$archive"
read_only() { [ -z "$(find "$ro/$archive" -perm /222)" ]; }
(cd "$ro" && wine "$cli" --program-dir program export "$archive" --out pictures --first 33 \
   --last 33 >/dev/null)
first=$(cd "$ro/pictures" && ls | head -1)
(cd "$ro" && wine "$cli" --program-dir program replace "$archive" 33 1 "pictures/$first" \
   >/dev/null)
(cd "$ro" && wine "$cli" --program-dir program info "$archive" >/dev/null)
read_only || fail "an unchanged replace or info cleared the read-only attribute"
before=$(md5sum <"$ro/$archive")
for f in "$ro"/pictures/00033_*.bmp; do mv "$f" "${f/00033_/00034_}"; done
(cd "$ro" && wine "$cli" --program-dir program import "$archive" --from pictures >/dev/null) ||
  fail "a save of a read-only archive failed"
[ "$(md5sum <"$ro/$archive")" != "$before" ] || fail "the read-only archive was not saved"
read_only || fail "the saved archive lost its read-only attribute"
echo "windows-program-checks: a read-only archive stays read-only, also when saved"

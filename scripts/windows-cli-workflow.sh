#!/usr/bin/env bash
# windows-cli-workflow.sh LINUX_CLI WINDOWS_CLI
# The README's command-line workflow, run once by the Linux build and once by the Windows
# build under Wine, in folders with Chinese names (a program folder, the game, the pictures):
# make-demo, info --json, export, replace, save, import, save, info, then a mod pack made of a
# saved change and applied to a second game (pack, packinfo, apply). Every file both runs
# leave behind must be equal byte for byte, and so must their transcripts (standard output,
# standard error and exit code of each step), except for the path separator the system
# writes ("\" on Windows). Needs WINEPREFIX set to a prepared prefix.
set -euo pipefail
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-workflow.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What differs between two equal runs by design, made comparable: the pack's entries carry
# the time they were written, so the pack is compared by its unpacked files; the folders of
# kept originals are named by a digest of the archive's absolute path, so they are named by
# the archive's path below the workflow's folder instead (as their owner records give it).
comparable() {
  local dir=$1 folder path
  mkdir "$dir/模组.tavmod.unpacked"
  unzip -q "$dir/模组.tavmod" -d "$dir/模组.tavmod.unpacked"
  rm "$dir/模组.tavmod"
  for folder in "$dir"/程序/originals/*/; do
    path=$(sed -n 's/^archive //p' "$folder/.owner" | tr '\\' /)
    path=${path##*/工作/}
    path=${path,,}  # Windows keys fold the letter case
    mv "$folder" "$dir/程序/originals/${path//\//_}"
  done
}

run_workflow() {
  local side=$1
  shift
  local cli=("$@")
  local dir=$work/$side/工作
  mkdir -p "$dir/程序"
  local transcript=$work/$side.txt
  : >"$transcript"
  step() {
    local code=0
    (cd "$dir" && "${cli[@]}" --program-dir 程序 "$@" >"$work/out" 2>"$work/err") || code=$?
    { echo "\$ $*"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; echo "--- exit $code"; } >>"$transcript"
  }
  local archive=游戏/RES/Faces/Faces.bin
  step make-demo 游戏 --small
  step info "$archive" --json
  mkdir -p "$dir/图片"
  step export "$archive" --out 图片 --first 33 --last 37
  step replace "$archive" 33 1 图片/00033_00001.bmp
  step save "$archive"
  step import "$archive" --from 图片
  step save "$archive"
  step info "$archive"
  # A mod pack: one frame changed for real (a pixel of its export) and saved, packed, and the
  # pack applied to an untouched game folder, twice (the second time it is already applied).
  printf '\x01\x02\x03' | dd of="$dir/图片/00033_00001.bmp" bs=1 seek=200 conv=notrunc status=none
  step replace "$archive" 33 1 图片/00033_00001.bmp
  step save "$archive"
  step pack --game 游戏/RES --out 模组.tavmod --title 蓝旗 --author 测试
  step make-demo 游戏2 --small
  step packinfo 模组.tavmod --game 游戏2/RES
  step apply 模组.tavmod --game 游戏2/RES --dry-run
  step apply 模组.tavmod --game 游戏2/RES
  step apply 模组.tavmod --game 游戏2/RES
  step unapply 模组.tavmod --game 游戏2/RES --dry-run
  comparable "$dir"
  # make-demo states its run time; the only text that may differ between two runs.
  sed -i -E 's/ in [0-9]+\.[0-9]+ s$/ in N s/' "$transcript"
}

run_workflow linux "$linux_cli"
run_workflow windows wine "$windows_cli"

status=0
sed 's|\\|/|g' "$work/windows.txt" >"$work/windows-separators.txt"
if ! diff -u "$work/linux.txt" "$work/windows-separators.txt"; then
  echo "windows-cli-workflow: the transcripts differ" >&2
  status=1
fi
# Every file, by name and content; the owner records of temppacks/ hold the absolute path in
# the system's own form and are compared by presence only.
if ! diff -r -q -x .owner "$work/linux" "$work/windows"; then
  echo "windows-cli-workflow: the files written differ" >&2
  status=1
fi
files=$(cd "$work/linux" && find . -type f | wc -l)
[ "$status" = 0 ] && echo "windows-cli-workflow: $files files and the transcript equal to the Linux build's"
exit $status

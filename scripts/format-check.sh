#!/usr/bin/env bash
# `make format-check`: checks every C++ source under src/, tests/, bench/ and fuzz/ against
# .clang-format without changing anything. Prints each difference and exits 1 when any file
# is not formatted; `clang-format -i FILE` formats one. CLANG_FORMAT names another binary.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "format-check: $clang_format is missing (Debian package clang-format)" >&2
  exit 2
fi

mapfile -d '' files < <(find src tests bench fuzz -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no sources found" >&2
  exit 2
fi

failed=()
for f in "${files[@]}"; do
  if ! "$clang_format" --dry-run -Werror "$f"; then
    failed+=("$f")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "format-check: ${#failed[@]} of ${#files[@]} files are not formatted:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"

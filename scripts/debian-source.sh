#!/usr/bin/env bash
# debian-source.sh PACKAGE VERSION DEST
# Fetches and unpacks a Debian source package into DEST through apt, with a private apt
# configuration: the deb-src lines name the same mirrors and suites as this machine's own
# Debian lists, nothing below /etc is changed. Prints the unpacked source folder.
# When VERSION itself cannot be fetched (a mirror without the security pool's sources), the
# other Debian revisions of the same upstream version are tried, newest first.
set -euo pipefail
package=$1 version=$2 dest=$3

mkdir -p "$dest"
apt_dir=$(mktemp -d "$dest/apt.XXXXXX")
trap 'rm -rf "$apt_dir"' EXIT
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"

# deb-src entries for the Debian mirrors this machine already uses (deb822 or one-line form).
sources=$apt_dir/parts/debian-src.sources
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -qE '^URIs:.*debian' "$f" || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$sources"
  echo >>"$sources"
done
list=$apt_dir/parts/debian-src.list
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb (\[[^]]*\] )?(https?:\/\/[^ ]*debian[^ ]*) /deb-src \1\2 /p' /etc/apt/sources.list >"$list"
fi
if [ ! -s "$sources" ] && [ ! -s "$list" ]; then
  echo "debian-source.sh: no Debian apt sources found on this machine" >&2
  exit 1
fi

apt_options=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)
apt-get "${apt_options[@]}" -qq update >&2

upstream=${version#*:}
upstream=${upstream%-*}
upstream=${upstream%+*}
candidates=("$version")
while read -r v; do
  [ "$v" != "$version" ] && candidates+=("$v")
done < <(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
  sed -n 's/^Version: //p' | grep -F "$upstream" | sort -rV | uniq)
fetched=""
for v in "${candidates[@]}"; do
  if (cd "$dest" && apt-get "${apt_options[@]}" -q source "$package=$v" >&2); then
    fetched=$v
    break
  fi
  echo "debian-source.sh: $package $v not available, trying another revision" >&2
done
[ -n "$fetched" ] || { echo "debian-source.sh: no source of $package $upstream could be fetched" >&2; exit 1; }
folder=$(find "$dest" -maxdepth 1 -mindepth 1 -type d -name "$package-$upstream*" | head -n 1)
[ -n "$folder" ] || { echo "debian-source.sh: unpacked source of $package not found" >&2; exit 1; }
echo "$folder"

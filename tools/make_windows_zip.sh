#!/usr/bin/env bash
# Makes the Windows zip from a built orglist.exe, reproducibly:
#   make_windows_zip.sh OUT.zip ORGLIST.EXE SOURCE_DIR
# The zip holds orglist.exe, every README*.md as README*.txt and LICENSE as
# LICENSE.txt (CR LF line ends), and examples/zirk1.txt as zirk1.txt. Every
# entry has the time SOURCE_DATE_EPOCH (which must be set), fixed permissions
# and no extra fields, in a fixed order. The CMake target windows_zip runs it.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 OUT.zip ORGLIST.EXE SOURCE_DIR" >&2; exit 2; }
out=$(realpath -m "$1")
exe=$2
src=$3
: "${SOURCE_DATE_EPOCH:?make_windows_zip.sh needs SOURCE_DATE_EPOCH}"
export TZ=UTC LC_ALL=C

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

cp "$exe" "$stage/orglist.exe"
for readme in "$src"/README.md "$src"/README.*.md; do
  [ -e "$readme" ] || continue
  name=$(basename "$readme" .md)
  crlf "$readme" "$stage/$name.txt"
done
crlf "$src/LICENSE" "$stage/LICENSE.txt"
cp "$src/examples/zirk1.txt" "$stage/zirk1.txt"

chmod 644 "$stage"/*
chmod 755 "$stage/orglist.exe"
touch -h -d "@$SOURCE_DATE_EPOCH" "$stage"/*
rm -f "$out"
(cd "$stage" && find . -maxdepth 1 -type f -printf '%P\n' | sort | zip -X -D -q -@ "$out")

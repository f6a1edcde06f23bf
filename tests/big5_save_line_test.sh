#!/bin/sh
# Runs the line that README.md gives for saving a UTF-8 file as Big5, on the
# example file as UTF-8 with a byte order mark and without one, and checks
# that it gives the example back byte for byte. Also checks that the manual
# page, as man shows it, gives the same line.
#
#   tests/big5_save_line_test.sh README.md man/orglist.1 examples/zirk1.txt
set -eu
readme=$(realpath "$1")
manual=$(realpath "$2")
example=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$(sed -n "s/^    \(sed '1s\/.*iconv.*> zirk1.txt\)$/\1/p" "$readme")
if [ -z "$line" ] || [ "$(printf '%s\n' "$line" | wc -l)" -ne 1 ]; then
  echo "README.md: expected one line that saves school.txt as zirk1.txt, found: $line"
  exit 1
fi

if command -v man >/dev/null 2>&1; then
  shown=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$manual" 2>/dev/null |
          sed -n "s/^ *\(sed .1s.*zirk1.txt\)$/\1/p")
  if [ "$shown" != "$line" ]; then
    echo "the manual page shows '$shown', README.md gives '$line'"
    exit 1
  fi
fi

cd "$work"
iconv -f BIG5 -t UTF-8 "$example" > plain.txt
for mark in yes no; do
  if [ "$mark" = yes ]; then printf '\357\273\277' > school.txt; else : > school.txt; fi
  cat plain.txt >> school.txt
  rm -f zirk1.txt
  if ! sh -c "$line"; then
    echo "with a mark: $mark: the line failed"
    exit 1
  fi
  if ! cmp zirk1.txt "$example"; then
    echo "with a mark: $mark: the line did not give the Big5 file back"
    exit 1
  fi
done
echo "ok: $line"

#!/bin/sh
# Keeps the two READMEs at parity: the same sections, level for level and in
# the same order, and every option that the program's --help lists named in
# both.
#
#   tests/readme_parity_test.sh README.md README.zh-TW.md PROGRAM
set -eu
english=$1
chinese=$2
program=$3
failed=0

levels() { grep -E '^#+ ' "$1" | sed 's/ .*//' | tr '\n' ' '; }
if [ "$(levels "$english")" != "$(levels "$chinese")" ]; then
  echo "FAILED: the sections differ, level by level:"
  echo "  $english: $(levels "$english")"
  echo "  $chinese: $(levels "$chinese")"
  failed=1
fi

options=$(LANGUAGE= LC_ALL=C "$program" --help | grep -oE -- '^  (-[a-zA-Z], )?--[a-z-]+' |
  grep -oE -- '--[a-z-]+')
for option in $options; do
  for readme in "$english" "$chinese"; do
    if ! grep -q -- "$option" "$readme"; then
      echo "FAILED: $readme does not name $option"
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] || exit 1
echo "READMEs at parity: $(grep -cE '^#+ ' "$english") sections alike, every option of --help in both"

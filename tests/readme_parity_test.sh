#!/bin/sh
# Keeps the two READMEs at parity: the same sections, level for level and in
# the same order; every option that the program's --help lists named in both;
# the same set of --options named anywhere in each; the same test time (the
# numbers of minutes, "N minutes" and "N 分鐘"); and each one's table of the
# test suites' Debian packages the same as tools/install_packages.sh installs.
#
#   tests/readme_parity_test.sh README.md README.zh-TW.md PROGRAM
set -eu
set -f # the packages are split into words, never globbed
english=$1
chinese=$2
program=$3
installer=$(dirname "$english")/tools/install_packages.sh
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
[ -n "$options" ] || { echo "FAILED: $program --help names no option"; failed=1; }
for option in $options; do
  for readme in "$english" "$chinese"; do
    if ! grep -q -- "$option" "$readme"; then
      echo "FAILED: $readme does not name $option"
      failed=1
    fi
  done
done

# Every --option either README names, wherever it stands.
a=$(mktemp) b=$(mktemp)
trap 'rm -f "$a" "$b"' EXIT
# Fails, saying MESSAGE and what is only in each, where the sorted lines of
# $a (from WHERE_A) and $b (from WHERE_B) differ.
differ() {
  if ! cmp -s "$a" "$b"; then
    echo "FAILED: $1:"
    LC_ALL=C comm -23 "$a" "$b" | sed "s|^|  $2: |"
    LC_ALL=C comm -13 "$a" "$b" | sed "s|^|  $3: |"
    failed=1
  fi
}

named_options() { grep -oE -- '--[a-zA-Z][a-zA-Z0-9-]*' "$1" | LC_ALL=C sort -u; }
named_options "$english" >"$a"
named_options "$chinese" >"$b"
differ "the READMEs name different --options" "only in $english" "only in $chinese"

# The test time: the numbers of minutes each names.
minutes() { grep -oE '[0-9]+ (minutes?|分鐘)' "$1" | grep -oE '^[0-9]+' | LC_ALL=C sort -u | tr '\n' ' '; }
if [ -z "$(minutes "$english")" ]; then
  echo "FAILED: $english names no test time in minutes"
  failed=1
elif [ "$(minutes "$english")" != "$(minutes "$chinese")" ]; then
  echo "FAILED: the READMEs name different minutes:"
  echo "  $english: $(minutes "$english")"
  echo "  $chinese: $(minutes "$chinese")"
  failed=1
fi

# The Debian packages: "SUITE package..." a line, the packages sorted.
sorted_rows() {
  while read -r suite packages; do
    echo "$suite $(printf '%s\n' $packages | LC_ALL=C sort | tr '\n' ' ')"
  done | LC_ALL=C sort
}
installed_packages() {
  sed -n '/^packages_for()/,/esac/p' "$installer" | sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' |
    sed -nE 's/^ *([a-z]+)\) echo (.*) ;;$/\1 \2/p' | sorted_rows
}
readme_packages() { sed -nE 's/^\| `([a-z]+)` \| `([^`]+)` \|$/\1 \2/p' "$1" | sorted_rows; }
expected=$(installed_packages)
if [ -z "$expected" ]; then
  echo "FAILED: no suite's packages found in $installer"
  failed=1
fi
echo "$expected" >"$b"
for readme in "$english" "$chinese"; do
  readme_packages "$readme" >"$a"
  differ "the Debian packages of $readme are not those of $installer" "$readme" "$installer"
done

[ "$failed" -eq 0 ] || exit 1
echo "READMEs at parity: $(grep -cE '^#+ ' "$english") sections alike, every option of --help and" \
  "the same --options in both, $(minutes "$english")minutes, the packages of $installer"

#!/bin/sh
# Renders a Chinese manual page as man shows it and checks what groff made of
# its source lines: a line broken between two Chinese characters becomes a
# space, which Chinese never has, so no space may stand between two of them
# (ideographs, their punctuation and full-width forms); and every output line
# must find a place to break, or it runs past the page's edge.
# Exits 77, which the test runner counts as skipped, where groff is missing.
#
#   tests/chinese_manual_test.sh man/zh_TW/orglist.1
set -eu
page=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is missing: install groff-base to render the manual page"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -k reads the page as UTF-8; -P-cbou writes plain text, without the
# overstriking that marks bold and italic.
LC_ALL=C.UTF-8 groff -k -Tutf8 -mandoc -rLL=78n -P-cbou "$page" >"$work/text" 2>"$work/warnings"
if grep -q . "$work/warnings"; then
  echo "$page: groff warns:"
  cat "$work/warnings"
  exit 1
fi
chinese='[\p{Han}\x{3000}-\x{303F}\x{FF00}-\x{FFEF}]'
if LC_ALL=C.UTF-8 grep -nP "$chinese +$chinese" "$work/text" >"$work/spaced"; then
  echo "$page: a space between two Chinese characters, as rendered:"
  cat "$work/spaced"
  exit 1
fi
if ! LC_ALL=C.UTF-8 grep -qP "$chinese" "$work/text"; then
  echo "$page: no Chinese in the rendered page"
  exit 1
fi
echo "$page: no space between Chinese characters, every line breaks"

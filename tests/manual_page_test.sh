#!/bin/sh
# Renders a manual page as man shows it and checks that it renders whole: no
# request of the page's source (.SH, .TP, .B, ...) is left in the text, where
# a line joined it to the one before, and every option that the program's
# --help names is in the page's options section (HEADING, as rendered).
# Exits 77, which the test runner counts as skipped, where groff is missing.
#
#   tests/manual_page_test.sh man/orglist.1 OPTIONS build/orglist
set -eu
page=$1
heading=$2
program=$3
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is missing: install groff-base to render the manual page"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C.UTF-8 groff -k -Tutf8 -mandoc -rLL=78n -P-cbou "$page" >"$work/text" 2>/dev/null
status=0
requests='(^|[^[:alnum:]])\.(SH|SS|TP|PP|IP|LP|P|B|I|BR|BI|IB|RB|IR|RI|PD|RS|RE|nf|fi|br|sp|TH)([[:space:]]|$)'
if grep -nE "$requests" "$work/text" >"$work/left"; then
  echo "$page: requests left in the rendered text:"
  cat "$work/left"
  status=1
fi
# The options section: from its heading to the next heading.
awk -v heading="$heading" '
  $0 == heading { inside = 1; next }
  inside && /^[^[:space:]]/ { inside = 0 }
  inside { print }
' "$work/text" >"$work/options"
if ! grep -q . "$work/options"; then
  echo "$page: no section $heading"
  exit 1
fi
for option in $(LC_ALL=C "$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -qe "$option" "$work/options"; then
    echo "$page: $option, which --help names, is not in $heading"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$page: renders whole, every option of --help in $heading"
exit "$status"

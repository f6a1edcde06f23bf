#!/usr/bin/env bash
# Makes po/orglist.pot from the messages marked in the code, and merges it
# into po/zh_TW.po, whose new entries then wait for their translation.
#   tools/update_po.sh           update both
#   tools/update_po.sh --check   only say whether the template lacks a message
#                                of the code, or the catalog fails msgfmt --check
set -euo pipefail
cd "$(dirname "$0")/.."

make_template() {
  # shellcheck disable=SC2046 # one word per source file
  xgettext --language=C++ --from-code=UTF-8 --keyword=tr --keyword=tr_plural:1,2 \
    --keyword=N_ --add-comments=TRANSLATORS: --package-name=orglist \
    --msgid-bugs-address=none --sort-by-file -o "$1" $(find src -name '*.cc' ! -name '*_test.cc' | LC_ALL=C sort)
  sed -i 's/charset=CHARSET/charset=UTF-8/' "$1"
}

if [ "${1:-}" = --check ]; then
  fresh=$(mktemp)
  trap 'rm -f "$fresh"' EXIT
  make_template "$fresh"
  # The messages of the code and those of the template, each against the other.
  if ! msgcmp --use-untranslated po/orglist.pot "$fresh" ||
    ! msgcmp --use-untranslated "$fresh" po/orglist.pot; then
    echo "po/orglist.pot and the messages of the code differ; run tools/update_po.sh" >&2
    exit 1
  fi
  msgfmt --check --statistics -o /dev/null po/zh_TW.po
  # Every message of the template has its translation.
  untranslated=$(msgattrib --untranslated --no-obsolete po/zh_TW.po | grep -c '^msgid ' || true)
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete po/zh_TW.po | grep -c '^msgid ' || true)
  if [ "$untranslated" -gt 0 ] || [ "$fuzzy" -gt 0 ]; then
    echo "po/zh_TW.po: $untranslated untranslated, $fuzzy fuzzy (the header counts as one untranslated)" >&2
    [ "$untranslated" -le 1 ] && [ "$fuzzy" -eq 0 ] || exit 1
  fi
  exit 0
fi

make_template po/orglist.pot
msgmerge --quiet --update --backup=none --no-fuzzy-matching po/zh_TW.po po/orglist.pot

#!/usr/bin/env bash
# The packages suite: builds the Debian package and the Windows zip with
# tools/build_packages.sh, checks the .deb with lintian, installs it, runs what
# it installed (the program, its manual page, its bash completion), removes it
# and checks that nothing is left, builds both packages again and compares
# the bytes, then runs the zipped program under Wine and compares its output
# with the installed program's. Needs root (dpkg -i) and no orglist installed.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "test_packages.sh: FAILED: $*" >&2; exit 1; }
pass() { echo "test_packages.sh: ok: $*"; }

[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
if dpkg -L orglist >/dev/null 2>&1 || [ -e /usr/bin/orglist ]; then
  fail "orglist is already installed; remove it first (dpkg -r orglist)"
fi

version=$(sed -n 's/^project(orglist VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
epoch=$(git log -1 --format=%ct)
arch=$(dpkg --print-architecture)
deb=orglist_${version}-1_${arch}.deb
zip=orglist-${version}-windows-x64.zip
first=build-packages
again=build-packages-again

work=$(mktemp -d /tmp/orglist-packages-XXXXXX)
installed=false
wine_started=false
cleanup() {
  if $installed; then dpkg -r orglist >/dev/null 2>&1 || true; fi
  if $wine_started; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

ORGLIST_PACKAGE_DIR=$first tools/build_packages.sh
[ -f "$first/$deb" ] || fail "no $first/$deb"
[ -f "$first/$zip" ] || fail "no $first/$zip"
pass "both packages built, named for version $version"

# --- The Debian package as a file -------------------------------------------
lintian --fail-on error "$first/$deb" || fail "lintian reports errors on $deb"
pass "lintian: no errors"

dpkg-deb --field "$first/$deb" Depends | grep -q '^libc6 (>= ' ||
  fail "Depends is not computed from what the program links: $(dpkg-deb --field "$first/$deb" Depends)"
dpkg-deb --fsys-tarfile "$first/$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/deb-files"
{
  echo /usr/bin/orglist
  echo /usr/share/bash-completion/completions/orglist
  for readme in README.md README.*.md; do
    if [ -e "$readme" ]; then echo "/usr/share/doc/orglist/$readme.gz"; fi
  done
  echo /usr/share/doc/orglist/changelog.Debian.gz
  echo /usr/share/doc/orglist/copyright
  for page in $(cd man && find . -name '*.[1-9]' -printf '%P\n'); do
    language=$(dirname "$page")
    if [ "$language" = . ]; then language=; else language=$language/; fi
    echo "/usr/share/man/${language}man${page##*.}/$(basename "$page").gz"
  done
} | sort >"$work/expected-files"
diff -u "$work/expected-files" "$work/deb-files" || fail "the package holds other files than expected"
pass "the package holds the program, every manual page, the completion and the documents"

# Every entry has the time of the last commit, and the program names no build folder.
date=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
dpkg-deb --fsys-tarfile "$first/$deb" | tar -tv --full-time >"$work/deb-listing"
if grep -v " $date " "$work/deb-listing"; then fail "entries whose time is not the last commit's ($date)"; fi
dpkg-deb --fsys-tarfile "$first/$deb" | tar -xO ./usr/bin/orglist >"$work/orglist"
if strings -a "$work/orglist" | grep -F -e "$PWD" -e "$first"; then fail "the program names its build folder"; fi
pass "every time in the package is $date; no build folder in the program"

# --- Installed ---------------------------------------------------------------
while read -r path; do [ ! -e "$path" ] || fail "$path is there before the package is installed"; done <"$work/deb-files"
find /usr/bin /usr/share/man /usr/share/doc /usr/share/bash-completion 2>/dev/null | sort >"$work/before"
# Minimal images keep dpkg from installing /usr/share/man and /usr/share/doc
# (path-exclude in /etc/dpkg/dpkg.cfg.d); each file of this package is named
# to be included all the same, so that what it installs can be checked.
includes=()
while read -r path; do includes+=("--path-include=$path"); done <"$work/deb-files"
installed=true
dpkg "${includes[@]}" -i "$first/$deb" >/dev/null
while read -r path; do [ -f "$path" ] || fail "$path not installed"; done <"$work/deb-files"

[ "$(command -v orglist)" = /usr/bin/orglist ] || fail "orglist is not /usr/bin/orglist on PATH"
printf 'orglist %s\r\nLicence: MIT\r\n' "$version" >"$work/version-expected"
orglist --version >"$work/version" || fail "orglist --version failed"
cmp "$work/version-expected" "$work/version" || fail "orglist --version says: $(cat -A "$work/version")"
pass "orglist --version: orglist $version, Licence: MIT"

page=$(env -u MANPATH man -w orglist) || fail "man -w orglist finds no page"
[ "$page" = /usr/share/man/man1/orglist.1.gz ] || fail "man -w orglist: $page"
for dir in man/*/; do
  [ -d "$dir" ] || continue
  language=$(basename "$dir")
  page=$(env -u MANPATH LC_ALL=C man -L "$language" -w orglist) || fail "man -L $language -w orglist"
  [ "$page" = "/usr/share/man/$language/man1/orglist.1.gz" ] || fail "man -L $language -w orglist: $page"
done
pass "man -w orglist: $(env -u MANPATH man -w orglist)"

# The completion as bash loads it on demand, called as bash calls it.
complete_words() {
  (cd "$work" && bash -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader orglist
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    $(complete -p orglist | sed "s/.*-F \([^ ]*\) .*/\1/") orglist "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@")
}
mkdir "$work/files" && touch "$work/files/zirk1.txt"
[ "$(complete_words orglist --ch)" = --check ] || fail "orglist --ch completes to '$(complete_words orglist --ch)'"
[ "$(complete_words orglist --fi)" = --fix ] || fail "orglist --fi completes to '$(complete_words orglist --fi)'"
[ "$(complete_words orglist --encoding = u)" = utf-8 ] || fail "orglist --encoding=u does not complete to utf-8"
[ "$(complete_words orglist --format = j)" = json ] || fail "orglist --format=j does not complete to json"
[ "$(complete_words orglist --format c)" = csv ] || fail "orglist --format c does not complete to csv"
[ "$(complete_words orglist -- files/z)" = files/zirk1.txt ] || fail "orglist -- files/z does not complete the file name"
pass "bash completion: --ch to --check, --fi to --fix, --encoding=u to utf-8, --format=j to json, file names"

# What the installed program lists, for the Windows program to match.
printf '\n' | orglist examples/zirk1.txt >"$work/native-listing"
grep -q 'Press <enter> to continue' "$work/native-listing" || fail "the installed program listed nothing, or did not wait"

# --- Removed -----------------------------------------------------------------
dpkg -r orglist >/dev/null
installed=false
if dpkg -L orglist >/dev/null 2>&1; then fail "dpkg still lists files of orglist"; fi
while read -r path; do [ ! -e "$path" ] || fail "$path left behind"; done <"$work/deb-files"
find /usr/bin /usr/share/man /usr/share/doc /usr/share/bash-completion 2>/dev/null | sort >"$work/after"
diff -u "$work/before" "$work/after" || fail "removing the package left the file system changed"
pass "dpkg -r orglist leaves nothing behind"

# --- The same bytes again ----------------------------------------------------
ORGLIST_PACKAGE_DIR=$again tools/build_packages.sh
cmp "$first/$deb" "$again/$deb" || fail "$deb differs between two builds of one commit"
cmp "$first/$zip" "$again/$zip" || fail "$zip differs between two builds of one commit"
pass "both packages are the same bytes when built again"

# --- The Windows zip ---------------------------------------------------------
printf '%s\n' LICENSE.txt orglist.exe zirk1.txt 使用說明.txt | sort >"$work/zip-expected"
unzip -Z1 "$first/$zip" | sort >"$work/zip-names"
diff -u "$work/zip-expected" "$work/zip-names" || fail "the zip holds other files than expected"
# DOS times count in two seconds: an odd second is the next even one.
zip_time=$(date -u -d "@$(((epoch + 1) / 2 * 2))" '+%Y%m%d.%H%M%S')
unzip -Z -T "$first/$zip" | grep -E '^[-a-z]{10} ' >"$work/zip-listing"
if grep -v " $zip_time " "$work/zip-listing"; then fail "zip entries whose time is not the last commit's ($zip_time)"; fi
unzip -Z -v "$first/$zip" | grep 'length of extra field' >"$work/zip-extra"
if grep -v ': *0 bytes' "$work/zip-extra"; then fail "zip entries have extra fields"; fi

mkdir "$work/unzipped"
unzip -q "$first/$zip" -d "$work/unzipped"
cd "$work/unzipped"
for text in 使用說明.txt LICENSE.txt; do
  source=LICENSE
  if [ "$text" = 使用說明.txt ]; then
    source=packaging/windows/guide.txt
    # Notepad reads UTF-8 by its byte order mark, as the older ones need.
    [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text has no byte order mark"
    iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "$text is not UTF-8"
  fi
  [ "$(grep -c $'\r$' "$text")" = "$(wc -l <"$text")" ] || fail "$text has lines not ending in CR LF"
  tail -c +$([ "$text" = 使用說明.txt ] && echo 4 || echo 1) "$text" | tr -d '\r' | cmp - "$OLDPWD/$source" ||
    fail "$text is not $source"
done
# The guide comes first in Chinese, then in English, and speaks of no build.
head -c 200 使用說明.txt | grep -q '使用說明' || fail "the guide does not open in Chinese"
grep -q "user's guide" 使用說明.txt || fail "the guide has no English part"
if grep -i -E 'cmake|ctest|fuzz' 使用說明.txt; then fail "the guide speaks of building or testing"; fi
# Its name is marked as UTF-8 in the zip, so that Windows shows it as it is.
python3 - "$OLDPWD/$first/$zip" <<'FLAG' || fail "the guide's name is not marked as UTF-8 in the zip"
import sys, zipfile
names = {i.filename: i.flag_bits for i in zipfile.ZipFile(sys.argv[1]).infolist()}
sys.exit(0 if names.get("使用說明.txt", 0) & 0x800 else 1)
FLAG
cmp zirk1.txt "$OLDPWD/examples/zirk1.txt" || fail "zirk1.txt is not examples/zirk1.txt"
if strings -a orglist.exe | grep -F -e "$OLDPWD" -e "$first"; then fail "orglist.exe names its build folder"; fi
# The link time in the program's header (at 8 past the PE header) is 0.
pe_header=$(od -An -tu4 -j60 -N4 orglist.exe)
[ "$(od -An -tu4 -j$((pe_header + 8)) -N4 orglist.exe | tr -d ' ')" = 0 ] ||
  fail "orglist.exe's header holds a link time"
pass "the zip: the program, the user's guide (UTF-8 with a mark, CR LF, its name marked UTF-8), the licence, the example; times $zip_time, no extra fields"

export WINEPREFIX=$work/wine WINEDEBUG=-all
mkdir "$WINEPREFIX"
wine_started=true
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1
# Opened in its folder, as by a double click: it lists zirk1.txt and waits.
printf '\n' | wine orglist.exe >"$work/windows-listing"
cmp "$work/native-listing" "$work/windows-listing" || fail "orglist.exe run in its folder lists otherwise than orglist"
# A file dropped on it is its first argument.
(cd / && printf '\n' | wine "$work/unzipped/orglist.exe" "$(winepath -w "$work/unzipped/zirk1.txt")") >"$work/windows-dropped"
cmp "$work/native-listing" "$work/windows-dropped" || fail "orglist.exe given the file lists otherwise than orglist"
pass "orglist.exe from the zip lists its example as orglist does, and waits"

echo "test_packages.sh: all package checks passed"

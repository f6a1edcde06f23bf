#!/usr/bin/env bash
# Installs, from Debian's archive, the packages that the named test suites
# need and that are not installed yet (all suites when none is named).
set -euo pipefail

packages_for() {
  case $1 in
    linux) echo cmake make g++ clang libgtest-dev gettext groff-base bash-completion python3 chromium fonts-noto-cjk \
      libreoffice-calc-nogui ;;
    windows) echo cmake make g++ libgtest-dev gettext g++-mingw-w64-x86-64-posix wine wine64 locales ;;
    fuzz) echo cmake make clang libclang-rt-14-dev ;;
    memcheck) echo cmake make g++ libgtest-dev valgrind ;;
    packages) echo cmake make g++ git binutils dpkg-dev lintian man-db bash-completion zip unzip python3 \
      g++-mingw-w64-x86-64-posix wine wine64 ;;
    *) echo "install_packages.sh: unknown suite '$1'" >&2; exit 2 ;;
  esac
}

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(linux windows fuzz memcheck packages)
missing=()
for suite in "${suites[@]}"; do
  for p in $(packages_for "$suite"); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" &&
      [[ " ${missing[*]} " != *" $p "* ]]; then
      missing+=("$p")
    fi
  done
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "missing packages: ${missing[*]} (install them as root with apt-get)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"

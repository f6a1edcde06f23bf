#!/usr/bin/env bash
# Builds and runs every test suite:
#   linux      the program and its tests, plain and with AddressSanitizer and
#              UndefinedBehaviorSanitizer
#   windows    the Windows program, cross-built with mingw-w64, through the
#              end-to-end cases under Wine
# Pass suite names to run only those; with none, all of them run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

suite_linux() {
  build_and_test build
  build_and_test build-sanitize -DORGLIST_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

suite_windows() {
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
  cmake --build build-win -j "$jobs"
  cmake -S . -B build
  cmake --build build -j "$jobs" --target orglist_end_to_end_tests

  # A private Wine prefix, with one server kept up for all the runs.
  local prefix
  prefix=$(mktemp -d /tmp/orglist-wine-XXXXXX)
  export WINEPREFIX=$prefix WINEDEBUG=-all
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1

  ORGLIST_PROGRAM=build-win/orglist.exe ORGLIST_LAUNCHER=wine ORGLIST_TARGET=windows \
    ORGLIST_HELPER=build-win/windows_file_helper.exe \
    build/orglist_end_to_end_tests --gtest_brief=1 </dev/null
}

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(linux windows)
for suite in "${suites[@]}"; do
  case $suite in
    linux) suite_linux ;;
    windows) suite_windows ;;
    *) echo "run_tests.sh: unknown suite '$suite' (known: linux windows)" >&2; exit 2 ;;
  esac
done
echo "run_tests.sh: all suites passed: ${suites[*]}"

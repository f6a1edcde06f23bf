#!/usr/bin/env bash
# Builds and runs every test suite:
#   linux      the program and its tests, plain and with AddressSanitizer and
#              UndefinedBehaviorSanitizer; built with clang as well, its unit
#              and end-to-end tests
#   windows    the Windows program, cross-built with mingw-w64, through the
#              end-to-end cases under Wine
#   fuzz       the reader and listing under libFuzzer (clang): the seed corpus,
#              then a bounded run (ORGLIST_FUZZ_SECONDS, default 60)
#   memcheck   the end-to-end cases with the program under valgrind memcheck
#   packages   the Debian package and the Windows zip: built twice to the same
#              bytes, lintian, installed and removed, the zip's program under
#              Wine (tools/test_packages.sh; needs root)
# Pass suite names to run only those; with none, all of them run. Packages a
# suite needs are installed first where they are missing (tools/install_packages.sh).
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
  # A second compiler: every target builds, and the program it makes passes
  # the unit and end-to-end tests.
  CC=clang CXX=clang++ cmake -S . -B build-clang
  cmake --build build-clang -j "$jobs"
  build-clang/orglist_unit_tests --gtest_brief=1 </dev/null
  ORGLIST_PROGRAM=build-clang/orglist build-clang/orglist_end_to_end_tests --gtest_brief=1 </dev/null
}

suite_windows() {
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
  cmake --build build-win -j "$jobs"
  cmake -S . -B build
  cmake --build build -j "$jobs" --target orglist_end_to_end_tests orglist_terminal_tests

  # A private Wine prefix, with one server kept up for all the runs.
  local prefix
  prefix=$(mktemp -d /tmp/orglist-wine-XXXXXX)
  export WINEPREFIX=$prefix WINEDEBUG=-all
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1
  # Chinese locales of the prefix's own: Taiwan's for the language Windows
  # speaks to the user, China's for a code page (936) other than 950 and
  # 65001. The system's locales stay as they are.
  mkdir -p "$prefix/locales"
  localedef -i zh_TW -f UTF-8 "$prefix/locales/zh_TW.UTF-8" >/dev/null 2>&1 &&
    localedef -i zh_CN -f UTF-8 "$prefix/locales/zh_CN.UTF-8" >/dev/null 2>&1 &&
    export ORGLIST_LOCPATH=$prefix/locales

  ORGLIST_PROGRAM=build-win/orglist.exe ORGLIST_LAUNCHER=wine ORGLIST_TARGET=windows \
    ORGLIST_HELPER=build-win/windows_file_helper.exe \
    build/orglist_end_to_end_tests --gtest_brief=1 </dev/null
  # Wine gives the program a console on the terminal it runs in.
  ORGLIST_PROGRAM=build-win/orglist.exe ORGLIST_LAUNCHER=wine ORGLIST_TARGET=windows \
    build/orglist_terminal_tests --gtest_brief=1 </dev/null
}

suite_fuzz() {
  CXX=${ORGLIST_FUZZ_CXX:-clang++} cmake -S . -B build-fuzz -DORGLIST_FUZZ=ON \
    -DORGLIST_FUZZ_SECONDS="${ORGLIST_FUZZ_SECONDS:-60}"
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure
}

suite_memcheck() {
  # Dynamically linked, so that memcheck sees every allocation.
  cmake -S . -B build-memcheck -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORGLIST_STATIC=OFF
  cmake --build build-memcheck -j "$jobs" --target orglist orglist_end_to_end_tests
  ORGLIST_PROGRAM=build-memcheck/orglist \
    ORGLIST_LAUNCHER="valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all" \
    build-memcheck/orglist_end_to_end_tests --gtest_brief=1 </dev/null
}

suite_packages() {
  tools/test_packages.sh
}

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(linux windows fuzz memcheck packages)
tools/install_packages.sh "${suites[@]}"
for suite in "${suites[@]}"; do
  case $suite in
    linux) suite_linux ;;
    windows) suite_windows ;;
    fuzz) suite_fuzz ;;
    memcheck) suite_memcheck ;;
    packages) suite_packages ;;
    *) echo "run_tests.sh: unknown suite '$suite' (known: linux windows fuzz memcheck packages)" >&2; exit 2 ;;
  esac
done
echo "run_tests.sh: all suites passed: ${suites[*]}"

#!/usr/bin/env bash
# Builds and runs every test suite:
#   linux      the program and its tests, plain and with AddressSanitizer and
#              UndefinedBehaviorSanitizer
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

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(linux)
for suite in "${suites[@]}"; do
  case $suite in
    linux) suite_linux ;;
    *) echo "run_tests.sh: unknown suite '$suite' (known: linux)" >&2; exit 2 ;;
  esac
done
echo "run_tests.sh: all suites passed: ${suites[*]}"

#!/usr/bin/env bash
# Builds the packages from the last commit, reproducibly:
#   deb   the Debian package, orglist_VERSION-1_ARCH.deb (native build, cpack)
#   zip   the Windows zip, orglist-VERSION-windows-x64.zip (mingw-w64 build)
# With no argument it builds both. They are written to build-packages/, or to
# the folder ORGLIST_PACKAGE_DIR names, each beside its build folder (deb/,
# win/). SOURCE_DATE_EPOCH is the last commit's time: every time in the
# packages is that one, so the same commit gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${ORGLIST_PACKAGE_DIR:-build-packages}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
jobs=$(nproc 2>/dev/null || echo 2)

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) ||
  { echo "build_packages.sh: needs a git checkout, for the last commit's time" >&2; exit 1; }
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "build_packages.sh: note: the work tree has changes that are not committed;" \
    "they are built, with the time of the last commit" >&2
fi

mkdir -p "$out"
for kind in "${kinds[@]}"; do
  case $kind in
    deb)
      # Only what the package holds is built (not the benchmark).
      cmake -S . -B "$out/deb" -DORGLIST_PACKAGE=ON -DORGLIST_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
      cmake --build "$out/deb" -j "$jobs" --target orglist orglist_gzipped
      rm -f "$out"/deb/*.deb "$out"/orglist_*.deb
      (cd "$out/deb" && cpack)
      cp "$out"/deb/*.deb "$out/"
      ;;
    zip)
      cmake -S . -B "$out/win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DORGLIST_PACKAGE=ON \
        -DCMAKE_BUILD_TYPE=Release
      rm -f "$out"/win/*.zip "$out"/orglist-*-windows-x64.zip
      cmake --build "$out/win" -j "$jobs" --target windows_zip
      cp "$out"/win/*.zip "$out/"
      ;;
    *) echo "build_packages.sh: unknown package '$kind' (known: deb zip)" >&2; exit 2 ;;
  esac
done
ls -l "$out"/*.deb "$out"/*.zip 2>/dev/null || true

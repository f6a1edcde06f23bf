#!/usr/bin/env bash
# Makes the Windows zip from a built orglist.exe, reproducibly:
#   make_windows_zip.sh OUT.zip ORGLIST.EXE SOURCE_DIR
# The zip holds orglist.exe, the user's guide packaging/windows/guide.txt as
# 使用說明.txt (UTF-8 with a byte order mark and CR LF line ends, as Notepad
# reads it), LICENSE as LICENSE.txt (CR LF), and examples/zirk1.txt as
# zirk1.txt; the developers' READMEs stay out. Every entry has the time
# SOURCE_DATE_EPOCH (which must be set), fixed permissions and no extra
# fields, in a fixed order; a name that is not ASCII is marked as UTF-8, so
# that Windows shows it as it is. The CMake target windows_zip runs it.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 OUT.zip ORGLIST.EXE SOURCE_DIR" >&2; exit 2; }
out=$(realpath -m "$1")
exe=$2
src=$3
: "${SOURCE_DATE_EPOCH:?make_windows_zip.sh needs SOURCE_DATE_EPOCH}"
export TZ=UTC LC_ALL=C

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

cp "$exe" "$stage/orglist.exe"
guide="$stage/使用說明.txt"
printf '\xEF\xBB\xBF' >"$guide"
sed 's/\r*$/\r/' "$src/packaging/windows/guide.txt" >>"$guide"
crlf "$src/LICENSE" "$stage/LICENSE.txt"
cp "$src/examples/zirk1.txt" "$stage/zirk1.txt"

chmod 644 "$stage"/*
chmod 755 "$stage/orglist.exe"
touch -h -d "@$SOURCE_DATE_EPOCH" "$stage"/*
rm -f "$out"
(cd "$stage" && find . -maxdepth 1 -type f -printf '%P\n' | sort | zip -X -D -q -@ "$out")
# Bit 11 of the flags, in each entry's local header and in the central
# directory, says that its name is UTF-8.
python3 - "$out" <<'MARK'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
end = data.rfind(b"PK\x05\x06")
entries, directory = struct.unpack_from("<H4xI", data, end + 10)[0], struct.unpack_from("<I", data, end + 16)[0]
at = directory
for _ in range(entries):
    name_size, extra_size, comment_size = struct.unpack_from("<HHH", data, at + 28)
    name = bytes(data[at + 46:at + 46 + name_size])
    if any(b >= 0x80 for b in name):
        local = struct.unpack_from("<I", data, at + 42)[0]
        for flags in (at + 8, local + 6):
            struct.pack_into("<H", data, flags, struct.unpack_from("<H", data, flags)[0] | 0x800)
    at += 46 + name_size + extra_size + comment_size
open(path, "wb").write(bytes(data))
MARK

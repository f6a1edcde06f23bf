#!/bin/sh
# Completes orglist command lines as bash does, with the completion script of
# packaging/ loaded beside bash-completion's own functions, and checks what
# each completes to. Exits 77, which the test runner counts as skipped, where
# bash or bash-completion is missing.
#
# With the program as a second argument, the options and values it offers
# are checked against those its --help lists, so that neither can move
# without the other.
#
#   tests/bash_completion_test.sh packaging/bash-completion/orglist [PROGRAM]
set -eu
script=$(realpath "$1")
program=${2:-}
library=/usr/share/bash-completion/bash_completion
if ! command -v bash >/dev/null 2>&1 || [ ! -r "$library" ]; then
  echo "bash or bash-completion is missing"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" && touch "$work/files/zirk1.txt"

# The words of a command line, the last one being completed, as bash splits
# them (at '=' too); prints what they complete to, one a line.
complete_words() {
  (cd "$work" && bash -c '
    source "$1" && source "$2" && shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _orglist orglist "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$library" "$script" "$@")
}

failed=0
expect() {
  want=$1
  shift
  got=$(complete_words "$@" | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAILED: '$*' completes to '$got', not '$want'"
    failed=1
  fi
}

expect "--input-encoding=" orglist --in
expect "--check" orglist --ch
expect "big5 utf-8 utf-16 auto" orglist -i ""
expect "utf-8 utf-16" orglist -i utf
expect "auto" orglist --input-encoding a
expect "big5 utf-8 utf-16 auto" orglist --input-encoding = ""
expect "utf-16" orglist --input-encoding = utf-1
expect "--input-encoding=utf-16" orglist --input-encoding=utf-1
expect "utf-8" orglist --encoding = u
expect "big5 utf-8" orglist --encoding ""
expect "files/zirk1.txt" orglist -i big5 files/z
expect "files/zirk1.txt" orglist -- files/z
# After "--", -i is a file name, and what follows it one too.
expect "files/zirk1.txt" orglist -- -i files/z
if [ -n "$program" ]; then
  help=$(LANGUAGE= LC_ALL=C "$program" --help)
  # "--input-encoding=big5|utf-8|..." and "--format=svg|..." give their values
  # joined by '|'; --encoding has a line for each.
  values_in_help() {
    printf '%s\n' "$help" | grep -E -- "^  (-[a-zA-Z], )?$1=" | grep -o -- "$1=[a-z0-9|-]*" |
      sed "s/^$1=//" | tr '|' '\n' |
      awk '!seen[$0]++' | tr '\n' ' ' | sed 's/ $//'
  }
  expect "$(values_in_help --input-encoding)" orglist --input-encoding ""
  expect "$(values_in_help --encoding)" orglist --encoding ""
  expect "$(values_in_help --format)" orglist --format ""
  expect "$(values_in_help --from)" orglist --from ""
  # Every option the help lists, at the start of its line, is completed.
  offered=" $(complete_words orglist - | tr '\n' ' ') "
  for option in $(printf '%s\n' "$help" | grep -oE -- '^  (-[a-zA-Z], )?--[a-z-]+=?' |
    sed 's/^  //; s/, / /'); do
    case $offered in
      *" $option "*) ;;
      *)
        echo "FAILED: --help lists $option, which is not completed"
        failed=1
        ;;
    esac
  done
fi
[ "$failed" -eq 0 ] || exit 1
echo "bash completion: options, the values of -i, --input-encoding and --encoding, file names"

#!/usr/bin/env bash
# check-completion.sh COMPLETION PROGRAM: the bash completion COMPLETION,
# loaded as bash-completion loads it, offers
#   - after a dash, the options PROGRAM --help lists (not Qt's own);
#   - on and off after --autostart, also written --autostart=;
#   - for the pictures, picture files in either case and folders, no other
#     files; after --, also names that start with a dash;
#   - nothing after --help, --version, --toggle or --autostart on.
# Needs bash-completion.
set -euo pipefail
if [[ $# -ne 2 || ! -f $1 || ! -x $2 ]]; then
  echo "usage: check-completion.sh COMPLETION PROGRAM" >&2
  exit 2
fi
completion=$(realpath "$1") program=$(realpath "$2")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
library=/usr/share/bash-completion/bash_completion
[[ -r $library ]] || fail "no $library (Debian: bash-completion)"

folder=$(mktemp -d)
trap 'rm -rf -- "$folder"' EXIT
cd "$folder"
mkdir "sub dir"
touch a.jpg B.PNG c.webp notes.txt ./-dash.gif "sub dir/d.gif"

# bash-completion is written for interactive shells, not for set -eu.
set +eu
# shellcheck source=/dev/null
source "$library"
# shellcheck source=packaging/bash-completion.sh
source "$completion"

# offers LINE: what completing at the end of LINE offers, sorted, one a line.
# The words are split as readline splits them here: at blanks, and at "=",
# which is a word of its own.
offers() {
  local line=$1 word part
  local -a blank_split
  read -ra blank_split <<<"$line"
  COMP_WORDS=()
  for word in "${blank_split[@]}"; do
    while [[ $word == *=* ]]; do
      part=${word%%=*}
      [[ -n $part ]] && COMP_WORDS+=("$part")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _quillmere_veilpane quillmere-veilpane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

failures=0
# expect LINE OFFERED...: completing LINE offers exactly OFFERED.
expect() {
  local line=$1 got want
  shift
  got=$(offers "$line" | tr '\n' '|')
  want=$( (($# == 0)) || printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' '|')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' offers '${got//|/ }', not '${want//|/ }'" >&2
    failures=$((failures + 1))
  fi
}

mapfile -t listed < <("$program" --help | grep -oE '^  (-[a-z?], )*--[a-z]+' | grep -oE -- '--[a-z]+')
((${#listed[@]} > 0)) || fail "$program --help lists no options"
expect "quillmere-veilpane -" "${listed[@]}"
expect "quillmere-veilpane --a" --autostart
expect "quillmere-veilpane --autostart " on off
expect "quillmere-veilpane --autostart o" on off
expect "quillmere-veilpane --autostart=" on off
expect "quillmere-veilpane --autostart=of" off
expect "quillmere-veilpane --autostart on "
expect "quillmere-veilpane --autostart=on "
expect "quillmere-veilpane --toggle "
expect "quillmere-veilpane --help "
expect "quillmere-veilpane -v "
expect "quillmere-veilpane " a.jpg B.PNG c.webp -dash.gif "sub dir"
expect "quillmere-veilpane a.jpg " a.jpg B.PNG c.webp -dash.gif "sub dir"
expect "quillmere-veilpane no"
expect "quillmere-veilpane sub" "sub dir"
expect "quillmere-veilpane -- -" -dash.gif
((failures == 0)) || exit 1
echo "PASS: the completion offers ${listed[*]}, on and off, and picture files"

#!/usr/bin/env bash
# check-options.sh SOURCE_DIR: configures the source tree (no build) with a web
# page and a mail address of its own, and checks that the package's files and
# fields name those and nothing else: the metainfo (homepage, screenshot,
# contact), the copyright file, the changelog, the manual page, and CPack's
# Homepage and Maintainer.
set -euo pipefail
if [[ $# -ne 1 || ! -f $1/CMakeLists.txt ]]; then
  echo "usage: check-options.sh SOURCE_DIR" >&2
  exit 2
fi
source_dir=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
build=$(mktemp -d)
trap 'rm -rf -- "$build"' EXIT
# No slash at the end: the screenshot's address adds its own.
web=https://veilpane.test/home
mail=someone@veilpane.test
cmake -S "$source_dir" -B "$build" -DBUILD_TESTING=OFF -DQV_WEB_URL="$web" -DQV_MAIL_ADDRESS="$mail" \
  >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  fail "cmake could not configure $source_dir"
}

# names FILE TEXT...: FILE holds each TEXT.
names() {
  local file=$build/$1 text
  shift
  [[ -f $file ]] || fail "configuring made no $1"
  for text in "$@"; do
    grep -qF -- "$text" "$file" || fail "$(basename "$file") does not name $text"
  done
}
names packaging/org.quillmere.Veilpane.metainfo.xml "<url type=\"homepage\">$web</url>" \
  "<image>$web/screenshots/posters.png</image>" "<update_contact>$mail</update_contact>"
names packaging/configured/copyright "Source: $web" "<$mail>"
names packaging/configured/changelog "<$mail>"
names packaging/configured/quillmere-veilpane.1 ".UR $web" ".MT $mail"
names CPackConfig.cmake "set(CPACK_PACKAGE_HOMEPAGE_URL \"$web\")" "<$mail>\")"
# No other address is left in them.
if grep -n 'example\.org' "$build"/packaging/*.xml "$build"/packaging/configured/* "$build/CPackConfig.cmake"; then
  fail "a packaged file names example.org, not the build's options"
fi
echo "PASS: the package names $web and $mail"

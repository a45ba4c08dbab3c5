#!/usr/bin/env bash
# check-deb.sh BUILD_DIR OUT_DIR VERSION: makes the Debian package of a built
# tree with CPack, in OUT_DIR (emptied first), and checks it:
#   - its file name follows Debian's convention, NAME_VERSION_ARCH.deb;
#   - it holds the program and everything a desktop and Debian look for;
#   - the program is built with Debian's hardening flags (a position-
#     independent executable, full RELRO, the stack protector, fortified
#     functions) and carries no .comment section;
#   - its dependencies came from dpkg-shlibdeps and add the Japanese fonts;
#   - Homepage, Maintainer, the metainfo, the copyright file, the changelog
#     and the manual page name the build's QV_WEB_URL and QV_MAIL_ADDRESS;
#   - the changelog and the manual page written by hand name VERSION;
#   - lintian finds no error (its warnings are printed and let be), and none
#     of the hardening or .comment tags.
# Needs cpack (cmake), dpkg-dev, binutils, file and lintian.
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: check-deb.sh BUILD_DIR OUT_DIR VERSION" >&2
  exit 2
fi
build=$1 out=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf -- "$out"
mkdir -p -- "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
deb=$out/quillmere-veilpane_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb") in $out: $(cd "$out" && echo ./*.deb)"
echo "made $deb"
dpkg-deb --info "$deb" control

# --- contents --------------------------------------------------------------------
mapfile -t files < <(dpkg-deb --contents "$deb" | awk '{ print $6 }')
id=org.quillmere.Veilpane
doc=./usr/share/doc/quillmere-veilpane
expected=(
  ./usr/bin/quillmere-veilpane
  "./usr/share/applications/$id.desktop"
  "./usr/share/metainfo/$id.metainfo.xml"
  "./usr/share/icons/hicolor/scalable/apps/$id.svg"
  ./usr/share/man/man1/quillmere-veilpane.1.gz
  ./usr/share/bash-completion/completions/quillmere-veilpane
  "$doc/copyright" "$doc/changelog.gz" "$doc/LICENSE"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
missing=()
for f in "${expected[@]}"; do
  [[ " ${files[*]} " == *" $f "* ]] || missing+=("$f")
done
((${#missing[@]} == 0)) || fail "missing from the package: ${missing[*]}"

tree=$out/tree
dpkg-deb --extract "$deb" "$tree"
file -b "$tree/usr/bin/quillmere-veilpane" | grep -q ', stripped' ||
  fail "the program is not stripped: $(file -b "$tree/usr/bin/quillmere-veilpane")"
gzip -t "$tree/usr/share/man/man1/quillmere-veilpane.1.gz" || fail "the manual page is not gzip data"

# --- hardening -------------------------------------------------------------------
# QV_HARDENED=0: a debug or sanitizer build, made without the hardening flags.
program=$tree/usr/bin/quillmere-veilpane
elf() { LC_ALL=C readelf -W "$@" "$program"; }
if [[ ${QV_HARDENED:-1} != 0 ]]; then
  elf --file-header | grep -q 'Type: *DYN (Position-Independent Executable' ||
    fail "the program is not a position-independent executable: $(elf --file-header | grep Type:)"
  elf --program-headers | grep -q '^ *GNU_RELRO ' || fail "the program has no RELRO segment"
  elf --dynamic | grep -qE '\(FLAGS_1\) +Flags:.* NOW' || fail "the program is not linked with -z now (no full RELRO)"
  dynamic_symbols=$(elf --dyn-syms)
  [[ $dynamic_symbols == *" __stack_chk_fail"* ]] || fail "the program is built without the stack protector"
  [[ $dynamic_symbols =~ \ __[a-z]+_chk(@|[[:space:]]) ]] || fail "the program calls no fortified function (no _FORTIFY_SOURCE)"
else
  echo "a build without the hardening flags: not checked for them"
fi
if elf --section-headers | grep -q ' \.comment '; then
  fail "the program carries a .comment section"
fi

# --- the build's web page and mail address ---------------------------------------
option() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
web=$(option QV_WEB_URL) mail=$(option QV_MAIL_ADDRESS)
[[ -n $web && -n $mail ]] || fail "$build/CMakeCache.txt names no QV_WEB_URL or QV_MAIL_ADDRESS"
[[ $(dpkg-deb --field "$deb" Homepage) == "$web" ]] || fail "Homepage is not $web"
[[ $(dpkg-deb --field "$deb" Maintainer) == *"<$mail>" ]] || fail "Maintainer is not at $mail"
# has FILE LINE: FILE (gzip data when named .gz) holds LINE whole, leading blanks aside.
has() {
  local read=(cat)
  [[ $1 == *.gz ]] && read=(zcat)
  "${read[@]}" -- "$1" | LINE=$2 awk '{ sub(/^[ \t]+/, "") } $0 == ENVIRON["LINE"] { found = 1 } END { exit !found }' ||
    fail "${1#"$tree"/} lacks the line: $2"
}
metainfo=$tree/usr/share/metainfo/$id.metainfo.xml
has "$metainfo" "<url type=\"homepage\">$web</url>"
has "$metainfo" "<update_contact>$mail</update_contact>"
has "$metainfo" "<image>${web%/}/screenshots/posters.png</image>"
has "$metainfo" '<translation type="qt">veilpane</translation>'
has "$tree${doc#.}/copyright" "Source: $web"
has "$tree${doc#.}/copyright" "Upstream-Contact: Quillmere Veilpane developers <$mail>"
maintainer=$(zcat -- "$tree${doc#.}/changelog.gz" | dpkg-parsechangelog -l - -S Maintainer)
[[ $maintainer == *"<$mail>" ]] || fail "the changelog's last entry is by $maintainer, not at $mail"
has "$tree/usr/share/man/man1/quillmere-veilpane.1.gz" ".UR $web"
has "$tree/usr/share/man/man1/quillmere-veilpane.1.gz" ".MT $mail"

# --- relations -------------------------------------------------------------------
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *"fonts-ipafont-gothic | fonts-noto-cjk"* ]] || fail "Depends lacks the fonts: $depends"
# dpkg-shlibdeps names the Qt libraries' packages, with versions.
[[ $depends =~ libqt6widgets6(t64)?\ \(\>=\  ]] || fail "Depends has no versioned Qt Widgets from dpkg-shlibdeps: $depends"
[[ $(dpkg-deb --field "$deb" Section) == graphics ]] || fail "section is not graphics"

# --- the version where it is written by hand ------------------------------------
last=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
[[ $last == "$version" ]] || fail "packaging/changelog's last entry is $last, not $version"
grep -q "^\.TH .* \"Quillmere Veilpane $version\" " "$here/quillmere-veilpane.1" ||
  fail "the manual page's .TH line does not name Quillmere Veilpane $version"

# --- lintian ---------------------------------------------------------------------
# Exit status 1 on an error tag; every tag is printed, the informational ones too.
echo "lintian $(lintian --print-version):"
if ! lintian --fail-on error --display-info --tag-display-limit 0 "$deb" | tee "$out/lintian.log"; then
  fail "lintian reports errors (see above)"
fi
tags='binary-has-unneeded-section'
[[ ${QV_HARDENED:-1} == 0 ]] || tags+='|hardening-[a-z-]+'
if grep -E " ($tags) " "$out/lintian.log"; then
  fail "lintian finds the program built without hardening or with an unneeded section (see above)"
fi
echo "lintian: no errors ($(grep -c '^W: ' "$out/lintian.log" || true) warnings)"

#!/usr/bin/env bash
# Installs the Debian packages the program needs. Idempotent: only missing
# packages are installed, as root (through sudo when run as a user).
#   scripts/install-deps.sh            build, run and test packages
#   scripts/install-deps.sh --run      only what building and running need
#   scripts/install-deps.sh --bench    also the benchmark references
#   scripts/install-deps.sh --fuzz     the same (tests/fuzz/run.sh's clang is a test package)
#   scripts/install-deps.sh --missing  only print the missing build and run packages
set -euo pipefail

build_and_run=(
  # build
  cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxcb1-dev libxcb-sync-dev
  # build: input shapes for click-through, and XInput 2's raw key events for Ctrl
  libxcb-shape0-dev libxcb-xinput-dev
  # build: JPEG pictures decoded by libjpeg-turbo
  libjpeg62-turbo-dev
  # build: the icons rendered from their SVG
  librsvg2-bin
  # build: lupdate and lrelease, and CMake's Qt6LinguistTools for them
  qt6-l10n-tools qt6-tools-dev
  # build: Debian's hardening flags (dpkg-buildflags) and the Debian package
  # (CPack's dpkg-shlibdeps)
  dpkg-dev file
  # run: extra picture formats, a Japanese font for the menus, and Qt's own
  # texts (the file dialog's, the message boxes' buttons) in Japanese
  qt6-image-formats-plugins fonts-ipafont-gothic qt6-translations-l10n
  # run: GTK desktops' own open dialog
  qt6-gtk-platformtheme
)
testing=(
  # the format and script checks; one clang-format for every release, so that
  # the check means the same on each (Debian 12 and 13 both have 19)
  clang-format-19 shellcheck
  # the Debian package's checks
  desktop-file-utils appstream lintian
  # end-to-end tests on a private X server, under openbox and picom and under KDE Plasma's KWin
  xvfb openbox picom xcompmgr xdotool x11-utils x11-apps x11-xserver-utils wmctrl imagemagick
  hsetroot util-linux mount libglib2.0-bin
  kwin-x11 dbus-daemon
  # the clipboard filled and read for the paste and copy tests
  xclip
  # the pixmaps the server holds for the program (the server-shown pictures)
  xrestop
  # a panel with a tray for the tray icon, and a launcher that reads autostart entries
  trayer dex
  # bash-completion, which loads the package's completion in its test
  bash-completion
  # the second build, with clang and its sanitizer runtimes (Debian 12 and 13 both
  # have 19); llvm-19 brings the symbolizer they name functions with, which the
  # leak suppressions match
  clang-19 libclang-rt-19-dev llvm-19
)
case "${1:-}" in
  --run | --missing) packages=("${build_and_run[@]}") ;;
  --bench)
    packages=("${build_and_run[@]}" "${testing[@]}" libturbojpeg0-dev libxcb-damage0-dev libxcb-shm0-dev
      libxcb-xtest0-dev libxcb-xfixes0-dev feh nsxiv xrestop strace python3 python3-matplotlib flameshot)
    ;;
  "" | --fuzz) packages=("${build_and_run[@]}" "${testing[@]}") ;;
  *)
    echo "install-deps.sh: unknown option $1 (--run, --bench, --fuzz or --missing)" >&2
    exit 2
    ;;
esac

# One dpkg-query for them all: a package it does not know is missing too.
missing=()
declare -A installed=()
while IFS=' ' read -r name status; do
  [[ $status == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
if [[ "${1:-}" == "--missing" ]]; then
  ((${#missing[@]} == 0)) || echo "${missing[*]}"
  exit 0
fi
if ((${#missing[@]} == 0)); then
  exit 0
fi
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then
    echo "Installing the missing packages with sudo: ${missing[*]}"
    exec sudo "$0" "$@"
  fi
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root, or as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program
# needs. Idempotent: only missing packages are installed (run as root).
#   scripts/install-deps.sh            build, run and test packages
#   scripts/install-deps.sh --bench    also the benchmark references
#   scripts/install-deps.sh --fuzz     also clang with libFuzzer, for tests/fuzz/run.sh
#   scripts/install-deps.sh --missing  only print the missing build and run packages
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config clang-format shellcheck qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxcb1-dev libxcb-shape0-dev
  # build: JPEG pictures decoded by libjpeg-turbo
  libjpeg62-turbo-dev
  # build: the icons rendered from their SVG; the Debian package (CPack, dpkg-shlibdeps) and its checks
  librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian
  # build: lupdate and lrelease, and CMake's Qt6LinguistTools for them
  qt6-l10n-tools qt6-tools-dev
  # run: extra picture formats, a Japanese font for the menus, and Qt's own
  # texts (the file dialog's, the message boxes' buttons) in Japanese
  qt6-image-formats-plugins fonts-ipafont-gothic qt6-translations-l10n
  # GTK desktops' own open dialog, which the end-to-end tests open too
  qt6-gtk-platformtheme
  # end-to-end tests on a private X server
  xvfb openbox picom xcompmgr xdotool x11-utils x11-apps x11-xserver-utils wmctrl imagemagick hsetroot util-linux mount
  libglib2.0-bin desktop-file-utils
  # the pixmaps the server holds for the program (the server-shown pictures)
  xrestop
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libturbojpeg0-dev libxcb-damage0-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-xfixes0-dev feh nsxiv xrestop strace python3 python3-matplotlib)
fi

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
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# check-installed.sh BUILD_DIR: installs the Debian package as a user would and
# starts what it installed. It changes the machine, so it runs only as root
# with CI=true: in CI, or in the throwaway root of scripts/ci-fresh-root.sh.
#
#   1. makes the .deb of BUILD_DIR (configured and built) with CPack;
#   2. apt-get install -y ./quillmere-veilpane_VERSION_ARCH.deb, which also
#      brings in its dependencies and recommendations;
#   3. check-launch.sh /usr: the installed desktop entry's Exec starts
#      /usr/bin/quillmere-veilpane under Xvfb and openbox, its poster has the
#      entry's StartupWMClass, SIGTERM ends it with status 0;
#   4. removes the package and every package step 2 added, and checks that the
#      program is gone (a package that was installed before is left installed),
#      and that dex skips the autostart entry the installed program wrote.
# The X server's tools (xvfb, openbox, xdotool, x11-utils, imagemagick,
# hsetroot) come from scripts/install-deps.sh.
set -euo pipefail
if [[ $# -ne 1 || ! -f $1/CPackConfig.cmake ]]; then
  echo "usage: check-installed.sh BUILD_DIR (a configured and built tree)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [[ $(id -u) -ne 0 || ${CI:-} != true ]]; then
  echo "check-installed.sh: installs a package into this machine; runs only as root with CI=true" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
say() { echo "check-installed: $*"; }

out=$(mktemp -d /tmp/check-installed.XXXXXX)
added=()
installed() { dpkg-query -W -f='${Status}' quillmere-veilpane 2>/dev/null | grep -q "install ok installed"; }
had_package=0
if installed; then
  had_package=1
fi
cleanup() {
  local status=$?
  if ((had_package == 0)) && installed; then
    say "removing quillmere-veilpane and what it brought: ${added[*]:-nothing else}"
    apt-get purge -y -qq quillmere-veilpane "${added[@]}" >"$out/purge.log" 2>&1 || {
      cat "$out/purge.log" >&2
      status=1
    }
  fi
  rm -rf -- "$out"
  exit "$status"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
debs=("$out"/quillmere-veilpane_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || { say "cpack made no single .deb in $out"; exit 1; }
deb=${debs[0]}

# Without package lists apt could not bring in the recommendations.
if ! compgen -G '/var/lib/apt/lists/*_Packages' >/dev/null; then
  apt-get update -qq
fi
before=$(dpkg-query -W -f='${Package}\n' | sort)
say "apt-get install -y ./$(basename "$deb")"
(cd "$out" && apt-get install -y -q "./$(basename "$deb")")
mapfile -t added < <(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | grep -vx quillmere-veilpane || true)
installed || { say "the package is not installed"; exit 1; }
[[ $(dpkg-query -S /usr/bin/quillmere-veilpane) == "quillmere-veilpane: /usr/bin/quillmere-veilpane" ]] ||
  { say "/usr/bin/quillmere-veilpane is not the package's"; exit 1; }

# The launch, as a desktop does it, on a private X server (with the build's
# xprobe when there is one; else the X session compiles its own).
if [[ -x $build/tests/e2e/tools/xprobe ]]; then
  export XPROBE=$build/tests/e2e/tools/xprobe
fi
bash "$here/check-launch.sh" /usr

# An autostart entry of the installed program, in a configuration folder of
# this check's own; dex reads it as a session's launcher does at login.
config=$out/config
XDG_CONFIG_HOME=$config /usr/bin/quillmere-veilpane --autostart on >/dev/null
autostart() { XDG_CONFIG_HOME=$config XDG_CONFIG_DIRS=$out/no-system-config dex --autostart --dry-run 2>&1; }
[[ $(autostart) == "Executing command: /usr/bin/quillmere-veilpane" ]] ||
  { say "dex does not start the installed program at login: $(autostart)"; exit 1; }

if ((had_package == 0)); then
  apt-get purge -y -qq quillmere-veilpane "${added[@]}" >"$out/purge.log" 2>&1 || {
    cat "$out/purge.log" >&2
    exit 1
  }
  [[ ! -e /usr/bin/quillmere-veilpane && ! -e /usr/share/applications/org.quillmere.Veilpane.desktop ]] ||
    { say "files are left after apt-get purge"; exit 1; }
  # The entry stays, the user's; its TryExec has dex skip it.
  [[ -z $(autostart) ]] || { say "dex does not skip the entry of the removed program: $(autostart)"; exit 1; }
  say "removed quillmere-veilpane and ${#added[@]} packages it brought in"
fi
say "PASS"

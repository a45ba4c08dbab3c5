#!/usr/bin/env bash
# Runs CI (.ci/run) in a fresh Debian root, as on a new machine: nothing
# installed but what mmdebstrap's apt variant brings and what the project's own
# scripts install, and an empty environment with no locale.
#
#   scripts/ci-fresh-root.sh [RELEASE]  (as root; takes 15 to 30 minutes)
#
# RELEASE is bookworm (Debian 12, the default) or trixie (Debian 13).
#
# Only committed work is tested: the root gets a `git clone` of this checkout's
# branch main (CI_BRANCH), so uncommitted changes and untracked files are left
# out. ../shared beside the checkout, when there is one, is copied read-only
# next to the clone. In the root, /work/main is the clone and CI runs there as
#   env -i HOME=/root PATH=... CI=true bash .ci/run
# with /proc, /sys, /dev, /dev/pts and /dev/shm bind-mounted; everything is
# unmounted at exit, also on failure or interruption. Exits with .ci/run's status
# (or the failed set-up step's). Everything printed is also kept in a log.
#
# Settings, through the environment:
#   CI_ROOT=DIR       where the root is made (default: a new folder in /var/tmp);
#                     a root kept from an earlier run there is used again
#   CI_KEEP_ROOT=1    keep the root afterwards (a root used again is always kept)
#   CI_APT_CACHE=DIR  .deb files kept between runs, one folder per release
#                     (DIR/RELEASE) mounted as the root's apt cache, so that one
#                     release's packages never reach the other's root
#                     (default /var/cache/quillmere-veilpane-ci/apt; empty: none)
#   CI_LOG=FILE       the log (default /var/tmp/ci-fresh-root-DATE.log)
#   CI_BRANCH=NAME    the branch to clone (default main)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-bookworm}
case $release in
  bookworm | trixie) ;;
  *)
    echo "ci-fresh-root: unknown release '$release' (bookworm or trixie)" >&2
    exit 2
    ;;
esac
branch=${CI_BRANCH:-main}
cache=${CI_APT_CACHE-/var/cache/quillmere-veilpane-ci/apt}
cache=${cache:+$cache/$release}
log=${CI_LOG:-/var/tmp/ci-fresh-root-$(date +%Y%m%d-%H%M%S).log}
keep=${CI_KEEP_ROOT:-0}
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mirrors=(
  "deb http://deb.debian.org/debian $release main"
  "deb http://deb.debian.org/debian $release-updates main"
  "deb http://deb.debian.org/debian-security $release-security main"
)

root=
made_root=0
mounted=()   # mount points, in the order they were mounted

# shellcheck disable=SC2317  # called from the EXIT trap
in_root() { # PID: true if the process's root folder is the CI root
  [[ $(readlink "/proc/$1/root" 2>/dev/null) == "$root" ]]
}

# shellcheck disable=SC2317  # the EXIT trap
cleanup() {
  local status=$? pid i m
  trap '' INT TERM HUP
  if [[ -n $root ]]; then
    # Processes that .ci/run left running in the root keep its mounts busy.
    local -a left=()
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      if in_root "$pid"; then left+=("$pid"); fi
    done
    if ((${#left[@]} > 0)); then
      echo "ci-fresh-root: stopping what was left running in the root: ${left[*]}"
      kill -TERM "${left[@]}" 2>/dev/null || true
      sleep 2
      for pid in "${left[@]}"; do
        if in_root "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
      done
    fi
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    m=${mounted[i]}
    umount "$m" 2>/dev/null || umount -l "$m" || echo "ci-fresh-root: could not unmount $m" >&2
  done
  mounted=()
  if [[ -n $root && $made_root == 1 && $keep != 1 ]]; then
    if grep -q " $root/" /proc/self/mounts; then
      echo "ci-fresh-root: something is still mounted in $root; not removing it" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  elif [[ -n $root ]]; then
    echo "ci-fresh-root: the root stays in $root"
  fi
  echo "ci-fresh-root: exit status $status after $((SECONDS / 60)) min $((SECONDS % 60)) s; log $log"
  exec >&- 2>&-
  wait "$tee_pid" 2>/dev/null || true
  exit "$status"
}
bind() { # SOURCE TARGET [OPTIONS]: bind-mounts SOURCE on TARGET inside the root
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounted+=("$2")
  # Private: the mounts made below it must not appear in the host's folder too.
  mount --make-private "$2"
  if [[ -n ${3:-} ]]; then
    mount -o "remount,bind,$3" "$2"
  fi
}

# The whole run is one function, read in full before it starts (and it ends with
# exit): editing this file meanwhile, in a checkout in use, cannot change a run.
main() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "ci-fresh-root: run as root (it makes a root with mmdebstrap and enters it with chroot)" >&2
    exit 1
  fi
  if ! git -C "$top" rev-parse --verify --quiet "refs/heads/$branch" >/dev/null; then
    echo "ci-fresh-root: $top has no branch $branch" >&2
    exit 1
  fi

  # Everything printed goes to the log too; tee ignores the signals that stop
  # this script, so what the clean-up prints still reaches it.
  mkdir -p "$(dirname "$log")"
  exec > >(trap '' INT TERM HUP; tee -a "$log") 2>&1
  tee_pid=$!
  echo "ci-fresh-root: log $log"

  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  # --- the root --------------------------------------------------------------------
  if ! command -v mmdebstrap >/dev/null 2>&1; then
    echo "== installing mmdebstrap"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends mmdebstrap
  fi

  if [[ -n ${CI_ROOT:-} ]]; then
    root=$(realpath -m "$CI_ROOT")
  else
    root=$(mktemp -d /var/tmp/ci-fresh-root.XXXXXX)
    chmod 755 "$root" # the root's /, which users such as apt's _apt must enter
  fi
  [[ $root != / ]] || { echo "ci-fresh-root: CI_ROOT must not be /" >&2; exit 1; }

  if [[ -f $root/etc/debian_version && -x $root/usr/bin/apt-get ]]; then
    local kept
    kept=$(sed -n 's/^VERSION_CODENAME=//p' "$root/etc/os-release" 2>/dev/null || true)
    if [[ $kept != "$release" ]]; then
      echo "ci-fresh-root: the root kept in $root is ${kept:-of no known release}, not $release" >&2
      root=
      exit 1
    fi
    echo "== using the $release root kept in $root"
  else
    if [[ -e $root && -n $(ls -A "$root") ]]; then
      echo "ci-fresh-root: $root is neither empty nor a kept root" >&2
      root=
      exit 1
    fi
    made_root=1
    echo "== mmdebstrap --variant=apt $release $root"
    hooks=()
    if [[ -n $cache ]]; then
      mkdir -p "$cache"
      # The .deb files come from the cache and go back into it; apt's own
      # clean-up after the essential packages is skipped so that they do too.
      export CI_APT_CACHE_DIR=$cache
      # shellcheck disable=SC2016  # $1 and the cache are expanded by the hooks' shell
      hooks=(--skip=essential/unlink
        --setup-hook='mkdir -p "$1/var/cache/apt/archives" && find "$CI_APT_CACHE_DIR" -maxdepth 1 -name "*.deb" -exec cp -t "$1/var/cache/apt/archives" {} +'
        --customize-hook='find "$1/var/cache/apt/archives" -maxdepth 1 -name "*.deb" -exec cp -n -t "$CI_APT_CACHE_DIR" {} +')
    fi
    start=$SECONDS
    mmdebstrap --variant=apt "${hooks[@]}" "$release" "$root" "${mirrors[@]}"
    echo "== root made in $((SECONDS - start)) s"
  fi
  [[ -s $root/etc/resolv.conf ]] || cp -L /etc/resolv.conf "$root/etc/resolv.conf"

  # --- the sources -----------------------------------------------------------------
  rm -rf --one-file-system "$root/work"
  mkdir -p "$root/work"
  git clone --quiet --no-hardlinks --branch "$branch" "$top" "$root/work/main"
  echo "== cloned $branch at $(git -C "$root/work/main" log -1 --format='%h %s')"
  if [[ -d $top/../shared ]]; then
    cp -a "$top/../shared" "$root/work/shared"
    chmod -R a-w "$root/work/shared"
    echo "== copied $(cd "$top/../shared" && pwd) to the root's /work/shared (read-only)"
  fi

  # --- mounts and the run ------------------------------------------------------------
  bind /proc "$root/proc"
  bind /sys "$root/sys" ro
  bind /dev "$root/dev"
  bind /dev/pts "$root/dev/pts"
  bind /dev/shm "$root/dev/shm"
  if [[ -n $cache ]]; then
    bind "$cache" "$root/var/cache/apt/archives"
  fi

  echo "== bash .ci/run in the root (env -i, no locale)"
  start=$SECONDS
  status=0
  # In the background, so that a signal stops the run at once (wait is
  # interrupted; bash would put the trap off until a foreground command ended).
  chroot "$root" /usr/bin/env -i HOME=/root PATH="$path" CI=true \
    /bin/bash -c 'cd /work/main && exec bash .ci/run' </dev/null &
  wait "$!" || status=$?
  echo "== .ci/run exited with $status after $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
  exit "$status"
}

main "$@"

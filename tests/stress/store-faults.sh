#!/usr/bin/env bash
# The store under faults a user's machine has: a full disk, stray files
# beside it, bytes the program did not write, a lock held by someone else,
# read-only files and folders. Each case starts the real program (offscreen)
# with a prepared store, ends it with SIGTERM as a session would, and checks
# that nothing of the user's was lost and that the failure was reported.
#   store-faults.sh PROGRAM FULLDISK_TEST
# FULLDISK_TEST is a Qt test binary driving the program's mid-run writes in
# process; it is run over a full file system too. Runs itself again in a
# private mount namespace (unshare) so that it can mount small file systems
# without being root.
set -euo pipefail
# shellcheck source=tests/stress/common.sh
source "$(dirname "$0")/common.sh"
program=$(readlink -f -- "$1")
fulldisk_test=$(readlink -f -- "$2")

if [[ "${STORE_FAULTS_INSIDE:-}" != 1 ]]; then
  # Root only needs a mount namespace of its own (and in a chroot may not be
  # able to create a user namespace); anyone else maps themselves to root in a
  # new one.
  as_root=(--map-root-user)
  if [[ $(id -u) -eq 0 ]]; then as_root=(); fi
  # Every mount private to the new namespace; in a chroot, where / may not
  # be a mount point whose propagation can change, the work folder becomes a
  # private mount below instead, so nothing mounted there reaches outside.
  propagation=private
  if ! unshare "${as_root[@]}" --mount --propagation private true 2>/dev/null; then
    propagation=unchanged
    # A user inside a chroot, or on a kernel that refuses user namespaces,
    # cannot have a mount namespace at all: the faults cannot be set up.
    if ! why=$(unshare "${as_root[@]}" --mount --propagation unchanged true 2>&1); then
      echo "SKIP: no mount namespace can be made here, so no small file system can be mounted ($why)"
      exit 77
    fi
  fi
  exec env STORE_FAULTS_INSIDE=1 unshare "${as_root[@]}" --mount --propagation "$propagation" \
    bash "$0" "$program" "$fulldisk_test"
fi

work=$(mktemp -d)
mount --bind "$work" "$work"
mount --make-private "$work"
trap 'stop_children; umount -q "$work"/* 2>/dev/null || true; umount -q "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
name="Quillmere Veilpane.ini"
failures=0

fail() {
  echo "FAIL: $case_name: $*"
  failures=$((failures + 1))
}

# A new configuration folder, optionally on a tmpfs of SIZE bytes.
new_config() {
  config="$work/config-$1"
  mkdir -p "$config"
  if [[ -n "${2:-}" ]]; then
    mount -t tmpfs -o "size=$2" tmpfs "$config"
  fi
  store="$config/$name"
}

# Fills the file system under the configuration folder, leaving FREE bytes.
fill_to() {
  local free=$1 avail
  avail=$(($(stat -f -c '%a * %S' "$config")))
  if ((avail > free)); then
    head -c $((avail - free)) /dev/zero >"$config/filler" 2>/dev/null || true
  fi
}

# A store of N posters, with a recent list.
write_store() {
  local n=$1 i
  {
    echo "[Recent]"
    echo "1=/tmp/one.jpg"
    echo "[Setting]"
    for ((i = 0; i < n; i++)); do
      echo "BlendFunction$i=$((100 + i % 100))"
      echo "LastPicture$i="
      echo "Left$i=$((i * 45 + 150))"
      echo "Top$i=$((i * 30 + 150))"
      echo "ZPosition$i=$((i % 3))"
    done
    echo "PosterCount=$n"
  } >"$store"
}

# Starts the program with the current store, ends it with SIGTERM and sets
# status, seconds (how long the end took) and err (what it printed).
run_and_quit() {
  XDG_CONFIG_HOME="$config" "$program" 2>"$work/stderr" &
  local pid=$! start
  if ! wait_ready "$pid" "$program"; then
    status=$?
    wait "$pid" 2>/dev/null || status=$?
    err=$(cat "$work/stderr")
    fail "the program did not start: $err"
    return 0
  fi
  start=$(date +%s%N)
  kill -TERM "$pid"
  # A quit must end within a bounded time; a hung one is killed and fails.
  for ((t = 0; t < 300; t++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "the quit did not end within 15 s"
  fi
  status=0
  wait "$pid" 2>/dev/null || status=$?
  seconds=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  err=$(cat "$work/stderr")
}

expect_intact() {
  cmp -s "$1" "$2" || fail "the old store was changed ($(stat -c %s "$2" 2>/dev/null || echo no) bytes now)"
}

expect_said() {
  [[ $err == *"$1"* ]] || fail "stderr does not say \"$1\": $err"
  ((status != 0)) || fail "the program exited 0 although the store was not written"
}

# One line per key, "section/key=value", sorted: the state a file contains.
state_of() {
  awk '/^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
       /=/ { print section "/" $0 }' "$1" | LC_ALL=C sort
}

# --- A full disk: the store is either written completely or not at all, and
# a failed write is reported.
for free in 0 4096 8192; do
  for posters in 3 255; do
    case_name="full disk, $free bytes free, $posters posters"
    new_config "full-$free-$posters" 1M
    write_store "$posters"
    cp "$store" "$work/before.ini"
    fill_to "$free"
    run_and_quit
    if ((status == 0)); then
      [[ $(state_of "$store") == "$(state_of "$work/before.ini")" ]] ||
        fail "the store was cut or changed ($(stat -c %s "$store") bytes)"
      echo "$case_name: written whole"
    else
      expect_intact "$work/before.ini" "$store"
      expect_said "$store"
      echo "$case_name: not written, reported, old store intact"
    fi
    umount "$config"
  done
done

# --- Mid-run: opening a picture writes the recent list.
case_name="recent list on a full disk"
new_config recent 1M
XDG_CONFIG_HOME="$config" QV_FULL_DISK_DIR="$config" "$fulldisk_test" >"$work/fulldisk.log" 2>&1 ||
  fail "$(grep -E 'FAIL|Loc' "$work/fulldisk.log" | head -5)"
umount "$config"

# --- Files beside the store are the user's: a start and a quit keep them.
case_name="stray files"
new_config stray
write_store 1
for suffix in backup 2024Q1 before bak; do
  echo "mine" >"$store.$suffix"
done
run_and_quit
for suffix in backup 2024Q1 before bak; do
  [[ -f "$store.$suffix" ]] || fail "$name.$suffix was deleted"
done

# --- What the program does not write comes back byte for byte.
case_name="untouched sections"
new_config bytes
printf '[Other]\nkey = kept as is ; with a comment\r\n[Recent]\n1=caf\xe9.jpg\n2=,\\0\n; a note\n[Setting]\nPosterCount=1\nLeft0=300\n' >"$store"
head -c "$(grep -b -o '^\[Setting\]' "$store" | cut -d: -f1)" "$store" >"$work/kept"
run_and_quit
head -c "$(stat -c %s "$work/kept")" "$store" | cmp -s - "$work/kept" ||
  fail "bytes outside [Setting] changed: $(head -c 200 "$store" | od -c | head -5)"
grep -q '^Left0=300$' "$store" || fail "the poster was not saved: $(cat "$store")"

# --- A lock held by someone else: the quit waits a bounded time, then ends.
for holder in folder process; do
  case_name="lock held ($holder)"
  new_config "lock-$holder"
  write_store 2
  cp "$store" "$work/before.ini"
  if [[ $holder == folder ]]; then
    mkdir "$store.lock"
  else
    # A process that takes the program's lock (util-linux's flock) and, once it
    # has it, becomes a sleep with the same PID.
    bash -c 'exec 9>"$1" && flock 9 && exec sleep 60' holder "$store.lock" &
    holder_pid=$!
    for ((t = 0; t < 200; t++)); do
      flock -n "$store.lock" true || break
      sleep 0.025
    done
  fi
  run_and_quit
  expect_intact "$work/before.ini" "$store"
  expect_said "lock"
  awk -v s="$seconds" 'BEGIN { exit !(s < 10) }' || fail "the quit took $seconds s"
  echo "$case_name: the quit ended after $seconds s"
  if [[ $holder == process ]]; then kill "$holder_pid"; fi
done

# --- A lock left by a writer that ended without releasing it: the quit
# takes it and saves.
for left in empty dead; do
  case_name="lock left ($left)"
  new_config "left-$left"
  write_store 2
  if [[ $left == empty ]]; then
    : >"$store.lock"
  else
    printf '999999999\nquillmere-veilpane\n%s\n' "$(hostname)" >"$store.lock"
  fi
  run_and_quit
  ((status == 0)) || fail "the quit ended with status $status: $err"
  [[ ! -e "$store.lock" ]] || fail "the left lock is still there"
  echo "$case_name: the quit saved after $seconds s"
done

# --- Permissions: a new store is private to the user; an old one keeps its mode.
case_name="new store mode"
new_config mode-new
run_and_quit
[[ $(stat -c %a "$store") == 600 ]] || fail "a new store has mode $(stat -c %a "$store")"
case_name="old store mode"
new_config mode-old
write_store 1
chmod 644 "$store"
run_and_quit
[[ $(stat -c %a "$store") == 644 ]] || fail "an old store's mode became $(stat -c %a "$store")"

# --- Places the program cannot write: each is reported, the old store kept.
case_name="read-only store"
new_config ro-file
write_store 2
chmod 444 "$store"
cp "$store" "$work/before.ini"
run_and_quit
expect_intact "$work/before.ini" "$store"
expect_said "read-only"

case_name="store is a folder"
new_config folder
mkdir "$store"
touch "$store/inside"
run_and_quit
[[ -d "$store" && -f "$store/inside" ]] || fail "the folder at the store's place was touched"
expect_said "$store"

case_name="read-only folder"
new_config ro-folder
write_store 2
cp "$store" "$work/before.ini"
mount --bind "$config" "$config"
mount -o remount,bind,ro "$config"
run_and_quit
expect_intact "$work/before.ini" "$store"
expect_said "$store"
umount "$config"

if ((failures > 0)); then
  echo "store faults: $failures failures"
  exit 1
fi
echo "store faults: every case held"

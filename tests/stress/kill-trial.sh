#!/usr/bin/env bash
# Kill trial: start a quit (SIGTERM) and SIGKILL the program at a random
# moment within it, RUNS times. After every run the store must contain either
# the previous quit's complete state or the new complete state, and the next
# run, started right away, must save despite whatever the kill left (a lock,
# a temporary copy) and remove it. First the program is killed on purpose
# after the new copy gets a name and before it replaces the store, once with
# the copy written unnamed and once named from the start (as on a file system
# without unnamed files), and again just after each lock's file is created.
# FILE_FAULTS is a library that makes those moments last and refuses unnamed
# files.
#   kill-trial.sh PROGRAM RUNS FILE_FAULTS
set -euo pipefail
# shellcheck source=tests/stress/common.sh
source "$(dirname "$0")/common.sh"
program=$1
program_exe=$(readlink -f -- "$program")
runs=$2
file_faults=$(readlink -f -- "$3")
posters=255

work=$(mktemp -d)
trap 'stop_children; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
store="$XDG_CONFIG_HOME/Quillmere Veilpane.ini"

# The previous quit's state: 255 posters with their views, plus the keys
# of a poster that the new quit no longer has, so that old and new differ.
{
  echo "[Recent]"
  echo "1=/tmp/one.jpg"
  echo "[Setting]"
  echo "PosterCount=$posters"
  for ((i = 0; i <= posters; i++)); do
    echo "BlendFunction$i=$((100 + i % 100))"
    echo "LastPicture$i="
    echo "Left$i=$((i % 128 * 45))" # all within reach: none is moved at start-up
    echo "Top$i=$((i * 30))"
    echo "ZPosition$i=$((i % 3))"
  done
  echo "[View]"
  for ((i = 0; i <= posters; i++)); do
    echo "Zoom$i=$((i % 2 ? 50 : 100))"
    echo "Turn$i=$((i % 8 + 1))"
    echo "ClickThrough$i=$((i % 2))"
  done
} >"$work/old.ini"

# One line per key, "section/key=value", sorted: the state a file contains.
normalize() {
  awk '/^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
       /=/ { print section "/" $0 }' "$1" | LC_ALL=C sort
}
normalize "$work/old.ini" >"$work/old.state"
grep -v -E "^(Setting|View)/[A-Za-z]+$posters=" "$work/old.state" >"$work/new.state"

# How long a whole quit takes here, to spread the kills over it.
cp "$work/old.ini" "$store"
"$program" &
pid=$!
wait_ready "$pid" "$program_exe" || { echo "FAIL: the program did not start"; exit 1; }
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid" || true
quit_us=$((($(date +%s%N) - start) / 1000))
normalize "$store" | cmp -s - "$work/new.state" || { echo "FAIL: a clean quit did not write the new state"; exit 1; }
# The store's lock and the run's lock; copies of the store a write left.
locks() { find "$XDG_CONFIG_HOME" -name 'Quillmere Veilpane.ini*.lock' -printf '%f\n'; }
copies() { find "$XDG_CONFIG_HOME" -name 'Quillmere Veilpane.ini.*' ! -name '*.lock' | wc -l; }
[[ -z $(locks) ]] || { echo "FAIL: a clean quit left its locks: $(locks)"; exit 1; }

# next_run_saves WHAT: after a kill, the next run, started right away and
# quit, saves the new state and ends with status 0 (else prints why and
# returns 1), and its quit leaves no lock and no copy.
next_run_saves() {
  local left pid status=0
  left=$(locks | paste -sd ' ')
  "$program" 2>"$work/stderr" &
  pid=$!
  if ! wait_ready "$pid" "$program_exe"; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$1: the run after the kill did not start: $(cat "$work/stderr")"
    return 1
  fi
  kill -TERM "$pid"
  wait "$pid" || status=$?
  if ((status != 0)) || [[ "$(normalize "$store")" != "$(cat "$work/new.state")" ]]; then
    echo "$1: the run after the kill (which left ${left:-no lock}) did not save (status $status): $(cat "$work/stderr")"
    return 1
  fi
  [[ -z $(locks) ]] || { echo "FAIL: $1: the quit after the kill left its locks: $(locks)"; exit 1; }
  (($(copies) == 0)) || { echo "FAIL: $1: the quit after the kill kept a copy: $(ls -A "$XDG_CONFIG_HOME")"; exit 1; }
}
echo "a whole quit takes ${quit_us} us; kills are spread over 0 to $((quit_us * 3 / 2)) us"

# A kill after the new copy has a name beside the store and before it replaces
# the store: the store is the old state, and the next quit leaves no copy.
for way in unnamed named; do
  no_unnamed=()
  [[ $way == named ]] && no_unnamed=(QV_NO_UNNAMED_FILES=1)
  cp "$work/old.ini" "$store"
  # The sanitizers' runtime wants to come first among the loaded libraries.
  env "${no_unnamed[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$file_faults" QV_SLOW_RENAME_TO="$store" QV_SLOW_RENAME_MS=20000 "$program" &
  pid=$!
  wait_ready "$pid" "$program_exe" || { echo "FAIL ($way): the slowed program did not start"; exit 1; }
  kill -TERM "$pid"
  for ((t = 0; t < 400 && $(copies) == 0; t++)); do sleep 0.025; done
  named=$(copies)
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  ((named > 0)) || { echo "FAIL ($way): the slowed quit never named its new copy"; exit 1; }
  normalize "$store" | cmp -s - "$work/old.state" || { echo "FAIL ($way): a kill before the rename changed the store"; exit 1; }
  "$program" &
  pid=$!
  wait_ready "$pid" "$program_exe" || { echo "FAIL ($way): the start after a kill before the rename failed"; exit 1; }
  kill -TERM "$pid"
  wait "$pid" || true
  normalize "$store" | cmp -s - "$work/new.state" || { echo "FAIL ($way): the quit after a kill before the rename did not save"; exit 1; }
  if (($(copies) > 0)); then
    echo "FAIL ($way): a kill before the rename left a copy that the next quit kept: $(ls "$XDG_CONFIG_HOME")"
    exit 1
  fi
  echo "a kill before the rename ($way copy): the store kept the old state; the next quit saved and left no copy"
done

# A kill just after a lock's file is created, before it is locked and
# names its holder (its open returns late): the write lock during the quit,
# the run lock at the start.
for lock in "$store.lock" "$store.instance.lock"; do
  cp "$work/old.ini" "$store"
  env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$file_faults" QV_SLOW_OPEN_OF="$lock" QV_SLOW_OPEN_MS=20000 "$program" &
  pid=$!
  if [[ $lock == "$store.lock" ]]; then
    wait_ready "$pid" "$program_exe" || { echo "FAIL: the slowed program did not start"; exit 1; }
    kill -TERM "$pid"
  fi
  for ((t = 0; t < 400; t++)); do [[ -e "$lock" ]] && break; sleep 0.025; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -e "$lock" ]] || { echo "FAIL: the slowed open never made ${lock##*/}"; exit 1; }
  size=$(stat -c %s "$lock")
  next_run_saves "a kill as ${lock##*/} was made" || exit 1
  echo "a kill as ${lock##*/} was made (it was left with $size bytes): the next run saved and left no lock"
done

old=0 new=0 broken=0 stale=0 store_locks=0 run_locks=0 lost=0
for ((run = 1; run <= runs; run++)); do
  cp "$work/old.ini" "$store"
  "$program" &
  pid=$!
  wait_ready "$pid" "$program_exe" || { echo "FAIL: run $run: the program did not start"; exit 1; }
  delay_us=$((RANDOM * 32768 + RANDOM))
  delay_us=$((delay_us % (quit_us * 3 / 2 + 1)))
  kill -TERM "$pid"
  sleep "$(printf '0.%06d' "$delay_us")"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  state=$(normalize "$store")
  if [[ "$state" == "$(cat "$work/old.state")" ]]; then
    old=$((old + 1))
  elif [[ "$state" == "$(cat "$work/new.state")" ]]; then
    new=$((new + 1))
  else
    broken=$((broken + 1))
    cp "$store" "$work/broken-$run.ini"
    echo "run $run: the store is neither state (kill after ${delay_us} us)"
  fi

  # Whatever the kill left, the next run, started right away, saves and
  # removes it.
  if (($(copies) > 0)); then stale=$((stale + 1)); fi
  if [[ -e "$store.lock" ]]; then store_locks=$((store_locks + 1)); fi
  if [[ -e "$store.instance.lock" ]]; then run_locks=$((run_locks + 1)); fi
  next_run_saves "run $run (kill after ${delay_us} us)" || lost=$((lost + 1))
done

echo "kill trial: $runs runs, intact $((old + new)) (old state $old, new state $new), broken $broken"
echo "of the kills, $stale left a stale copy, $store_locks the store's lock, $run_locks the run's lock;" \
  "saves lost by the run after a kill: $lost"
if ((broken > 0 || lost > 0)); then
  echo "FAIL: beside the store: $(ls -A "$XDG_CONFIG_HOME")"
  exit 1
fi

# shellcheck shell=bash
# Helpers the stress scripts share.

# wait_ready PID PROGRAM: waits (bounded) until PID runs PROGRAM, catches
# SIGTERM and waits in its event loop (its main thread asleep in poll), that
# is, until its posters are shown. The program catches SIGTERM from the start
# of its run, and a signal before every poster is shown ends it without
# saving. Until the shell's child has become the program it has the shell's
# own handlers, so the program's name is checked first. Where the kernel
# does not report where a thread sleeps, being asleep is enough.
# It waits up to a minute: 255 posters start in about a second, but a loaded
# machine running the sanitizers' build can take many times that.
wait_ready() {
  local pid=$1 program=$2 mask exe state wchan end=$((SECONDS + 60))
  while ((SECONDS < end)); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || true)
    wchan=$(cat "/proc/$pid/wchan" 2>/dev/null || true)
    if [[ $exe == "$program" && -n "$mask" && $state == S && ($wchan == *poll* || $wchan == 0) ]] &&
      (((16#$mask >> 14) & 1)); then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}

# stop_children: for the EXIT trap, kills the background processes this
# shell started that are still running. A program left running would keep
# the test runner's output open, and the runner would wait for its timeout.
stop_children() {
  local pids
  pids=$(jobs -p)
  if [[ -n $pids ]]; then
    # shellcheck disable=SC2086  # one process id a word
    kill -KILL $pids 2>/dev/null || true
    wait 2>/dev/null || true
  fi
}

# shellcheck shell=bash
# Helpers the stress scripts share.

# wait_ready PID PROGRAM: waits (bounded) until PID runs PROGRAM and catches
# SIGTERM, i.e. its posters are up. Until the shell's child has become the
# program it carries the shell's own handlers, so the program's name is
# checked first.
wait_ready() {
  local pid=$1 program=$2 mask exe t
  for ((t = 0; t < 400; t++)); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    if [[ $exe == "$program" && -n "$mask" ]] && (((16#$mask >> 14) & 1)); then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.025
  done
  return 1
}

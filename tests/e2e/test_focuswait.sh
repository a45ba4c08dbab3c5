#!/usr/bin/env bash
# Work that waits for a window's keyboard focus (a poster's context menu) runs
# once: the X11 window system's focus waits, tested in process on a private X
# server with no window manager (tools/tst_focuswait.cpp sets the focus itself).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"

FOCUSWAIT=${FOCUSWAIT:?set FOCUSWAIT to the focus wait test (tests/e2e/tools/tst_focuswait.cpp)}

xs_start --no-wm --no-compositor
xs_spawn "$FOCUSWAIT"
pid=$XS_LAST_PID
log=$XS_LAST_LOG
status=0
xs_wait_exit 120 "$pid" || status=$?
cat "$log"
((status == 0)) || xs_fail "the focus wait test did not end"
xs_check_eq "$XS_EXIT_STATUS" 0 "the focus wait test's status"
echo "PASS: focuswait"

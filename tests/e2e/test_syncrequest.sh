#!/usr/bin/env bash
# A window the X server paints answers the window manager's sync request, as
# Qt answers for the windows it paints: the X11 window system, tested in
# process on a private X server with no window manager
# (tools/tst_syncrequest.cpp plays the window manager).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xsession.sh
source "$here/xsession.sh"

SYNCREQUEST=${SYNCREQUEST:?set SYNCREQUEST to the sync request test (tests/e2e/tools/tst_syncrequest.cpp)}

xs_start --no-wm --no-compositor
xs_spawn "$SYNCREQUEST"
pid=$XS_LAST_PID
log=$XS_LAST_LOG
status=0
xs_wait_exit 120 "$pid" || status=$?
cat "$log"
((status == 0)) || xs_fail "the sync request test did not end"
xs_check_eq "$XS_EXIT_STATUS" 0 "the sync request test's status"
echo "PASS: syncrequest"

#!/usr/bin/env bash
# xmem.sh SERVER_PID [CLIENT_PID]: the X server's memory and what it holds for one client, as key=value pairs.
#   xserver_rss_kb xserver_anon_kb xserver_shmem_kb   VmRSS, RssAnon, RssShmem of the server's process
#   client_pixmaps client_pixmap_bytes                the X-Resource extension's accounting for the client whose
#                                                     _NET_WM_PID is CLIENT_PID (xrestop), when it is given
# RssShmem is the clients' MIT-SHM segments the server has mapped: the clients' memory, counted there too.
set -euo pipefail
server=$1
client=${2:-}

status_kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$server/status"; }
printf 'xserver_rss_kb=%s xserver_anon_kb=%s xserver_shmem_kb=%s' "$(status_kb VmRSS)" "$(status_kb RssAnon)" \
  "$(status_kb RssShmem)"
if [[ -n $client ]] && command -v xrestop >/dev/null; then
  xrestop -b -m 1 2>/dev/null | awk -v pid="$client" '
    /^[0-9]+ - / { mine = ($0 ~ ("PID: *" pid " *\\)")) }
    mine && $1 == "pixmaps" { pixmaps = $3 }
    mine && $1 == "pixmap" && $2 == "bytes" { bytes = $4 }
    END { if (pixmaps != "") printf " client_pixmaps=%s client_pixmap_bytes=%s", pixmaps, bytes }'
fi
printf '\n'

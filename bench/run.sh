#!/usr/bin/env bash
# bench/run.sh: builds the program and the benchmarks, runs every benchmark and
# writes bench/report/report.md (with startup.png, a plot of start-up time
# against the number of posters), whose figures it also puts in
# bench/README.md. Benchmarks print figures and ratios against
# references measured in the same run; they never fail on a time.
#
#   bench/run.sh                    the whole suite (about 8 minutes on 15 cores, build included)
#   BENCH_QUICK=1 bench/run.sh      fewer repetitions, to try the suite itself
#   BENCH_ONLY="startup open" ...   only these parts: startup open save idle pointer memory photos pictures zoom
#   BENCH_BUILD_DIR=DIR             build folder (default: build/bench)
#   BENCH_JOBS=N                    parallel build jobs (default: 4; the machine may be shared)
#   BENCH_SOURCE_COMMIT=ID          the commit to name in the report when the tree is not a git checkout
#   BENCH_SAVE_BEFORE=PROGRAM       also time this build of the program (an earlier one) in every save round
#   BENCH_STARTUP_BEFORE=PROGRAM    the same in every start-up round
#
# Every program is timed from outside by bench/xwatch, the same way: from just
# before its fork until the X server has its windows viewable and painted. Each
# start-up runs on a fresh private X server (tests/e2e/xsession.sh), bare, with
# openbox, with openbox and the picom compositor, or with KWin (until the
# screen shows the windows there).
set -euo pipefail

BENCH_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
TOP=$(dirname -- "$BENCH_DIR")
BUILD=${BENCH_BUILD_DIR:-$TOP/build/bench}
REPORT=$BENCH_DIR/report
QUICK=${BENCH_QUICK:-0}
ONLY=${BENCH_ONLY:-startup open save idle pointer memory photos pictures zoom}

say() { printf 'bench: %s\n' "$*" >&2; }

# --- what the suite needs ------------------------------------------------------------------------------------------

# command-or-pkg-config-module:Debian package
NEEDS=(
  cmake:cmake g++:g++ pkg-config:pkg-config
  Xvfb:xvfb openbox:openbox picom:picom hsetroot:hsetroot xprop:x11-utils xwininfo:x11-utils xdotool:xdotool xmessage:x11-utils
  kwin_x11:kwin-x11 dbus-daemon:dbus-daemon xclip:xclip flameshot:flameshot
  import:imagemagick /usr/bin/convert:imagemagick feh:feh nsxiv:nsxiv xrestop:xrestop strace:strace python3:python3
  pc/xcb-damage:libxcb-damage0-dev pc/xcb-shm:libxcb-shm0-dev pc/xcb-xtest:libxcb-xtest0-dev
  pc/xcb-shape:libxcb-shape0-dev pc/xcb-xfixes:libxcb-xfixes0-dev pc/libturbojpeg:libturbojpeg0-dev
  pc/Qt6Widgets:qt6-base-dev pc/xcb-sync:libxcb-sync-dev
)

check_needs() {
  local item what pkg missing=()
  for item in "${NEEDS[@]}"; do
    what=${item%%:*}
    pkg=${item#*:}
    if [[ $what == pc/* ]]; then
      pkg-config --exists "${what#pc/}" 2>/dev/null || missing+=("$pkg")
    elif [[ $what == /* ]]; then
      [[ -x $what ]] || missing+=("$pkg")
    else
      command -v "$what" >/dev/null 2>&1 || missing+=("$pkg")
    fi
  done
  if ((${#missing[@]})); then
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
      say "installing what the benchmarks need and this machine lacks: ${missing[*]}"
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
      say "missing Debian packages: ${missing[*]}"
      say "install them (as root: apt-get install ${missing[*]}) and run again"
      exit 1
    fi
  fi
  # The plot: matplotlib if some python3 has it (python3-matplotlib), else gnuplot, else none.
  PLOT_PYTHON=
  local py
  for py in python3 /usr/bin/python3; do
    if command -v "$py" >/dev/null && "$py" -c 'import matplotlib' 2>/dev/null; then
      PLOT_PYTHON=$py
      break
    fi
  done
  if [[ -z $PLOT_PYTHON ]] && ! command -v gnuplot >/dev/null; then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
      say "installing python3-matplotlib for the start-up plot"
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3-matplotlib >/dev/null ||
        say "could not install python3-matplotlib: the report will have no plot"
      /usr/bin/python3 -c 'import matplotlib' 2>/dev/null && PLOT_PYTHON=/usr/bin/python3
    else
      say "neither matplotlib (python3-matplotlib) nor gnuplot: the report will have no plot"
    fi
  fi
}

build() {
  say "building in $BUILD"
  cmake -S "$TOP" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DQV_BENCH=ON -DBUILD_TESTING=OFF \
    >"$REPORT/logs/cmake.log" 2>&1 || { cat "$REPORT/logs/cmake.log" >&2; exit 1; }
  cmake --build "$BUILD" -j"${BENCH_JOBS:-4}" >"$REPORT/logs/build.log" 2>&1 || { tail -n 40 "$REPORT/logs/build.log" >&2; exit 1; }
}

# --- the suite -------------------------------------------------------------------------------------------------------

check_needs
rm -rf -- "$REPORT"
mkdir -p -- "$REPORT/logs"
# Which program is measured: the commit, and the program files changed in the work tree beside it, as built.
if git -C "$TOP" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_META="commit=$(git -C "$TOP" rev-parse --short HEAD) changed=$(git -C "$TOP" status --porcelain -- app poster \
    settings picture platform core ui resources | awk '{print $2}' | paste -sd, -)"
else
  SOURCE_META="commit=${BENCH_SOURCE_COMMIT:-none} changed="
fi
build

export PROGRAM=$BUILD/app/quillmere-veilpane
export BIN=$BUILD/bench
export XPROBE=$BIN/bench_xprobe
export POSTER_JPG=$TOP/resources/poster.jpg
export RAW=$REPORT/raw.txt
export LOGS=$REPORT/logs
export WORK=$BUILD/work
mkdir -p -- "$WORK"
: >"$RAW"

# shellcheck source=bench/suites.sh
source "$BENCH_DIR/suites.sh"

{
  printf 'meta key=machine cores=%s mem_gb=%s kernel=%s\n' "$(nproc)" \
    "$(awk '/MemTotal/ {printf "%.0f", $2/1048576}' /proc/meminfo)" "$(uname -r)"
  printf 'meta key=load_start load=%s\n' "$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' ,)"
  printf 'meta key=versions qt=%s openbox=%s picom=%s kwin=%s feh=%s nsxiv=%s turbojpeg=%s\n' \
    "$(pkg-config --modversion Qt6Widgets)" "$(openbox --version | head -n1 | awk '{print $2}')" \
    "$(picom --version 2>/dev/null | head -n1 | tr ' ' _)" \
    "$(dpkg-query -W -f='${Version}' kwin-x11 2>/dev/null | sed 's/^[0-9]*://; s/-.*//')" \
    "$(feh --version | head -n1 | awk '{print $3}')" \
    "$(nsxiv -v 2>&1 | awk '{print $2}')" "$(pkg-config --modversion libturbojpeg)"
  printf 'meta key=quick value=%s\n' "$QUICK"
  printf 'meta key=source %s\n' "$SOURCE_META"
} >>"$RAW"

start_s=$SECONDS
for part in $ONLY; do
  case $part in
    startup) suite_startup ;;
    open) suite_open ;;
    save) suite_save ;;
    idle) suite_idle ;;
    pointer) suite_pointer ;;
    memory) suite_memory ;;
    photos) suite_photos ;;
    pictures) suite_pictures ;;
    zoom) suite_zoom ;;
    *) say "unknown part '$part' (startup open save idle pointer memory photos pictures zoom)"; exit 1 ;;
  esac
done
printf 'meta key=load_end load=%s\n' "$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' ,)" >>"$RAW"
printf 'meta key=duration seconds=%s\n' "$((SECONDS - start_s))" >>"$RAW"

say "writing $REPORT/report.md"
"${PLOT_PYTHON:-python3}" "$BENCH_DIR/report.py" "$RAW" "$REPORT" ${PLOT_PYTHON:+--plot}
if [[ -z $PLOT_PYTHON ]] && command -v gnuplot >/dev/null && [[ -s $REPORT/startup.dat ]]; then
  gnuplot "$REPORT/startup.gp" >/dev/null 2>&1 || say "gnuplot could not draw the plot"
fi
# The last results in bench/README.md, between its markers, as the report has them.
python3 - "$BENCH_DIR/README.md" "$REPORT/report.md" <<'PY'
import sys
readme, report = sys.argv[1], sys.argv[2]
begin, end = "<!-- bench/run.sh: results begin -->", "<!-- bench/run.sh: results end -->"
text = open(readme, encoding="utf-8").read()
head, rest = text.split(begin, 1)
tail = rest.split(end, 1)[1]
# The plot stays in bench/report/, which is not committed.
lines = open(report, encoding="utf-8").read().strip().splitlines()
body = "\n".join(line for line in lines if not line.startswith("!["))
open(readme, "w", encoding="utf-8").write(head + begin + "\n" + body + "\n" + end + tail)
PY
say "done in $((SECONDS - start_s)) s: $REPORT/report.md, and its figures in bench/README.md"

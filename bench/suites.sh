# shellcheck shell=bash
# The benchmark suites, sourced by bench/run.sh (which sets PROGRAM, BIN, XPROBE, POSTER_JPG, RAW, LOGS, WORK, TOP,
# QUICK). Each measurement appends one line of key=value pairs to $RAW, starting with suite=... and what was run;
# bench/report.py turns them into the report.

STORE_NAME="Quillmere Veilpane.ini"

# reps FULL QUICK: the number of repetitions for this run.
reps() { if [[ $QUICK == 1 ]]; then echo "$2"; else echo "$1"; fi; }

# session CONFIG CMD [ARG...]: runs CMD in a subshell on a fresh private X server.
#   bare  Xvfb alone      wm  Xvfb + openbox      wmc  Xvfb + openbox + picom (the compositor)
#   kwin  Xvfb + KWin, compositing itself (KDE Plasma's window manager)
session() {
  local config=$1
  shift
  case $config in
    bare | wm | wmc | kwin) ;;
    *) echo "session: unknown configuration $config" >&2; return 1 ;;
  esac
  (in_session "$config" "$@") || echo "session $config: '$*' failed (see $LOGS)" >&2
}

# in_session CONFIG CMD [ARG...]: the body of session's subshell. The X server, the XDG_* folders xs_start
# exports and CONFIG (read by the m_* functions) all end with the subshell.
in_session() {
  local -a opts=()
  case $1 in
    bare) opts=(--no-wm --no-compositor) ;;
    wm) opts=(--wm openbox --no-compositor) ;;
    wmc) opts=(--wm openbox) ;;
    kwin) opts=(--wm kwin) ;;
  esac
  # shellcheck source=tests/e2e/xsession.sh
  source "$TOP/tests/e2e/xsession.sh"
  xs_start "${opts[@]}" 2>>"$LOGS/sessions.log"
  CONFIG=$1
  shift
  "$@"
}

# record PREFIX CMD [ARG...]: runs CMD and appends PREFIX and CMD's output (joined to one line) to $RAW.
record() {
  local prefix=$1 out status=0
  shift
  out=$("$@" 2>>"$LOGS/stderr.log") || status=$?
  out=${out//$'\n'/ }
  [[ $status -eq 0 ]] || out+=" status=$status"
  printf '%s %s\n' "$prefix" "$out" >>"$RAW"
}

# record_lines PREFIX CMD [ARG...]: one $RAW line per output line of CMD ("name median=... ").
record_lines() {
  local prefix=$1 line
  shift
  "$@" 2>>"$LOGS/stderr.log" | while IFS= read -r line; do
    [[ -n $line ]] && printf '%s %s\n' "$prefix" "$line" >>"$RAW"
  done
}

store_path() { printf '%s\n' "$XDG_CONFIG_HOME/$STORE_NAME"; }

# seed_posters N [PICTURE [X Y]]: a store with N posters at opacity 235, free placement. They stand where
# ref_windows puts its windows (16 a row, 56 px apart, rows 34 px apart) unless X Y (pixels) is given.
seed_posters() {
  local n=$1 picture=${2:-} i x y
  {
    echo "[Setting]"
    echo "PosterCount=$n"
    for ((i = 0; i < n; i++)); do
      x=$((10 + (i % 16) * 56))
      y=$((10 + (i / 16) * 34))
      if [[ $# -ge 4 ]]; then
        x=$3
        y=$4
      fi
      echo "LastPicture$i=$picture"
      echo "BlendFunction$i=235"
      echo "Top$i=$((y * 15))"
      echo "Left$i=$((x * 15))"
      echo "ZPosition$i=2"
    done
  } >"$(store_path)"
}

# --- 1, 6 and 3: start-up, memory per poster and saving ---------------------------------------------------------

m_startup() {  # PROG N REP
  local prog=$1 n=$2 prefix="suite=startup config=$CONFIG prog=$1 n=$2 rep=$3"
  # KWin shows a window some time after it is painted (once the window answers its sync request): there the
  # start-up lasts until the screen shows the posters.
  local -a shown=()
  [[ $CONFIG == kwin ]] && shown=(--shown)
  if [[ $prog == program && $n == 255 && $CONFIG != kwin ]]; then
    seed_posters "$n"
    # The start-up, then the save at SIGTERM once everything is quiet.
    record "$prefix" "$BIN/xwatch" --count "$n" --timeout 120 --settle 500 --store "$(store_path)" --then term \
      -- "$PROGRAM"
  elif [[ $prog == program || $prog == before ]]; then
    seed_posters "$n"
    local binary=$PROGRAM
    [[ $prog == before ]] && binary=$BENCH_STARTUP_BEFORE
    record "$prefix" "$BIN/xwatch" --count "$n" "${shown[@]}" --timeout 120 --settle 300 -- "$binary"
  else
    record "$prefix" "$BIN/xwatch" --count "$n" "${shown[@]}" --timeout 120 --settle 300 \
      -- "$BIN/ref_windows" "$n" "$POSTER_JPG"
  fi
}

m_startup_breakdown() {  # REP
  record_lines "suite=startup_breakdown config=$CONFIG n=255 rep=$1" "$BIN/harness_startup" 255
}

suite_startup() {
  local config n r prog count
  for config in bare wm wmc kwin; do
    for n in 1 16 255; do
      count=$(reps 7 2)
      if [[ $n == 255 && $config == wm ]]; then count=$(reps 5 1); fi
      if [[ $n == 255 && ($config == wmc || $config == kwin) ]]; then count=$(reps 3 1); fi
      say "start-up: $n posters, $config, $count runs of each"
      for ((r = 1; r <= count; r++)); do
        for prog in program ref ${BENCH_STARTUP_BEFORE:+before}; do
          session "$config" m_startup "$prog" "$n" "$r"
        done
      done
    done
  done
  say "start-up: where the time goes (in process, 255 posters, bare)"
  for ((r = 1; r <= $(reps 3 1); r++)); do
    session bare m_startup_breakdown "$r"
  done
}

# --- 2: opening a big picture ---------------------------------------------------------------------------------------

big_picture() {
  BIG=$WORK/big.jpg
  if [[ ! -s $BIG ]]; then
    say "making the 6000 x 4000 test picture (gradient and noise, quality 90)"
    /usr/bin/convert -size 6000x4000 gradient:'#204080-#e0c040' -attenuate 0.6 +noise Gaussian -quality 90 \
      "$BIG.tmp.jpg" && mv -- "$BIG.tmp.jpg" "$BIG"
  fi
}

m_open() {  # PROG REP
  local prog=$1 prefix="suite=open config=$CONFIG prog=$1 rep=$2"
  case $prog in
    program)
      seed_posters 1 "$BIG" 0 0
      record "$prefix" "$BIN/xwatch" --count 1 --size 6001x4001 --full-paint --timeout 60 --settle 300 -- "$PROGRAM"
      ;;
    ref)
      record "$prefix" "$BIN/xwatch" --count 1 --size 6001x4001 --full-paint --timeout 60 --settle 300 \
        -- "$BIN/ref_turbojpeg" show "$BIG"
      ;;
    feh)
      record "$prefix" "$BIN/xwatch" --count 1 --full-paint --timeout 60 --settle 300 -- feh --borderless "$BIG"
      ;;
    map_picture | map_screen)
      # What showing a window of the picture's size, or of the screen's as feh's and nsxiv's are, costs the
      # server and the compositor from the map on.
      local size=6001x4001
      if [[ $prog == map_screen ]]; then size=$(screen_size); fi
      record "$prefix" "$BIN/xwatch" --count 1 --size "$size" --full-paint --timeout 60 --settle 300 \
        -- "$BIN/ref_turbojpeg" map "${size%x*}" "${size#*x}"
      ;;
    nsxiv)
      # As feh: the picture at its own size, in a borderless window of the screen's size (no bar: -b), timed the
      # same way.
      record "$prefix" "$BIN/xwatch" --count 1 --full-paint --timeout 60 --settle 300 \
        -- nsxiv -b -z 100 -g "$(screen_size)+0+0" "$BIG"
      ;;
  esac
}

# The X screen's size, WxH.
screen_size() { xwininfo -root | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'; }

suite_open() {
  big_picture
  printf 'meta key=big_picture bytes=%s\n' "$(stat -c %s "$BIG")" >>"$RAW"
  say "open: in process (offscreen platform) and the TurboJPEG decode"
  record_lines "suite=open_inproc prog=program" env QT_QPA_PLATFORM=offscreen "$BIN/harness_open" "$BIG" "$(reps 5 2)"
  record_lines "suite=open_inproc prog=ref" "$BIN/ref_turbojpeg" decode "$BIG" "$(reps 5 2)"
  local config r prog
  for config in bare wmc; do
    say "open: end to end, $config"
    for ((r = 1; r <= $(reps 5 1); r++)); do
      for prog in program ref feh nsxiv map_picture map_screen; do
        session "$config" m_open "$prog" "$r"
      done
    done
  done
}

# --- 3: saving --------------------------------------------------------------------------------------------------

m_save() {  # SUITE REP [PROG [BINARY]]
  local prog=${3:-program} binary=${4:-$PROGRAM}
  seed_posters 255
  sync -f "$(store_path)" 2>/dev/null || true
  record "suite=$1 config=$CONFIG prog=$prog n=255 rep=$2" "$BIN/xwatch" --count 255 --timeout 120 \
    --settle 500 --store "$(store_path)" --then term -- "$binary"
  if [[ $1 == save_first ]]; then cp -- "$(store_path)" "$WORK/store-255.ini"; fi
}

m_strace() {
  seed_posters 255
  local log=$LOGS/strace-save.log store
  store=$(store_path)
  record "suite=strace_run config=$CONFIG" "$BIN/xwatch" --any-pid --count 255 --timeout 120 --settle 500 --then term \
    -- strace -f -qq -o "$log" -e trace=rename,renameat,renameat2,openat,linkat,unlink,fsync,fdatasync "$PROGRAM"
  # Replacements of the store: a rename whose target is the store file. The quit's calls: from the signal on.
  local renames opens_write syncs quit
  quit=$LOGS/strace-quit.txt
  sed -n '/--- SIGTERM/,$p' "$log" >"$quit"
  renames=$(grep -E 'rename(at2?)?\(' "$log" | grep -cF "\"$store\"" || true)
  opens_write=$(grep -E 'openat\(' "$quit" | grep -F "$XDG_CONFIG_HOME" | grep -cE 'O_WRONLY|O_RDWR' || true)
  syncs=$(grep -cE '(fsync|fdatasync)\(' "$quit" || true)
  printf 'suite=strace config=%s renames_of_store=%s quit_opens_for_write=%s quit_syncs=%s\n' "$CONFIG" "$renames" \
    "$opens_write" "$syncs" >>"$RAW"
  # The quit's calls on the store's folder, for the report (the private folder's name shortened).
  grep -E "SIGTERM|$XDG_CONFIG_HOME|fsync|fdatasync|rename" "$quit" | sed "s#$XDG_CONFIG_HOME#\$XDG_CONFIG_HOME#g" \
    >"$LOGS/strace-store.txt" || true
}

# ref_write_run SUITE REP DIR [FLAG...]: the reference writes the program's store of 255 posters over a copy of it.
ref_write_run() {
  local suite=$1 rep=$2 dir=$3 t0 t1 out
  shift 3
  cp -- "$WORK/store-255.ini" "$dir/$STORE_NAME"
  sync -f "$dir/$STORE_NAME" 2>/dev/null || true
  t0=$EPOCHREALTIME
  out=$("$BIN/ref_write" "$@" "$WORK/store-255.ini" "$dir/$STORE_NAME")
  t1=$EPOCHREALTIME
  printf 'suite=%s rep=%s %s process_ms=%s\n' "$suite" "$rep" "$out" \
    "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) * 1000 }')" >>"$RAW"
}

suite_save() {
  local r dir
  # One run first for the store the references write (the program's own bytes).
  say "save: a first run of 255 posters for the store the references write"
  rm -f -- "$WORK/store-255.ini"
  session bare m_save save_first 0
  if [[ ! -s $WORK/store-255.ini ]]; then
    say "save: no store written by the program; the reference has nothing to write"
    return
  fi
  # Each round: the program's save at SIGTERM, then the references on the same file system (both under TMPDIR),
  # so that a change in the machine's load meets both alike.
  say "save: 255 posters, bare, SIGTERM until the store is replaced and its lock removed; each round then the" \
    "references (write + fdatasync + rename; the locked write, every step of the store's)"
  dir=$(mktemp -d "${TMPDIR:-/tmp}/bench-write.XXXXXX")
  for ((r = 1; r <= $(reps 11 3); r++)); do
    session bare m_save save "$r"
    if [[ -n ${BENCH_SAVE_BEFORE:-} ]]; then session bare m_save save "$r" before "$BENCH_SAVE_BEFORE"; fi
    ref_write_run ref_write "$r" "$dir"
    ref_write_run ref_write_locked "$r" "$dir" --locked
  done
  rm -rf -- "$dir"
  # What ending a process with 255 shown windows costs by itself: ref_windows ends at once on SIGTERM.
  say "save: the exit alone (ref_windows with 255 windows, SIGTERM)"
  for ((r = 1; r <= $(reps 5 1); r++)); do
    session bare m_ref_exit "$r"
  done
  say "save: strace of one run: how often the store is replaced"
  session bare m_strace
  say "save: where the time goes (in process, 255 posters, bare and with openbox + picom)"
  session bare m_save_breakdown
  session wmc m_save_breakdown
}

m_ref_exit() {  # REP
  record "suite=ref_exit config=$CONFIG n=255 rep=$1" "$BIN/xwatch" --count 255 --timeout 120 --settle 500 --then term \
    -- "$BIN/ref_windows" 255 "$POSTER_JPG"
}

m_save_breakdown() {
  record_lines "suite=save_breakdown config=$CONFIG n=255" "$BIN/harness_save" 255
}

# --- 7: thirty posters of one big photo -------------------------------------------------------------------------

# The Xvfb process of the current session.
xserver_pid() {
  local entry pid name
  for entry in "${XS_PROCS[@]}"; do
    read -r pid _ name <<<"$entry"
    if [[ $name == Xvfb ]]; then
      echo "$pid"
      return
    fi
  done
}

m_memory() {  # REP
  local server
  server=$(xserver_pid)
  seed_posters 30 "$BIG"
  # The server before the program, then the program once all 30 are painted: its peak memory (xwatch's VmHWM) and
  # what the server holds (bench/xmem.sh).
  record "suite=memory config=$CONFIG prog=program n=30 rep=$1 $("$TOP/bench/xmem.sh" "$server" | sed 's/xserver_/before_/g')" \
    "$BIN/xwatch" --count 30 --timeout 240 --settle 1000 --then "run:\"$TOP/bench/xmem.sh\" $server \$XW_PID" \
    -- "$PROGRAM"
}

suite_memory() {
  big_picture
  local r
  printf 'meta key=memory_picture bytes=%s\n' "$((6000 * 4000 * 4))" >>"$RAW"
  # With a compositor only: posters larger than the screen all stand at its corner, and without one the server
  # never paints those under the top one.
  say "memory: 30 posters of the 6000 x 4000 photo, Xvfb + openbox + picom ($(reps 3 1) runs)"
  for ((r = 1; r <= $(reps 3 1); r++)); do
    session wmc m_memory "$r"
  done
}

# --- 8: start-up with sixteen different photos --------------------------------------------------------------------

PHOTO_COUNT=16
PHOTO_COLUMNS=4

photos() {
  PHOTOS=()
  local i photo
  mkdir -p -- "$WORK/photos"
  for ((i = 0; i < PHOTO_COUNT; i++)); do
    photo=$(printf '%s/photos/photo-%02d.jpg' "$WORK" "$i")
    if [[ ! -s $photo ]]; then
      # 1728 x 1152 (2 MP), a plasma fractal of its own seed: the same bytes every time, photo-like to the decoder.
      /usr/bin/convert -size 1728x1152 -seed "$((i + 1))" plasma:fractal -quality 90 "$photo.tmp.jpg" &&
        mv -- "$photo.tmp.jpg" "$photo"
    fi
    PHOTOS+=("$photo")
  done
}

m_photos() {  # PROG REP
  local prog=$1 prefix="suite=photos config=$CONFIG prog=$1 n=$PHOTO_COUNT rep=$2" i x y
  if [[ $prog == program ]]; then
    # Four a row, 56 and 34 pixels apart: each keeps more than a quarter on the screen, so none is moved, and
    # each shows a part of its own.
    {
      echo "[Setting]"
      echo "PosterCount=$PHOTO_COUNT"
      for ((i = 0; i < PHOTO_COUNT; i++)); do
        x=$((10 + (i % PHOTO_COLUMNS) * 56))
        y=$((10 + (i / PHOTO_COLUMNS) * 34))
        echo "LastPicture$i=${PHOTOS[i]}"
        echo "BlendFunction$i=235"
        echo "Top$i=$((y * 15))"
        echo "Left$i=$((x * 15))"
        echo "ZPosition$i=2"
      done
    } >"$(store_path)"
    record "$prefix" "$BIN/xwatch" --count "$PHOTO_COUNT" --timeout 120 --settle 300 -- "$PROGRAM"
  else
    record "$prefix" "$BIN/xwatch" --count "$PHOTO_COUNT" --timeout 120 --settle 300 \
      -- "$BIN/ref_windows" --pictures "$PHOTO_COLUMNS" "${PHOTOS[@]}"
  fi
}

suite_photos() {
  say "photos: making $PHOTO_COUNT photos of 2 MP"
  photos
  printf 'meta key=photos count=%s bytes=%s\n' "$PHOTO_COUNT" "$(cat -- "${PHOTOS[@]}" | wc -c)" >>"$RAW"
  local config r prog
  for config in bare wmc; do
    say "photos: start-up with $PHOTO_COUNT different photos, $config, $(reps 7 2) runs of each"
    for ((r = 1; r <= $(reps 7 2); r++)); do
      for prog in program ref; do
        session "$config" m_photos "$prog" "$r"
      done
    done
  done
}

# --- 4: idle ------------------------------------------------------------------------------------------------------

m_idle() {  # PROG REP
  local prog=$1 prefix="suite=idle config=$CONFIG prog=$1 rep=$2"
  if [[ $prog == program ]]; then
    seed_posters 16
    record "$prefix" "$BIN/xwatch" --count 16 --timeout 60 --settle 1000 --then idle:10 -- "$PROGRAM"
  else
    record "$prefix" "$BIN/xwatch" --count 16 --timeout 60 --settle 1000 --then idle:10 \
      -- "$BIN/ref_windows" 16 "$POSTER_JPG"
  fi
}

suite_idle() {
  local r prog
  say "idle: 16 posters for 10 s with openbox and picom ($(reps 3 1) runs of each, side by side)"
  for ((r = 1; r <= $(reps 3 1); r++)); do
    for prog in program ref; do
      session wmc m_idle "$prog" "$r" &
    done
  done
  wait
}

# --- 5: pointer moves -------------------------------------------------------------------------------------------------

m_pointer_harness() {
  record_lines "suite=pointer_harness config=$CONFIG" "$BIN/harness_pointer" 10000 "$(reps 5 2)"
}

m_motion() {  # PROG REP
  local prog=$1 prefix="suite=motion config=$CONFIG prog=$1 rep=$2"
  local drive
  drive="run:\"$BIN/xmotion\" \$XW_WINDOWS 1000 $(reps 2000 1000) \$XW_PID"
  if [[ $prog == program ]]; then
    seed_posters 1 "" 10 10
    record "$prefix" "$BIN/xwatch" --count 1 --timeout 60 --settle 300 --then "$drive" -- "$PROGRAM"
  else
    record "$prefix" "$BIN/xwatch" --count 1 --timeout 60 --settle 300 --then "$drive" \
      -- "$BIN/ref_windows" 1 "$POSTER_JPG" --follow-mask
  fi
}

suite_pointer() {
  local config r prog
  say "pointer: the handler in process, 10,000 moves"
  session wmc m_pointer_harness
  for config in bare wmc; do
    say "pointer: real motion at 1,000 moves/s, $config"
    for ((r = 1; r <= $(reps 3 1); r++)); do
      for prog in program ref; do
        session "$config" m_motion "$prog" "$r"
      done
    done
  done
}

# --- 8: pictures in: the region capture and the paste ------------------------------------------------------------

# wait_for CMD...: polls CMD for at most 20 s.
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The program running with one opaque poster, its window focused.
start_running_program() {
  seed_posters 1 "" 10 10
  xs_spawn "$PROGRAM"
  wait_for xs_windows_of_pid "$XS_LAST_PID" || return 1
  RUNNING_WINDOW=$(xs_windows_of_pid "$XS_LAST_PID" | head -n 1)
}

m_capture() {  # PROG REP
  local prog=$1 prefix="suite=capture config=$CONFIG prog=$1 rep=$2" size=1920x1080
  case $prog in
    program)
      start_running_program || return 1
      record "$prefix" "$BIN/xwatch" --any-pid --count 1 --size "$size" --timeout 30 --settle 300 \
        -- "$PROGRAM" --capture
      ;;
    ref)
      record "$prefix" "$BIN/xwatch" --count 1 --size "$size" --timeout 30 --settle 300 -- "$BIN/ref_capture"
      ;;
    flameshot)
      # Its daemon runs (as from the session's start) on a session bus of its own, quietly.
      mkdir -p "$XDG_CONFIG_HOME/flameshot"
      printf '[General]\nshowHelp=false\nshowStartupLaunchMessage=false\nshowDesktopNotification=false\n' \
        >"$XDG_CONFIG_HOME/flameshot/flameshot.ini"
      local bus=$XS_DIR/flameshot-bus
      dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" </dev/null >>"$LOGS/stderr.log" 2>&1 &
      xs_track "$!" dbus-daemon
      wait_for test -S "$bus" || return 1
      export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
      xs_spawn flameshot
      wait_for dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.flameshot.Flameshot
      record "$prefix" "$BIN/xwatch" --any-pid --count 1 --size "$size" --timeout 30 --settle 300 -- flameshot gui
      ;;
  esac
}

m_paste() {  # PROG REP
  local prog=$1 prefix="suite=paste config=$CONFIG prog=$1 rep=$2"
  xs_spawn xclip -quiet -selection clipboard -t image/png -i "$PASTE_PNG"
  wait_for bash -c 'xclip -selection clipboard -o -t TARGETS | grep -qx image/png' || return 1
  local size window
  case $prog in
    program)
      start_running_program || return 1
      window=$RUNNING_WINDOW
      size=3841x2161
      ;;
    ref)
      xs_spawn "$BIN/ref_paste"
      wait_for xs_windows_of_pid "$XS_LAST_PID" || return 1
      window=$(xs_windows_of_pid "$XS_LAST_PID" | head -n 1)
      size=3840x2160
      ;;
  esac
  xdotool mousemove 0 0 windowactivate --sync "$window" >/dev/null 2>&1
  record "$prefix" "$BIN/xwatch" --any-pid --count 1 --size "$size" --timeout 30 --settle 300 \
    -- xdotool key ctrl+v
}

suite_pictures() {
  PASTE_PNG=$WORK/paste-3840x2160.png
  if [[ ! -s $PASTE_PNG ]]; then
    say "making the 3840 x 2160 PNG to paste (gradient and noise)"
    /usr/bin/convert -size 3840x2160 gradient:'#204080-#e0c040' -attenuate 0.3 +noise Gaussian \
      "$PASTE_PNG.tmp.png" && mv -- "$PASTE_PNG.tmp.png" "$PASTE_PNG"
  fi
  printf 'meta key=paste_png bytes=%s\n' "$(stat -c %s "$PASTE_PNG")" >>"$RAW"
  local r prog
  say "pictures: --capture to the overlay painted on 1920 x 1080, and Ctrl+V with a 3840 x 2160 PNG, openbox"
  for ((r = 1; r <= $(reps 7 2); r++)); do
    for prog in program ref flameshot; do
      XS_SCREEN=1920x1080 session wm m_capture "$prog" "$r"
    done
    for prog in program ref; do
      XS_SCREEN=1920x1080 session wm m_paste "$prog" "$r"
    done
  done
}

# --- 10: a zoom step, and posters fitted to the screen ---------------------------------------------------------------

ZOOM_SCREEN=1920x1080

# The first visible window of a process, once it has one.
window_of() {
  local pid=$1 w
  for ((i = 0; i < 600; i++)); do
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    if [[ -n $w ]]; then
      echo "$w"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

m_zoom() {  # PROG REP
  local prog=$1 prefix="suite=zoom config=$CONFIG prog=$1 rep=$2" steps pid win
  steps=$(reps 21 7)
  case $prog in
    program100 | programfit)
      # At 100 % the window is the photo's size, 6001 x 4001; fitted to the 1920 x 1080 screen 26 %.
      seed_posters 1 "$BIG" 0 0
      printf '[View]\nZoom0=%s\n' "$([[ $prog == program100 ]] && echo 100 || echo 26)" >>"$(store_path)"
      xs_spawn "$PROGRAM"
      pid=$XS_LAST_PID
      win=$(window_of "$pid") || { echo "$prefix error=no_window" >>"$RAW"; return; }
      if [[ $prog == program100 ]]; then
        record "$prefix from=100" "$BIN/xzoom" --resizes "$win" "$steps" minus equal
      else
        record "$prefix from=26" "$BIN/xzoom" --resizes "$win" "$steps" equal minus
      fi
      ;;
    nsxiv)
      # nsxiv's own window, the screen's size, with the photo fitted; + and - step its zoom.
      xs_spawn nsxiv -g 1920x1080+0+0 "$BIG"
      pid=$XS_LAST_PID
      win=$(window_of "$pid") || { echo "$prefix error=no_window" >>"$RAW"; return; }
      record "$prefix" "$BIN/xzoom" "$win" "$steps" plus minus
      ;;
    ref100)
      record "$prefix" "$BIN/ref_resize" 6001 4001 5401 3601 "$steps"
      ;;
    reffit)
      record "$prefix" "$BIN/ref_resize" 1561 1041 1981 1321 "$steps"
      ;;
  esac
}

# 40 hard links of the big photo: different files, each decoded for its own poster.
view_photos() {
  local i
  mkdir -p -- "$WORK/view-photos"
  VIEW_PHOTOS=()
  for ((i = 0; i < 40; i++)); do
    [[ -e $WORK/view-photos/photo-$i.jpg ]] || ln -- "$BIG" "$WORK/view-photos/photo-$i.jpg"
    VIEW_PHOTOS+=("$WORK/view-photos/photo-$i.jpg")
  done
}

m_view_memory() {  # REP
  local server i
  server=$(xserver_pid)
  # Fitted to the 1920 x 1080 screen: 26 %, 1561 x 1041 windows, each 9 pixels right of the one before, so that
  # each shows a part of its own.
  {
    echo "[Setting]"
    echo "PosterCount=40"
    for ((i = 0; i < 40; i++)); do
      echo "LastPicture$i=${VIEW_PHOTOS[i]}"
      echo "BlendFunction$i=255"
      echo "Top$i=$((i * 15))"
      echo "Left$i=$((i * 9 * 15))"
      echo "ZPosition$i=2"
    done
    echo "[View]"
    for ((i = 0; i < 40; i++)); do echo "Zoom$i=26"; done
  } >"$(store_path)"
  record "suite=view_memory config=$CONFIG rep=$1 windows_bytes=$((40 * 1561 * 1041 * 4)) $("$TOP/bench/xmem.sh" "$server" | sed 's/xserver_/before_/g')" \
    "$BIN/xwatch" --count 40 --timeout 240 --settle 1000 --then "run:\"$TOP/bench/xmem.sh\" $server \$XW_PID" \
    -- "$PROGRAM"
}

suite_zoom() {
  big_picture
  local config r prog
  export XS_SCREEN=$ZOOM_SCREEN
  for config in bare wmc; do
    say "zoom: a zoom step on the 6000 x 4000 photo against nsxiv's, $config, $(reps 3 1) runs of each"
    for ((r = 1; r <= $(reps 3 1); r++)); do
      for prog in program100 programfit nsxiv ref100 reffit; do
        session "$config" m_zoom "$prog" "$r"
      done
    done
  done
  view_photos
  for config in bare wmc; do
    say "zoom: 40 posters of different 24 MP photos fitted to the screen, $config"
    for ((r = 1; r <= $(reps 2 1); r++)); do
      session "$config" m_view_memory "$r"
    done
  done
  unset XS_SCREEN
}

#!/usr/bin/env python3
"""Turns the benchmark's raw lines (key=value pairs, one measurement a line) into
report.md, with a plot of start-up time against the number of posters.

    report.py RAW REPORT_DIR [--plot]

--plot draws startup.png with matplotlib; without it, startup.dat and
startup.gp are written for gnuplot (run.sh runs it when gnuplot is there).
Every figure is a median over the runs, with min..max and the interquartile
range beside it; ratios are program median / reference median.
"""
import os
import statistics
import sys

RAW, OUT = sys.argv[1], sys.argv[2]
PLOT = "--plot" in sys.argv[3:]

CONFIG_NAMES = {
    "bare": "Xvfb alone",
    "wm": "Xvfb + openbox",
    "wmc": "Xvfb + openbox + picom",
    "kwin": "Xvfb + KWin",
}
FRAME_MS = 1000 / 60
PICTURE_BYTES = 6000 * 4000 * 4


def parse(path):
    rows = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            row = {}
            for tok in line.split():
                if "=" in tok:
                    k, v = tok.split("=", 1)
                    row[k] = v
            if row:
                rows.append(row)
    return rows


ROWS = parse(RAW)


def num(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return None


def select(**want):
    out = []
    for r in ROWS:
        if all(r.get(k) == str(v) for k, v in want.items()):
            out.append(r)
    return out


def values(rows, key):
    vs = [num(r.get(key)) for r in rows]
    return [v for v in vs if v is not None and v >= 0]


def med(vs):
    return statistics.median(vs) if vs else None


def iqr(vs):
    if len(vs) < 4:
        return None
    q = statistics.quantiles(vs, n=4, method="inclusive")
    return q[2] - q[0]


def fmt(v, digits=1):
    if v is None:
        return "–"
    if abs(v) >= 1000:
        return f"{v:,.0f}"
    return f"{v:.{digits}f}"


def spread(vs, digits=1):
    """'median (min–max, IQR x, n)'"""
    if not vs:
        return "–"
    s = f"{fmt(med(vs), digits)} ({fmt(min(vs), digits)}–{fmt(max(vs), digits)}"
    q = iqr(vs)
    if q is not None:
        s += f", IQR {fmt(q, digits)}"
    return s + f", n={len(vs)})"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def verdict(ok):
    if ok is None:
        return "–"
    return "met" if ok else "**missed**"


def meta(key):
    for r in ROWS:
        if r.get("meta") is None and r.get("key") == key:
            return r
    return {}


lines = []
w = lines.append

w("# Quillmere Veilpane benchmarks")
w("")
m = meta("machine")
v = meta("versions")
w(f"Machine: {m.get('cores', '?')} cores, {m.get('mem_gb', '?')} GB, Linux {m.get('kernel', '?')}; "
  f"Qt {v.get('qt', '?')}, openbox {v.get('openbox', '?')}, {v.get('picom', 'picom').replace('_', ' ')}, "
  f"KWin {v.get('kwin', '?')}, "
  f"feh {v.get('feh', '?')}, nsxiv {v.get('nsxiv', '?')}, libturbojpeg {v.get('turbojpeg', '?')}. "
  f"Load average at start {meta('load_start').get('load', '?').replace(',', ' ')}, "
  f"at the end {meta('load_end').get('load', '?').replace(',', ' ')}; "
  f"the suite took {meta('duration').get('seconds', '?')} s"
  + (" (quick run: fewer repetitions)." if meta("quick").get("value") == "1" else "."))
src = meta("source")
if src:
    changed = src.get("changed", "")
    w("")
    w(f"Program measured: commit {src.get('commit', '?')}"
      + (f", with uncommitted changes to {changed.replace(',', ', ')}." if changed else ", no uncommitted program changes."))
w("")
w("Each cell is the median, with (min–max, interquartile range when there are four runs or more, number "
  "of runs). Ratios are the program's median over the reference's median from the same run of this script. "
  "Every program is timed from outside by `bench/xwatch`: from just before its fork until the X server has "
  "all its windows viewable (mapped with every ancestor) and painted (first damage after that; for the big "
  "picture, damage covering the window's part on the screen). Each start-up has a fresh private X server.")
w("")

summary = []  # (what, figure, goal, verdict)

# --- 1. start-up ----------------------------------------------------------------------------------------------------
w("## 1. Start-up")
w("")
w("From the fork until every poster window is viewable and painted, for stores of 1, 16 and 255 posters with the "
  "built-in picture. Reference: `ref_windows`, the same number of frameless 320 × 240 windows at opacity 235/255 "
  "showing `resources/poster.jpg` at the same places. Goal: ≤ 1.10 × the reference at each size. KWin (KDE Plasma's "
  "window manager, compositing itself) shows a window only once the window answers its sync request, or after a "
  "second: under it the figures are until the screen shows the posters (`xwatch --shown`: the last poster's corner "
  "on the screen), painted or not before.")
w("")
w("| X session | posters | program painted, ms | reference painted, ms | ratio | goal ≤ 1.10 | program viewable, ms | reference viewable, ms |")
w("|---|---:|---|---|---:|---|---|---|")
plot = {}
for cfg in ("bare", "wm", "wmc", "kwin"):
    for n in ("1", "16", "255"):
        p = select(suite="startup", config=cfg, prog="program", n=n)
        r = select(suite="startup", config=cfg, prog="ref", n=n)
        if not p and not r:
            continue
        until = "shown_ms" if cfg == "kwin" else "painted_ms"
        pv, rv = values(p, until), values(r, until)
        rt = ratio(med(pv), med(rv))
        ok = None if rt is None else rt <= 1.10
        w(f"| {CONFIG_NAMES[cfg]} | {n} | {spread(pv)} | {spread(rv)} | {fmt(rt, 2)} | {verdict(ok)} | "
          f"{spread(values(p, 'viewable_ms'))} | {spread(values(r, 'viewable_ms'))} |")
        summary.append((f"start-up, {n} posters, {CONFIG_NAMES[cfg]}", f"{fmt(rt, 2)} × reference", "≤ 1.10 ×", verdict(ok)))
        plot.setdefault(cfg, {"program": [], "ref": []})
        if pv:
            plot[cfg]["program"].append((int(n), med(pv), min(pv), max(pv)))
        if rv:
            plot[cfg]["ref"].append((int(n), med(rv), min(rv), max(rv)))
before = [cfg_n for cfg_n in ((c, n) for c in ("bare", "wm", "wmc", "kwin") for n in ("1", "16", "255"))
          if select(suite="startup", config=cfg_n[0], prog="before", n=cfg_n[1])]
if before:
    w("")
    w("An earlier build of the program (`BENCH_STARTUP_BEFORE`), timed the same way in the same rounds:")
    w("")
    w("| X session | posters | earlier build, ms | × reference | × this build |")
    w("|---|---:|---|---:|---:|")
    for cfg, n in before:
        until = "shown_ms" if cfg == "kwin" else "painted_ms"
        bv = values(select(suite="startup", config=cfg, prog="before", n=n), until)
        pv = values(select(suite="startup", config=cfg, prog="program", n=n), until)
        rv = values(select(suite="startup", config=cfg, prog="ref", n=n), until)
        w(f"| {CONFIG_NAMES[cfg]} | {n} | {spread(bv)} | {fmt(ratio(med(bv), med(rv)), 2)} | "
          f"{fmt(ratio(med(bv), med(pv)), 2)} |")
errors = [r for r in select(suite="startup") if "error" in r or "status" in r]
if errors:
    w("")
    w(f"{len(errors)} start-up run(s) did not complete (timeouts or errors) and are left out: "
      + "; ".join(f"{r.get('config')}/{r.get('prog')}/{r.get('n')}: {r.get('error', 'status ' + r.get('status', '?'))}"
                  for r in errors[:6]))
bd = select(suite="startup_breakdown")
if bd:
    w("")
    w("Where the program's start-up goes with 255 posters (in process, `harness_startup`, Xvfb alone, median ms):")
    w("")
    w("| stage | wall, ms | the main thread's CPU, ms |")
    w("|---|---:|---:|")
    keys = {}
    for r in bd:
        for k, val in r.items():
            if k in ("suite", "config", "n", "rep"):
                continue
            if num(val) is not None:
                keys.setdefault(k, []).append(num(val))
    labels = {
        "construct": "255 PosterWindow constructors (picture, icon, menu)",
        "show": "255 restore() calls (stored record, native window, show, placement)",
        "exposed": "event loop until every window is exposed and painted",
        "total": "total",
        "decode_builtin": "for scale: 255 decodes of the built-in picture (the program decodes it once)",
        "round_trip": "for scale: one X round trip",
        "rss_kb": "RSS afterwards, kB",
    }
    for k in ("construct", "show", "exposed", "total", "decode_builtin", "round_trip", "rss_kb"):
        if k in keys:
            cpu = keys.get(k + "_cpu")
            cpu_cell = fmt(med(cpu), 1) if cpu else ""
            w(f"| {labels[k]} | {fmt(med(keys[k]), 3 if k == 'round_trip' else 1)} | {cpu_cell} |")
    w("")
    w("The gap between a stage's wall time and its CPU time is time spent waiting, mostly on the X server.")
w("")
if PLOT and plot:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(7.5, 4.8), dpi=110)
    colours = {"bare": "tab:blue", "wm": "tab:orange", "wmc": "tab:green", "kwin": "tab:purple"}
    for cfg, series in plot.items():
        for prog, style in (("program", "-o"), ("ref", "--s")):
            pts = sorted(series[prog])
            if not pts:
                continue
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            lo = [p[1] - p[2] for p in pts]
            hi = [p[3] - p[1] for p in pts]
            ax.errorbar(xs, ys, yerr=[lo, hi], fmt=style, color=colours[cfg], capsize=3,
                        label=f"{'program' if prog == 'program' else 'ref_windows'}, {CONFIG_NAMES[cfg]}")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xticks([1, 16, 255])
    ax.set_xticklabels(["1", "16", "255"])
    ax.set_xlabel("posters (windows)")
    ax.set_ylabel("start-up until all painted, ms (median, min–max)")
    ax.set_title("Start-up time against poster count")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(OUT, "startup.png"))
    w("![Start-up time against poster count](startup.png)")
    w("")
elif plot:
    with open(os.path.join(OUT, "startup.dat"), "w") as f:
        for cfg, series in plot.items():
            for prog in ("program", "ref"):
                f.write(f"# {cfg} {prog}\n")
                for p in sorted(series[prog]):
                    f.write(f"{p[0]} {p[1]:.3f} {p[2]:.3f} {p[3]:.3f}\n")
                f.write("\n\n")
    with open(os.path.join(OUT, "startup.gp"), "w") as f:
        f.write(f'set terminal pngcairo size 800,520\nset output "{os.path.join(OUT, "startup.png")}"\n'
                'set logscale xy\nset xlabel "posters"\nset ylabel "start-up, ms"\nset key left top\n')
        items = []
        idx = 0
        for cfg, series in plot.items():
            for prog in ("program", "ref"):
                items.append(f'"{os.path.join(OUT, "startup.dat")}" index {idx} using 1:2:3:4 with yerrorlines '
                             f'title "{prog}, {CONFIG_NAMES[cfg]}"')
                idx += 1
        f.write("plot " + ", ".join(items) + "\n")
    w("![Start-up time against poster count](startup.png)")
    w("")

# --- 6. memory per poster -------------------------------------------------------------------------------------------
w("## 6. Memory per poster")
w("")
w("Resident memory (VmRSS) once every window is painted and 0.3–0.5 s have passed, from the start-up runs; the "
  "slope is a least-squares line through the medians at 1, 16 and 255 posters.")
w("")
w("| X session | program RSS at 1 / 16 / 255, MB | reference RSS at 1 / 16 / 255, MB | program kB/poster | reference kB/poster | ratio |")
w("|---|---|---|---:|---:|---:|")


def slope(points):
    if len(points) < 2:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else None


for cfg in ("bare", "wm", "wmc"):
    cells = {}
    for prog in ("program", "ref"):
        pts = []
        for n in ("1", "16", "255"):
            vs = values(select(suite="startup", config=cfg, prog=prog, n=n), "rss_kb")
            if vs:
                pts.append((int(n), med(vs)))
        cells[prog] = pts
    if not cells["program"] and not cells["ref"]:
        continue
    sp, sr = slope(cells["program"]), slope(cells["ref"])
    w(f"| {CONFIG_NAMES[cfg]} | {' / '.join(fmt(p[1] / 1024) for p in cells['program'])} | "
      f"{' / '.join(fmt(p[1] / 1024) for p in cells['ref'])} | {fmt(sp)} | {fmt(sr)} | {fmt(ratio(sp, sr), 2)} |")
    if cfg == "bare":
        summary.append(("memory per poster (Xvfb alone)", f"{fmt(sp)} kB vs {fmt(sr)} kB ({fmt(ratio(sp, sr), 2)} ×)",
                        "slope vs the reference's", "see §6"))
w("")
for cfg in ("bare",):
    p = select(suite="startup", config=cfg, prog="program", n="255")
    r = select(suite="startup", config=cfg, prog="ref", n="255")
    if p and r:
        def part(rows, key):
            return fmt(med(values(rows, key)) / 1024 if values(rows, key) else None)
        w(f"At 255 posters ({CONFIG_NAMES[cfg]}), program / reference in MB: anonymous {part(p, 'anon_kb')} / "
          f"{part(r, 'anon_kb')}, shared memory (backing stores) {part(p, 'shmem_kb')} / {part(r, 'shmem_kb')}, "
          f"file-backed {part(p, 'file_kb')} / {part(r, 'file_kb')}.")
        w("")

# --- 2. big picture -------------------------------------------------------------------------------------------------
w("## 2. Opening a big picture")
w("")
big = meta("big_picture")
w(f"A 6000 × 4000 JPEG ({fmt(num(big.get('bytes')) / 1e6 if big else None)} MB, gradient and noise, quality 90) as "
  "the poster's stored picture: from the fork until the 6001 × 4001 window is viewable and its part on the screen "
  "painted. References: `ref_turbojpeg show` (tjDecompress2 into 32-bit BGRX in a shared-memory segment, one "
  "MIT-SHM put into a 6001 × 4001 window), `feh --borderless` (its window is the screen's size) and, timed the same "
  "way, `nsxiv -b -z 100 -g <the screen's size>` (the picture at its size in a window of the screen's size, no bar; "
  "nsxiv decodes with imlib2 as feh does). Goals: ≤ 1.10 × "
  "decode + upload, faster than feh and nsxiv, peak memory (VmHWM) ≤ 1.3 × the picture's 32-bit size "
  f"({PICTURE_BYTES / 1e6:.0f} MB, so ≤ {1.3 * PICTURE_BYTES / 1e6:.1f} MB).")
w("")
w("| X session | program, ms | ref_turbojpeg, ms | feh, ms | nsxiv, ms | × decode+upload | goal ≤ 1.10 | × feh | goal < 1 | × nsxiv | goal < 1 | program VmHWM, MB | ref VmHWM, MB | feh VmHWM, MB | nsxiv VmHWM, MB | goal ≤ 124.8 MB |")
w("|---|---|---|---|---|---:|---|---:|---|---:|---|---|---|---|---|---|")
for cfg in ("bare", "wmc"):
    p = select(suite="open", config=cfg, prog="program")
    r = select(suite="open", config=cfg, prog="ref")
    fe = select(suite="open", config=cfg, prog="feh")
    ns = select(suite="open", config=cfg, prog="nsxiv")
    if not p:
        continue
    pv, rv, fv = values(p, "painted_ms"), values(r, "painted_ms"), values(fe, "painted_ms")
    nv = values(ns, "painted_ms")
    r1, r2, r3 = ratio(med(pv), med(rv)), ratio(med(pv), med(fv)), ratio(med(pv), med(nv))
    hw = [x * 1024 / 1e6 for x in values(p, "hwm_kb")]
    ok1 = None if r1 is None else r1 <= 1.10
    ok2 = None if r2 is None else r2 < 1
    ok4 = None if r3 is None else r3 < 1
    ok3 = None if not hw else med(hw) <= 1.3 * PICTURE_BYTES / 1e6
    w(f"| {CONFIG_NAMES[cfg]} | {spread(pv)} | {spread(rv)} | {spread(fv)} | {spread(nv)} | {fmt(r1, 2)} | "
      f"{verdict(ok1)} | {fmt(r2, 2)} | {verdict(ok2)} | {fmt(r3, 2)} | {verdict(ok4)} | {spread(hw)} | "
      f"{spread([x * 1024 / 1e6 for x in values(r, 'hwm_kb')])} | "
      f"{spread([x * 1024 / 1e6 for x in values(fe, 'hwm_kb')])} | "
      f"{spread([x * 1024 / 1e6 for x in values(ns, 'hwm_kb')])} | {verdict(ok3)} |")
    summary.append((f"big picture vs decode+upload, {CONFIG_NAMES[cfg]}", f"{fmt(r1, 2)} ×", "≤ 1.10 ×", verdict(ok1)))
    summary.append((f"big picture vs feh, {CONFIG_NAMES[cfg]}", f"{fmt(r2, 2)} ×", "< 1 ×", verdict(ok2)))
    summary.append((f"big picture vs nsxiv, {CONFIG_NAMES[cfg]}", f"{fmt(r3, 2)} ×", "< 1 ×", verdict(ok4)))
    summary.append((f"big picture peak memory, {CONFIG_NAMES[cfg]}", f"{fmt(med(hw))} MB", "≤ 124.8 MB", verdict(ok3)))
geo = [r.get("geometry") for r in select(suite="open", prog="feh") if r.get("geometry")]
ngeo = [r.get("geometry") for r in select(suite="open", prog="nsxiv") if r.get("geometry")]
if geo or ngeo:
    w("")
    w(f"feh's window: {geo[0] if geo else '–'}; nsxiv's: {ngeo[0] if ngeo else '–'}.")
# What the window's size alone costs from the map on: `ref_turbojpeg map`'s painted_ms less its ready_ms.
map_lines = []
for cfg in ("bare", "wmc"):
    def after_map(prog):
        rows = select(suite="open", config=cfg, prog=prog)
        return [num(r.get("painted_ms")) - num(r.get("ready_ms")) for r in rows
                if num(r.get("painted_ms")) is not None and num(r.get("ready_ms")) is not None]
    big_map, screen_map = after_map("map_picture"), after_map("map_screen")
    if big_map and screen_map:
        map_lines.append(f"{CONFIG_NAMES[cfg]}: {spread(big_map)} for the picture's size against "
                         f"{spread(screen_map)} for the screen's")
if map_lines:
    w("")
    w("From the map until the window's part on the screen is painted, for a window of the picture's size (6001 × "
      "4001, the poster's) and one of the screen's (feh's and nsxiv's), each with a filled pixmap as its background "
      "(`ref_turbojpeg map`, no program work at all), ms: " + "; ".join(map_lines) + ".")
ip = {r.get("name") or r.get("_name"): r for r in []}
inproc_p = {}
inproc_r = {}
with open(RAW, encoding="utf-8", errors="replace") as f:
    for line in f:
        toks = line.split()
        if not toks or not toks[0].startswith("suite=open_inproc"):
            continue
        prog = toks[1].split("=", 1)[1] if len(toks) > 1 else "?"
        if len(toks) > 2 and "=" not in toks[2]:
            row = dict(t.split("=", 1) for t in toks[3:] if "=" in t)
            (inproc_p if prog == "program" else inproc_r)[toks[2]] = row
        else:
            for t in toks[2:]:
                if "=" in t:
                    k, val = t.split("=", 1)
                    (inproc_p if prog == "program" else inproc_r).setdefault("_kv", {})[k] = val
if inproc_p:
    w("")
    w("In process (`harness_open` under Qt's offscreen platform, `ref_turbojpeg decode`), median (min–max) ms:")
    w("")
    w("| step | program | reference |")
    w("|---|---|---|")

    def cell(row):
        if not row:
            return "–"
        return f"{fmt(num(row.get('median')))} ({fmt(num(row.get('min')))}–{fmt(num(row.get('max')))})"
    w(f"| read the whole file (the loader's completeness check) | {cell(inproc_p.get('read_all'))} | |")
    w(f"| decode alone (Qt's JPEG reader / tjDecompress2 into new memory) | {cell(inproc_p.get('qt_decode'))} | {cell(inproc_r.get('decode'))} |")
    w(f"| decode into memory already in use | | {cell(inproc_r.get('decode_warm'))} |")
    w(f"| `qv::loadPicture` | {cell(inproc_p.get('load'))} | |")
    w(f"| `PosterWindow::openPicture` | {cell(inproc_p.get('open'))} | |")
    w(f"| first paint into the window's backing store / one copy into a new 32-bit buffer | {cell(inproc_p.get('paint'))} | {cell(inproc_r.get('copy'))} |")
    po = num((inproc_p.get("open_paint") or {}).get("median"))
    rd = num((inproc_r.get("decode") or {}).get("median"))
    rc = num((inproc_r.get("copy") or {}).get("median"))
    tot = rd + rc if rd is not None and rc is not None else None
    w(f"| open + paint / decode + copy | {cell(inproc_p.get('open_paint'))} | {fmt(tot)} |")
    w("")
    w(f"In process the program takes {fmt(ratio(po, tot), 2)} × the reference's decode + copy.")
w("")

# --- 3. saving ------------------------------------------------------------------------------------------------------
w("## 3. Saving")
w("")
w("255 posters, everything painted and quiet for 0.5 s, then SIGTERM (Xvfb alone): until the store file has been "
  "replaced (inotify sees the rename) and until its lock file is removed, which the program does last, after the "
  "fsync of the file and the fsync of its folder: from then on the store is on disk. References, run in the "
  "same rounds right after each program run, on the same file system, writing the store the program wrote: "
  "`ref_write` (one write + fdatasync + rename) and `ref_write --locked`, the system calls of the store's own "
  "write in its order (the lock file opened, flock'ed, checked to be the one at its name, its lines written "
  "without a sync; the contents written to an unnamed file, fsync; the `.new` name cleared, the file linked in "
  "under it and renamed over the store; fsync of the folder; the lock removed, then closed). Timed inside. Goal: the store "
  "on disk within 2 × the locked write.")
w("")
rw = select(suite="ref_write")
rl = select(suite="ref_write_locked")
ref_write = med(values(rw, "write_ms"))
ref_locked = med(values(rl, "write_ms"))
ref_locked_rename = med(values(rl, "rename_ms"))
w("| reference | whole, ms | until the rename, ms | as a process, ms |")
w("|---|---|---|---|")
for name, rows in (("write + fdatasync + rename", rw), ("the locked write", rl)):
    if rows:
        w(f"| {name} | {spread(values(rows, 'write_ms'), 2)} | {spread(values(rows, 'rename_ms'), 2)} | "
          f"{spread(values(rows, 'process_ms'), 2)} |")
w("")
if rw:
    w(f"The store: {rw[0].get('bytes', '?')} bytes.")
    w("")
rx = select(suite="ref_exit")
ref_exit = med(values(rx, "term_ms")) if rx else None
if rx:
    w(f"Ending alone: `ref_windows` with 255 windows shown ends on SIGTERM (the default action, no handler) in "
      f"{spread(values(rx, 'term_ms'), 2)} ms, measured the same way; that much of the program's time to its end "
      "is the kernel and the X server letting go of 255 windows and their backing stores.")
    w("")


def per_round(prog_rows, prog_key, ref_rows, ref_key):
    """The median of program ÷ reference taken round by round."""
    refs = {r.get("rep"): num(r.get(ref_key)) for r in ref_rows}
    rs = [num(p.get(prog_key)) / refs[p.get("rep")] for p in prog_rows
          if num(p.get(prog_key)) is not None and num(p.get(prog_key)) >= 0 and refs.get(p.get("rep"))]
    return med(rs)


p = [r for r in select(suite="save", prog="program") if "term_ms" in r]
if p:
    sv, uv, tv = values(p, "store_ms"), values(p, "unlock_ms"), values(p, "term_ms")
    w("| | ms | ÷ locked write | per round | ÷ write + fdatasync + rename |")
    w("|---|---|---:|---:|---:|")
    w(f"| SIGTERM → store on disk (lock removed) | {spread(uv, 2)} | {fmt(ratio(med(uv), ref_locked), 2)} | "
      f"{fmt(per_round(p, 'unlock_ms', rl, 'write_ms'), 2)} | "
      f"{fmt(ratio(med(uv), ref_write), 2)} |")
    w(f"| SIGTERM → store replaced (rename) | {spread(sv, 2)} | {fmt(ratio(med(sv), ref_locked_rename), 2)} "
      f"(to its rename) | {fmt(per_round(p, 'store_ms', rl, 'rename_ms'), 2)} | "
      f"{fmt(ratio(med(sv), ref_write), 2)} |")
    w(f"| SIGTERM → process ended | {spread(tv, 2)} | | | {fmt(ratio(med(tv), ref_exit), 2)} × ending alone |")
    b = [r for r in select(suite="save", prog="before") if "term_ms" in r]
    if b:
        bu, bs = values(b, "unlock_ms"), values(b, "store_ms")
        w(f"| the earlier build (`BENCH_SAVE_BEFORE`), on disk | {spread(bu, 2)} | {fmt(ratio(med(bu), ref_locked), 2)} | "
          f"{fmt(per_round(b, 'unlock_ms', rl, 'write_ms'), 2)} | "
          f"{fmt(ratio(med(bu), ref_write), 2)} |")
        w(f"| the earlier build, replaced | {spread(bs, 2)} | {fmt(ratio(med(bs), ref_locked_rename), 2)} (to its rename) | "
          f"{fmt(per_round(b, 'store_ms', rl, 'rename_ms'), 2)} | "
          f"{fmt(ratio(med(bs), ref_write), 2)} |")
    w("")
    # Compared round by round: the program and the references of one round see the same machine load (other
    # writers share the disk), which the medians of a whole run do not.
    rt = per_round(p, "unlock_ms", rl, "write_ms")
    ok = None if rt is None else rt <= 2
    w(f"Goal: the store on disk within 2 × the locked write, judged by the median of the rounds' own ratios: "
      f"{fmt(rt, 2)} ×, {verdict(ok)} (the ratio of the whole run's medians: {fmt(ratio(med(uv), ref_locked), 2)} ×).")
    summary.append(("save at SIGTERM, 255 posters, Xvfb alone",
                    f"store on disk {fmt(rt, 2)} × the locked write, round by round ({fmt(ratio(med(uv), ref_locked), 2)} × "
                    f"by medians; replaced {fmt(per_round(p, 'store_ms', rl, 'rename_ms'), 2)} × its rename); "
                    f"ended {fmt(ratio(med(tv), ref_exit), 2)} × ending alone", "≤ 2 ×", verdict(ok)))
other = [r for r in select(suite="startup", prog="program", n="255") if "term_ms" in r]
if other:
    w("")
    w("The same SIGTERM at the end of the start-up runs with 255 posters (no reference in those rounds), ms: "
      + "; ".join(f"{CONFIG_NAMES[c]}: replaced {spread(values(rows, 'store_ms'), 2)}, on disk "
                  f"{spread(values(rows, 'unlock_ms'), 2)}"
                  for c in ("bare", "wm", "wmc")
                  for rows in [[r for r in other if r.get("config") == c]] if rows) + ".")


sb = select(suite="save_breakdown")
if sb:
    w("")
    w("Where the quit's time goes (in process, `harness_save`, 255 posters shown, ms):")
    w("")
    w("| X session | positions (2 × 255 round trips) | the same asked in one go | store alone (records, flush) | the quit's save as the program runs it |")
    w("|---|---:|---:|---:|---:|")
    for cfg in ("bare", "wm", "wmc"):
        rows = select(suite="save_breakdown", config=cfg)
        if not rows:
            continue
        kv = {}
        for r in rows:
            for k in ("positions", "positions_batch", "store_only", "save_and_quit"):
                if k in r:
                    kv[k] = num(r[k])
        w(f"| {CONFIG_NAMES[cfg]} | {fmt(kv.get('positions'))} | {fmt(kv.get('positions_batch'))} | "
          f"{fmt(kv.get('store_only'))} | {fmt(kv.get('save_and_quit'))} |")
st = select(suite="strace")
if st:
    s = st[0]
    ok = s.get("renames_of_store") == "1"
    w("")
    w(f"`strace -f -e trace=rename,renameat,renameat2,openat,fsync,fdatasync` over a whole run with 255 posters "
      f"({CONFIG_NAMES.get(s.get('config'), '?')}): {s.get('renames_of_store')} rename onto the store file in the "
      f"whole run; after the SIGTERM, {s.get('quit_opens_for_write')} opens for writing in the store's folder and "
      f"{s.get('quit_syncs')} fsync/fdatasync calls. Goal: exactly one replacement per quit: {verdict(ok)}.")
    summary.append(("store replacements per quit (strace)", s.get("renames_of_store", "?"), "exactly 1", verdict(ok)))
    path = os.path.join(OUT, "logs", "strace-store.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            body = [ln.rstrip() for ln in f if ln.strip()]
        if body:
            w("")
            w("The quit's calls on the store's folder (from the signal on):")
            w("")
            w("```")
            for ln in body[:20]:
                w(ln[:300])
            w("```")
w("")

# --- 4. idle --------------------------------------------------------------------------------------------------------
w("## 4. Idle")
w("")
w("16 posters shown (Xvfb + openbox + picom), 1 s after the last paint, then 10 s in which nothing happens: "
  "context switches summed over every thread (/proc/PID/task/*/status) and CPU time (utime + stime of "
  "/proc/PID/stat). Goal: no periodic wake-ups.")
w("")
w("| program | threads | voluntary switches | involuntary switches | CPU, ms | wake-ups per second |")
w("|---|---:|---|---|---|---:|")
idle_med = {}
for prog in ("program", "ref"):
    rows = select(suite="idle", prog=prog)
    if not rows:
        continue
    vol, nv = values(rows, "idle_vol"), values(rows, "idle_nonvol")
    tck = [num(r.get("idle_ticks")) * 1000 / num(r.get("clk_tck", 100)) for r in rows if num(r.get("idle_ticks")) is not None]
    secs = med(values(rows, "idle_s")) or 10
    total = [a + b for a, b in zip(vol, nv)]
    idle_med[prog] = med(total)
    w(f"| {'quillmere-veilpane' if prog == 'program' else 'ref_windows'} | {fmt(med(values(rows, 'idle_threads')), 0)} | "
      f"{spread(vol, 0)} | {spread(nv, 0)} | {spread(tck, 0)} | {fmt(med(total) / secs if total else None, 2)} |")
if "program" in idle_med:
    ok = idle_med["program"] is not None and idle_med["program"] < 10
    summary.append(("idle wake-ups, 16 posters, 10 s", f"{fmt(idle_med['program'], 0)} switches "
                    f"(reference {fmt(idle_med.get('ref'), 0)})", "no periodic wake-ups (< 1 per s)", verdict(ok)))
w("")

# --- 5. pointer moves -----------------------------------------------------------------------------------------------
w("## 5. Pointer moves")
w("")
w("In process (`harness_pointer`, xcb on Xvfb + openbox + picom): 10,000 pointer-move events sent to "
  "a translucent poster's picture (each sets the full shape, then the holed one) and one X round trip, per move; the "
  "reference is the toolkit alone on a plain translucent QWidget: one `setMask` per move (the holed shape), and "
  "two (full, then holed: the same shape changes as the handler).")
w("")
ph = {}
with open(RAW, encoding="utf-8", errors="replace") as f:
    for line in f:
        toks = line.split()
        if toks and toks[0] == "suite=pointer_harness" and len(toks) > 2 and "=" not in toks[2]:
            ph[toks[2]] = dict(t.split("=", 1) for t in toks[3:] if "=" in t)
if ph:
    w("| what | µs per move, median (min–max) over rounds |")
    w("|---|---|")
    names = {
        "program_move": "program: event, handler + round trip",
        "program_calls": "program: delivering and handling the events alone (before the round trip)",
        "program_deferred": "program: what the event loop does afterwards",
        "ref_mask1": "reference: one setMask per move",
        "ref_mask2": "reference: two setMask per move",
    }
    for k in ("program_move", "program_calls", "program_deferred", "ref_mask1", "ref_mask2"):
        row = ph.get(k)
        if row:
            w(f"| {names[k]} | {fmt(num(row.get('median')), 2)} ({fmt(num(row.get('min')), 2)}–{fmt(num(row.get('max')), 2)}) |")
    pm = num((ph.get("program_move") or {}).get("median"))
    r1 = num((ph.get("ref_mask1") or {}).get("median"))
    r2 = num((ph.get("ref_mask2") or {}).get("median"))
    w("")
    w(f"Program ÷ one setMask: {fmt(ratio(pm, r1), 2)}; program ÷ two setMask: {fmt(ratio(pm, r2), 2)}.")
    summary.append(("pointer move handler", f"{fmt(pm, 1)} µs ({fmt(ratio(pm, r1), 2)} × one setMask, "
                    f"{fmt(ratio(pm, r2), 2)} × two)", "report", "–"))
w("")
w("Real motion: XTEST moves the pointer over the poster 1,000 times a second (`xmotion`); the program's bounding-shape "
  "changes are counted as they arrive, and after the last move the time until the shape has its hole beside the "
  "last position is the lag. Goal: the last shape within one frame (16.7 ms) of the last move.")
w("")
w("| X session | program | moves | shape changes seen | lag after the last move, ms | goal ≤ 16.7 ms | CPU during the drive, ms |")
w("|---|---|---:|---|---|---|---|")
for cfg in ("bare", "wmc"):
    for prog in ("program", "ref"):
        rows = select(suite="motion", config=cfg, prog=prog)
        if not rows:
            continue
        lag = values(rows, "lag_ms")
        ok = None if not lag else med(lag) <= FRAME_MS and len(lag) == len(rows)
        w(f"| {CONFIG_NAMES[cfg]} | {'quillmere-veilpane' if prog == 'program' else 'ref_windows --follow-mask'} | "
          f"{rows[0].get('sent', '?')} | {spread(values(rows, 'shapes_total'), 0)} | {spread(lag, 2)} | "
          f"{verdict(ok) if prog == 'program' else '–'} | {spread(values(rows, 'cpu_ms'), 0)} |")
        if prog == "program":
            summary.append((f"pointer lag at 1,000 moves/s, {CONFIG_NAMES[cfg]}", f"{fmt(med(lag), 2)} ms", "≤ 16.7 ms", verdict(ok)))
w("")

# --- 7. thirty posters of one photo ------------------------------------------------------------------------------
mem = [r for r in select(suite="memory", prog="program") if "painted_ms" in r]
if mem:
    pic = num(meta("memory_picture").get("bytes")) or PICTURE_BYTES
    w("## 7. Thirty posters of one 24 MP photo")
    w("")
    w(f"30 posters showing the same 6000 × 4000 JPEG (Xvfb + openbox + picom: posters larger than the screen all "
      f"stand at its corner, and without a compositor the server never paints those under the top one), once all "
      f"30 are painted and 1 s has passed. Reference: one picture decoded, 6000 × 4000 × 4 bytes = "
      f"{pic / 1e6:.0f} MB. The program's memory: its peak (VmHWM) with what of it is anonymous (decoded pictures) "
      f"and shared memory (the windows' MIT-SHM backing stores); the X server's: the growth of the Xvfb process's "
      f"anonymous memory (RssAnon: the redirected windows' pixmaps the compositor reads) and of its whole RSS "
      f"(which also counts the clients' shared segments it has mapped), and what the X-Resource extension charges "
      f"the program's client with (xrestop's pixmap bytes).")
    w("")

    def mb(rows, key, base=None):
        vs = []
        for r in rows:
            a = num(r.get(key))
            b = num(r.get(base)) if base else 0
            if a is not None and b is not None:
                vs.append((a - b) * 1024 / 1e6)
        return vs

    rows = [
        ("program peak (VmHWM)", mb(mem, "hwm_kb")),
        ("— anonymous (RssAnon)", mb(mem, "anon_kb")),
        ("— shared memory (RssShmem)", mb(mem, "shmem_kb")),
        ("X server: growth of RssAnon", mb(mem, "xserver_anon_kb", "before_anon_kb")),
        ("X server: growth of VmRSS", mb(mem, "xserver_rss_kb", "before_rss_kb")),
        ("X server: the program's pixmaps (X-Resource)",
         [num(r.get("client_pixmap_bytes")) / 1e6 for r in mem if num(r.get("client_pixmap_bytes")) is not None]),
    ]
    w("| memory | MB | × one decoded picture |")
    w("|---|---|---:|")
    for label, vs in rows:
        w(f"| {label} | {spread(vs, 0)} | {fmt(ratio(med(vs), pic / 1e6), 1)} |")
    w("")
    w(f"Until all 30 were painted: {spread(values(mem, 'painted_ms'), 0)} ms; the program's pixmaps: "
      f"{mem[0].get('client_pixmaps', '?')}.")
    w("")
    hv = mb(mem, "hwm_kb")
    xv = mb(mem, "xserver_anon_kb", "before_anon_kb")
    summary.append(("30 posters of one 24 MP photo: program peak memory",
                    f"{fmt(med(hv), 0)} MB = {fmt(ratio(med(hv), pic / 1e6), 1)} × one decoded picture", "report", "see §7"))
    summary.append(("30 posters of one 24 MP photo: X server growth",
                    f"{fmt(med(xv), 0)} MB = {fmt(ratio(med(xv), pic / 1e6), 1)} × one decoded picture", "report", "see §7"))

# --- 8. start-up with sixteen photos ---------------------------------------------------------------------------------
ph = select(suite="photos")
if ph:
    pm = meta("photos")
    w("## 8. Start-up with 16 different photos")
    w("")
    w(f"16 posters, each showing a photo of its own (1728 × 1152, 2 MP, plasma fractals made by ImageMagick with "
      f"fixed seeds, quality 90, {fmt(num(pm.get('bytes')) / 1e6 if pm else None)} MB together), four a row 56 and "
      f"34 pixels apart: from the fork until all 16 windows are viewable and painted. Reference: `ref_windows "
      f"--pictures`, the same 16 windows (each the program's poster size, at the same places, opacity 235/255), "
      f"each picture read on its own.")
    w("")
    w("| X session | program painted, ms | reference painted, ms | ratio | program RSS, MB | reference RSS, MB |")
    w("|---|---|---|---:|---|---|")
    for cfg in ("bare", "wm", "wmc"):
        p = [r for r in select(suite="photos", config=cfg, prog="program") if "painted_ms" in r]
        r = [x for x in select(suite="photos", config=cfg, prog="ref") if "painted_ms" in x]
        if not p and not r:
            continue
        pv, rv = values(p, "painted_ms"), values(r, "painted_ms")
        rt = ratio(med(pv), med(rv))
        w(f"| {CONFIG_NAMES[cfg]} | {spread(pv)} | {spread(rv)} | {fmt(rt, 2)} | "
          f"{spread([x / 1024 for x in values(p, 'rss_kb')])} | {spread([x / 1024 for x in values(r, 'rss_kb')])} |")
        summary.append((f"start-up, 16 different 2 MP photos, {CONFIG_NAMES[cfg]}", f"{fmt(rt, 2)} × reference",
                        "report", "see §8"))
    bad = [r for r in ph if "error" in r or "status" in r]
    if bad:
        w("")
        w(f"{len(bad)} run(s) did not complete and are left out.")
    w("")

# --- 9: pictures in: the region capture and the paste -----------------------------------------------------------
cap = select(suite="capture")
pas = select(suite="paste")
if cap or pas:
    w("## 9. Pictures in: a region capture and a paste")
    w("")
    w("Under openbox on a 1920 × 1080 Xvfb, each run on a fresh X server. The capture: from the fork of "
      "`quillmere-veilpane --capture`, handed to the program already running, until the capture's window over the "
      "screen is viewable and painted; against `ref_capture`, a bare Qt program that grabs the root window and shows "
      "it full screen, and Debian's Flameshot (`flameshot gui`, its daemon running on a session bus of its own). "
      "Goal: ≤ 1.2 × the reference, and faster than Flameshot. The paste: from the fork of `xdotool key ctrl+v` "
      "on the focused poster, with `xclip` offering a 3840 × 2160 PNG "
      f"({num(meta('paste_png').get('bytes', 0)) / 1e6:.1f} MB), until the new poster is viewable and painted; "
      "against `ref_paste`, a running Qt program that on Ctrl+V reads the clipboard's PNG, decodes it and maps a "
      "window showing it. Goal: ≤ 1.2 × the reference. The program writes the PNG file on a thread of its own "
      "meanwhile.")
    w("")
    w("| figure | program painted, ms | reference painted, ms | ratio | goal | Flameshot painted, ms | × Flameshot | goal < 1 |")
    w("|---|---|---|---:|---|---|---:|---|")
    cfg = "wm"
    pv = values(select(suite="capture", config=cfg, prog="program"), "painted_ms")
    rv = values(select(suite="capture", config=cfg, prog="ref"), "painted_ms")
    fv = values(select(suite="capture", config=cfg, prog="flameshot"), "painted_ms")
    r1, r2 = ratio(med(pv), med(rv)), ratio(med(pv), med(fv))
    ok1 = None if r1 is None else r1 <= 1.2
    ok2 = None if r2 is None else r2 < 1
    w(f"| --capture to the overlay | {spread(pv)} | {spread(rv)} | {fmt(r1, 2)} | {verdict(ok1)} | {spread(fv)} | "
      f"{fmt(r2, 2)} | {verdict(ok2)} |")
    summary.append(("--capture to the overlay painted, 1920 × 1080", f"{fmt(r1, 2)} × reference", "≤ 1.2 ×",
                    verdict(ok1)))
    summary.append(("--capture to the overlay painted, vs Flameshot", f"{fmt(r2, 2)} × flameshot gui", "< 1 ×",
                    verdict(ok2)))
    pv = values(select(suite="paste", config=cfg, prog="program"), "painted_ms")
    rv = values(select(suite="paste", config=cfg, prog="ref"), "painted_ms")
    r3 = ratio(med(pv), med(rv))
    ok3 = None if r3 is None else r3 <= 1.2
    w(f"| Ctrl+V with a 3840 × 2160 PNG to the poster | {spread(pv)} | {spread(rv)} | {fmt(r3, 2)} | {verdict(ok3)} "
      "| | | |")
    summary.append(("Ctrl+V with a 3840 × 2160 PNG to the poster painted", f"{fmt(r3, 2)} × reference", "≤ 1.2 ×",
                    verdict(ok3)))
    bad = [r for r in cap + pas if "error" in r or "status" in r]
    if bad:
        w("")
        w(f"{len(bad)} run(s) did not complete and are left out.")
    w("")

# --- 10. a zoom step, and posters fitted to the screen -------------------------------------------------------------
zm = select(suite="zoom")
if zm:
    w("## 10. A zoom step on the 6000 × 4000 photo")
    w("")
    w("From just before the key (sent through XTEST) until the server has the window at its new size and painted all "
      "over its part on the 1920 × 1080 screen (damage since the key), `bench/xzoom`, the median of each run's "
      "steps. The poster steps 100 % ↔ 90 % (a 6001 × 4001 window; `-` and `=`) and, fitted to the screen, 26 % → "
      "33 % ↔ 25 % (`=` and `-`); nsxiv steps its own zoom with `+` and `-` in its window of the screen's size, timed "
      "the same way. `ref_resize`: a bare window of the poster's sizes resized the same way and its screen's part "
      "filled with one PutImage of prepared pixels: what the server, the window manager and the compositor cost by "
      "themselves.")
    w("")
    w("| X session | poster 100 ↔ 90 %, ms | poster fitted, ms | nsxiv, ms | ref. window 6001 × 4001, ms | "
      "ref. window fitted, ms |")
    w("|---|---|---|---|---|---|")
    for cfg in ("bare", "wmc"):
        def vals(prog, key):
            return values([r for r in select(suite="zoom", config=cfg, prog=prog) if key in r], key)
        p100, pfit, ns = vals("program100", "step_ms"), vals("programfit", "step_ms"), vals("nsxiv", "step_ms")
        r100, rfit = vals("ref100", "resize_ms"), vals("reffit", "resize_ms")
        if not (p100 or pfit or ns):
            continue
        w(f"| {CONFIG_NAMES[cfg]} | {spread(p100)} | {spread(pfit)} | {spread(ns)} | {spread(r100)} | {spread(rfit)} |")
        for label, vs in (("100 ↔ 90 %", p100), ("fitted", pfit)):
            if vs:
                ok = med(vs) <= FRAME_MS and (not ns or med(vs) <= med(ns))
                summary.append((f"zoom step, poster {label}, {CONFIG_NAMES[cfg]}",
                                f"{fmt(med(vs))} ms; nsxiv {fmt(med(ns))} ms", "≤ 16.7 ms and ≤ nsxiv", verdict(ok)))
    w("")
vm = [r for r in select(suite="view_memory") if "hwm_kb" in r]
if vm:
    w("## 11. Forty 24 MP photos fitted to the screen")
    w("")
    w("40 posters, each of its own 6000 × 4000 file (hard links of one photo), stored at 26 %: 1561 × 1041 windows on "
      "the 1920 × 1080 screen, 9 pixels apart. Once all 40 are painted and 1 s has passed: the growth of the X "
      "server's resident memory against the windows' own pixels, 40 × 1561 × 1041 × 4 bytes.")
    w("")
    w("| X session | X server growth (VmRSS), MB | windows' pixels, MB | × windows' pixels | program peak, MB |")
    w("|---|---|---|---:|---|")
    for cfg in ("bare", "wmc"):
        rows = [r for r in vm if r.get("config") == cfg]
        if not rows:
            continue
        growth = [(num(r.get("xserver_rss_kb")) - num(r.get("before_rss_kb"))) * 1024 / 1e6 for r in rows
                  if num(r.get("xserver_rss_kb")) is not None and num(r.get("before_rss_kb")) is not None]
        pixels = num(rows[0].get("windows_bytes")) / 1e6
        rt = ratio(med(growth), pixels)
        w(f"| {CONFIG_NAMES[cfg]} | {spread(growth, 0)} | {fmt(pixels, 0)} | {fmt(rt, 2)} | "
          f"{spread([num(r.get('hwm_kb')) / 1024 for r in rows], 0)} |")
        summary.append((f"40 fitted 24 MP posters, X server growth, {CONFIG_NAMES[cfg]}",
                        f"{fmt(rt, 2)} × the windows' pixels", "≤ 1.2 ×", verdict(rt is not None and rt <= 1.2)))
    w("")

# --- summary first --------------------------------------------------------------------------------------------------
head = ["## Summary", "", "| figure | result | goal | |", "|---|---|---|---|"]
for what, fig, goal, ok in summary:
    head.append(f"| {what} | {fig} | {goal} | {ok} |")
head.append("")
i = lines.index("## 1. Start-up")
lines[i:i] = head

with open(os.path.join(OUT, "report.md"), "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")

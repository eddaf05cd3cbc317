#!/usr/bin/env bash
# The speed aims: runs the benchmarks of a bench build (`make bench`) and prints each figure beside its aim, with
# "met" or "MISSED". The figures are ratios against a reference measured in the same run, so they hold on any
# machine; a loaded machine makes them noisy, not wrong. Exits 0 whatever the figures are (it reports, it does not
# judge a build); -s makes a missed aim exit 1. -q runs only the message core's benchmark (seconds, for the test
# command) and prints only what was measured.
# Usage: bench/aims.sh [-s] [-q] [bench build folder]
set -euo pipefail
strict=0 quick=0
while [ $# -gt 0 ]; do
  case $1 in
    -s) strict=1; shift ;;
    -q) quick=1; shift ;;
    *) break ;;
  esac
done
build=${1:-build-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LTR40_HEADLESS=1
run() {  # run NAME [benchmark arguments...]: the program's figures as JSON in $out/NAME.json
  local name=$1; shift
  if [ ! -x "$build/bench/$name" ]; then
    echo "$name: not built in $build (make bench)" >&2
    return
  fi
  "$build/bench/$name" --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$name.json" \
    "$@" >/dev/null 2>"$out/$name.err" || { echo "$name failed:" >&2; tail -5 "$out/$name.err" >&2; }
}
run win_bench --benchmark_filter='Posted|Send'
if [ $quick = 0 ]; then
  # Loopback throughput varies from run to run more than the rest: the median of three runs of each side.
  run net_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  run skin_bench
  run skin_files_bench
  run skinpaint_bench
  run ftp_poll_bench --benchmark_filter=Listing
  run log_bench
  run devices_bench
  run ftp_backlog_bench
  # Start-up and memory of the console under an X server (its own Xvfb when none is given): the figures it prints
  # beside their aims are taken over as they are. Fifteen starts each: the medians of seven moved by a tenth from
  # one run of this script to the next on a shared machine.
  if [ -x "$build/bench/app_startup" ] && [ -x "$build/bench/x11_reference" ]; then
    bash "$(dirname "$0")/app_bench.sh" "$build" 15 >"$out/app_bench.txt" 2>"$out/app_bench.err" ||
      { echo "app_bench.sh failed:" >&2; tail -5 "$out/app_bench.err" >&2; }
  else
    echo "app_startup, x11_reference: not built in $build (make bench)" >&2
  fi
fi
python3 - "$out" "$strict" "$quick" <<'EOF'
import json, os, re, sys

out, strict, quick = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "1"
results = {}
for f in os.listdir(out):
    if f.endswith(".json"):
        with open(os.path.join(out, f)) as fh:
            try:
                data = json.load(fh)
            except json.JSONDecodeError:
                continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = re.sub(r"/(iterations|real_time|manual_time).*$", "", b["name"])
            results[name] = b

missed = 0
def report(label, value, aim, higher_is_better=False, unit="x"):
    global missed
    if value is None:
        if quick:
            return
        print(f"{label:<58} {'-':>10}   aim {aim:g}{unit}  (not measured)")
        return
    ok = value >= aim if higher_is_better else value <= aim
    missed += not ok
    sign = ">=" if higher_is_better else "<="
    print(f"{label:<58} {value:>10.2f}   aim {sign} {aim:g}{unit}  {'met' if ok else 'MISSED'}")

def counter(name, key):
    b = results.get(name)
    return b.get(key) if b else None

def time_of(name):
    b = results.get(name)
    return b["real_time"] if b else None

posted = counter("PostedDispatched", "items_per_second")
report("posted messages dispatched (million/s)", posted / 1e6 if posted else None, 2, True, "M/s")
report("same-thread SendMessage / virtual call", counter("SendVersusVirtual", "ratio"), 10)
# Each side sends by the same rule: the default buffers go one 1460-byte call each, in the components and in the
# bare loop alike, both keeping both ends on one thread. The plain pair receives on a second thread beside the
# sending; against it the default buffers are shown for information only.
def ratio_of(a, b):
    return a / b if a and b else None
plain64 = time_of("PlainBlockingPair/65536")
report("socket components / plain blocking pair, 64 KB buffers",
       ratio_of(time_of("Components/65536"), plain64), 1.2)
report("socket components / bare loop alike, default buffers",
       ratio_of(time_of("Components/1460"), time_of("BareLoop/1460")), 1.2)
for label, mine, other in (("default buffers / plain pair of 1460-byte sends", "Components/1460", "PlainBlockingPair/1460"),
                           ("default buffers / plain pair of 64 KB sends", "Components/1460", "PlainBlockingPair/65536"),
                           ("64 KB buffers / bare loop alike of 64 KB sends", "Components/65536", "BareLoop/65536")):
    r = ratio_of(time_of(mine), time_of(other))
    if r is not None:
        print(f"{'    ' + label + ' (no aim)':<58} {r:>10.2f}")
listing, plain_listing = time_of("ListingPoll"), time_of("ListingPlainRead")
report("32 MB FTP listing polled / read into one buffer", listing / plain_listing if listing and plain_listing else None, 3)
if listing:
    print("    (the window's 2 MB listing bound lifted for this measure: receiving and processing the listing)")
report("skinned main window repaint / standard look", counter("MainWindowRepaint", "ratio"), 2)
controls = {n: b["ratio"] for n, b in results.items() if n.startswith("ControlPaint/") and "ratio" in b}
if controls:
    worst = max(controls, key=controls.get)
    report(f"slowest skinned control / unskinned ({worst[13:]})", controls[worst], 3)
    for n, r in sorted(controls.items()):
        if r > 3 and n != worst:
            print(f"    also over 3x: {n[13:]} {r:.2f}")
else:
    report("slowest skinned control / unskinned", None, 3)
report("non-client area painted / blit of the area", counter("NonClientPaint", "ratio"), 3)
report("a log's scroll bars painted, skinned / standard", counter("ScrollBarsPaint", "ratio"), 3)
report("100 lines appended to a log, skinned / standard", counter("LogLines", "ratio"), 3)
lines = results.get("LogLines")
if lines:
    print(f"{'    lines that repainted its vertical bar, skinned':<58} {lines['skinned_bar_repaints']:>10.0f}   "
          f"standard {lines['standard_bar_repaints']:.0f}")
    print(f"{'    of 100 timer ticks that repainted it, skinned':<58} {lines['skinned_tick_repaints']:>10.0f}   "
          f"standard {lines['standard_tick_repaints']:.0f}")
report("nine-slice stretched masked / tiled (after the first paint)", counter("NineSlice", "ratio"), 2)
report("skin load / zlib + libpng of the same entries", counter("SkinLoadAgainstZlibLibpng", "ratio"), 3)
report("hue change with a loaded skin / first load", counter("HueChangeAgainstFirstLoad", "ratio"), 1.5)
report("brightness change with a loaded skin / first load", counter("BrightnessChangeAgainstFirstLoad", "ratio"), 1.5)
hostile = {n[17:]: b for n, b in results.items() if n.startswith("HostileSkinStart/") and "ratio" in b}
if hostile:
    for n, b in sorted(hostile.items(), key=lambda i: i[1]["ratio"], reverse=True):
        state = "loaded" if b.get("loaded") else "refused"
        if "extra_ratio" in b:
            # A skin at a bound, or one whose added image is made larger for a denser screen, has more to load by
            # design: its extra time is held against the plain work of what it adds (libpng on its added images,
            # and at a density other than 96 a plain resampling of them to it by the skin's filter; a plain read of
            # the options text it adds into sections and keys), measured in the same run.
            # An extra time of none or less is noise swamping the difference: not measured, and no aim met.
            report(f"skin start, {n} ({state}): extra / plain work", b["extra_ratio"] if b["extra_ms"] > 0 else None,
                   1.5)
            print(f"{'      extra and plain work, ms':<58} {b['extra_ms']:>10.2f}   {b['reference_ms']:.2f}")
            print(f"{'      start / normal (no aim)':<58} {b['ratio']:>10.2f}")
        else:
            report(f"skin start, {n} ({state}) / normal", b["ratio"], 1.5)
        report(f"    peak memory beyond the normal skin's", b["extra_mb"], b.get("aim_mb", 64), unit=" MB")
    first = next(iter(hostile.values()))
    if "normal_pixels" in first:
        print(f"{'    the normal skin' + chr(39) + 's pictures together (megapixels)':<58} "
              f"{first['normal_pixels'] / 2**20:>10.3f}   bound {first['bound_pixels'] / 2**20:g}")
else:
    report("skin start with a hostile skin file / normal", None, 1.5)
gradient = counter("GradientAlphaAgainstPlainFill", "ratio")
if gradient is not None:
    print(f"{'alpha gradient / plain fill of the rectangle (no aim)':<58} {gradient:>10.2f}")
hover = results.get("HoverChanges")
report("100 hover changes, skinned / standard", hover["ratio"] if hover else None, 2)
if hover:
    print(f"{'    time and messages':<58} {hover['skinned_ms']:>7.2f} ms   {hover['skinned_messages']:.0f} messages "
          f"against {hover['standard_ms']:.2f} ms and {hover['standard_messages']:.0f}")
long_line = results.get("LongLine")
for look in ("skinned", "standard"):
    report(f"32 KB line without blanks added to a full log, {look} (ms)",
           long_line[look + "_ms"] if long_line else None, 5, unit=" ms")
for args, what in (("names:91180/bytes:21", "91,180 short names"), ("names:8160/bytes:255", "8,160 names of 255 B"),
                   ("names:511/bytes:4096", "511 names of 4 KB")):
    listing = results.get("ListingLogged/" + args)
    for look in ("skinned", "standard"):
        report(f"2 MB listing, {what}, handled and logged, {look} (ms)",
               listing[look + "_ms"] if listing else None, 1000, unit=" ms")
# A folder grown past the FTP window's listing bound: the window keeps the newest of the device's names that fit
# 2 MB and drops the rest as the listing comes, in the time the 2 MB listing has.
for arg, what in (("0", "in order"), ("1", "in no order")):
    full = results.get("FullFolderLogged/shuffled:" + arg)
    for look in ("skinned", "standard"):
        report(f"full folder's 8 MB listing, {what}, handled and logged, {look} (ms)",
               full[look + "_ms"] if full else None, 1000, unit=" ms")
full_log = results.get("FullLog")
report("a line appended to a full log / to an empty one", full_log["ratio"] if full_log else None, 2)
if full_log:
    print(f"{'    time a line, full and empty (us)':<58} {full_log['full_us']:>10.2f}   {full_log['empty_us']:.2f}")
# A status naming 31 devices and one naming 99 (the most a status may) applied through the main window with its tiles.
statuses = {n: results.get(f"StatusApplied/devices:{n}") for n in (31, 99)}
for look in ("skinned", "standard"):
    for n, b in statuses.items():
        for when, over in (("first", "the controller's tile"), ("again", "its own tiles")):
            report(f"{n}-device status on {over}, {look} (ms)",
                   b[f"{look}_{when}_ms"] if b else None, 1000, unit=" ms")
        report(f"    its peak memory above the memory before, {look}", b[f"{look}_mb"] if b else None, 64, unit=" MB")
    for when in ("first", "again"):
        a, b = statuses[99], statuses[31]
        report(f"99-device status / 31-device, applied {when}, {look}",
               a[f"{look}_{when}_ms"] / b[f"{look}_{when}_ms"] if a and b else None, 4)
# The skinned peak of a run showing the status of 99 at a denser screen against the same at 96, each density in a
# process of its own: what grows with the density is what the tiles keep.
dense = results.get("SkinnedPeakByDensity")
for ppi in (192, 288):
    report(f"99-device status, skinned peak at {ppi} ppi / at 96",
           dense[f"mb_{ppi}"] / dense["mb_96"] if dense else None, 2)
if dense:
    for label, key in (("    peak at 96, 192, 288 ppi (MB)", "mb"),
                       ("    of it the status, above the memory before (MB)", "status_mb")):
        print(f"{label:<58} {dense[key + '_96']:>10.1f}   {dense[key + '_192']:.1f}   {dense[key + '_288']:.1f}")
# A backlog of 180 whole state files read by one FTP session through the main window: the main thread's timers keep
# running, and the session costs no more CPU than curl and lftp fetching the same files from the same server in the
# same run, and no more wall time than lftp. curl's wall time is printed with no aim: before each passive data
# connection it idles in its own loop (up to a second; its trace shows the pause between "Connecting to" and
# "Trying"), which is not what a transfer costs. The plain blocking client's fetch plus the one status that is
# finally seen is the least the session could cost: printed as the limit, with no aim.
backlog = {n: results.get(f"BacklogSession/devices:{n}") for n in (31, 99)}
for look in ("skinned", "standard"):
    for n, b in backlog.items():
        report(f"180 state files of {n} devices: longest 25 ms timer wait, {look}",
               b[f"{look}_wait_ms"] if b else None, 1000, unit=" ms")
        for client, what, key in (("curl", "CPU", "cpu"), ("lftp", "wall time", "wall"), ("lftp", "CPU", "cpu")):
            report(f"    session / {client}, {what}, {look}", b[f"{look}_{client}_{key}_ratio"] if b else None, 1.0)
        if b:
            print(f"{'      wall ms: session, curl, lftp (no aim)':<58} {b[look + '_wall_ms']:>7.1f} / "
                  f"{b[look + '_curl_wall_ms']:.1f} / {b[look + '_lftp_wall_ms']:.1f}")
            print(f"{'      CPU ms: session, curl, lftp (no aim)':<58} {b[look + '_cpu_ms']:>7.1f} / "
                  f"{b[look + '_curl_cpu_ms']:.1f} / {b[look + '_lftp_cpu_ms']:.1f}")
            print(f"{'    main thread / plain fetch + one status, ' + look + ' (limit)':<58} "
                  f"{b[look + '_plain_ratio']:>10.2f}")
            print(f"{'      session, plain fetch, one status, ms (no aim)':<58} "
                  f"{b[look + '_session_ms']:>7.1f} / {b[look + '_plain_ms']:.1f} / {b[look + '_status_ms']:.1f}")
            print(f"{'      of them the kernel part (loopback TCP), ms (no aim)':<58} "
                  f"{b[look + '_session_kernel_ms']:>7.1f} / {b[look + '_plain_kernel_ms']:.1f}")
startup = os.path.join(out, "app_bench.txt")
if not quick:
    lines = open(startup).read().splitlines() if os.path.exists(startup) else []
    figures = [l for l in lines if re.search(r"aim <= [0-9.]+x  (met|MISSED)$", l)]
    for l in lines:
        if l.startswith(("start to the first frame (median", "memory: ")) or l in figures:
            print(l)
    missed += sum(l.endswith("MISSED") for l in figures)
    if not figures:
        for label, aim in (("start to the first frame, skinned / unskinned", 1.3),
                           ("start to the first frame, unskinned / minimal Xlib", 2.5),
                           ("peak resident memory, skinned / unskinned", 1.5),
                           ("idle resident memory, skinned / unskinned", 1.5)):
            report(label, None, aim)
print(f"{missed} aim(s) missed")
sys.exit(1 if strict and missed else 0)
EOF

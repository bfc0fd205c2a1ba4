#!/usr/bin/env bash
# The idle live window of ToviraTile programs side by side, on one virtual X server (Xvfb):
# each program runs on the demo desktop with 10 tiles (a home made by a short scenario), and
# for each the table gives how long its window took to come up (from the start of the process
# to its line saying the desktop is in its window), then, after 5 s of rest, its resident
# memory, its threads, whether it loaded a 3D driver's rasteriser (libLLVM), and the CPU time
# of its threads in per cent of one core: over 30 s between two turns of the menu bar's clock
# (from 2 s past a minute), and over the whole minute from there (one turn of the clock, which
# draws the screen again). The programs take turns, `rounds` times (default 3), so a loaded
# machine weighs on each alike; the last lines give the median of each figure per program and
# its ratio to the first program's.
#
#   bash bench/live_window.sh before=/path/to/old/ToviraTile after=build/default/ToviraTile [rounds]
set -euo pipefail

programs=()
labels=()
rounds=3
for arg in "$@"; do
  case "$arg" in
    *=*) labels+=("${arg%%=*}"); programs+=("$(realpath "${arg#*=}")") ;;
    *) rounds=$arg ;;
  esac
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "usage: bash bench/live_window.sh label=program [label=program ...] [rounds]" >&2
  exit 2
fi
xvfb=$(command -v Xvfb || true)
[ -n "$xvfb" ] || { echo "Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d)
xpid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=""
for n in $(seq $((300 + $$ % 400)) $((320 + $$ % 400))); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  "$xvfb" ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
  xpid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  kill "$xpid" 2>/dev/null || true
  xpid=""
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

# A home with 10 tiles: the first tile, and Command-N over it nine times.
python3 - "$work/ten.json" <<'EOF'
import json, sys
steps = [{"move": "tile"}]
for _ in range(9):
    steps += [{"keys": "cmd+n"}, {"wait": 0.5}]
json.dump(steps, open(sys.argv[1], "w"))
EOF
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/realhome" TOVIRA_NOTE_FOLDER="$work/note" \
  "${programs[0]}" --scenario "$work/ten.json" --home "$work/ten" --out "$work/tour" >"$work/tour.txt" 2>&1 ||
  { cat "$work/tour.txt" >&2; exit 1; }
grep -q "10 tiles" "$work/tour.txt" || { echo "the scenario did not make 10 tiles" >&2; cat "$work/tour.txt" >&2; exit 1; }

# Nanoseconds its threads have run (as the scheduler counts them).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
percent() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.3f", 100 * (b - a) / (s * 1e9) }'; }

printf '%-10s %5s %9s %8s %8s %6s %10s %12s\n' program round "start ms" "RSS MB" threads llvm "cpu % 30s" "cpu % minute"
results="$work/results"
: >"$results"
for round in $(seq 1 "$rounds"); do
  for i in "${!programs[@]}"; do
    home="$work/run"
    rm -rf "$home" "$work/note"
    cp -r "$work/ten" "$home"
    mkdir -p "$work/note"
    log="$work/stderr.txt"
    start=$(date +%s%N)
    DISPLAY="$display" HOME="$work/realhome" TOVIRA_NOTE_FOLDER="$work/note" \
      "${programs[$i]}" --home "$home" >/dev/null 2>"$log" </dev/null &
    pid=$!
    up=""
    for _ in $(seq 1 5000); do
      if grep -q "the simulated desktop is in its window" "$log" 2>/dev/null; then
        up=$(( ($(date +%s%N) - start) / 1000000 ))
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.002
    done
    [ -n "$up" ] || { echo "${labels[$i]}: no live window" >&2; cat "$log" >&2; exit 1; }
    sleep 5
    rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    llvm=no
    grep -q libLLVM "/proc/$pid/maps" && llvm=yes
    # From 2 s past the next minute: 30 s without a turn of the clock, then the rest of the minute.
    while [ "$(date +%S)" != 02 ]; do sleep 0.2; done
    a=$(cpu_ns "$pid")
    sleep 30
    b=$(cpu_ns "$pid")
    sleep 30
    c=$(cpu_ns "$pid")
    quiet=$(percent "$a" "$b" 30)
    minute=$(percent "$a" "$c" 60)
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
    printf '%-10s %5s %9s %8s %8s %6s %10s %12s\n' "${labels[$i]}" "$round" "$up" "$rss" "$threads" "$llvm" \
      "$quiet" "$minute"
    echo "$i $up $rss $threads $quiet $minute" >>"$results"
  done
done

echo
printf '%-10s %16s %16s %16s %16s %16s\n(median of %s rounds; ratio to %s)\n' program "start ms" "RSS MB" threads \
  "cpu % 30s" "cpu % minute" \
  "$rounds" "${labels[0]}"
python3 - "$results" "${labels[@]}" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
labels = sys.argv[2:]
med = {}
for i, label in enumerate(labels):
    mine = [list(map(float, r[1:])) for r in rows if int(r[0]) == i]
    med[i] = [statistics.median(col) for col in zip(*mine)]
for i, label in enumerate(labels):
    cells = []
    for k, value in enumerate(med[i]):
        base = med[0][k]
        ratio = f" ({value / base:.2f}x)" if i and base else ""
        cells.append(f"{value:g}{ratio}")
    print(f"{label:<10} " + " ".join(f"{c:>16}" for c in cells))
EOF

#!/usr/bin/env bash
# ToviraTile without a display plays the built-in tour instead of opening a window: it writes
# its pictures and index.html into the output folder, prints a summary whose last line is the
# page's path, keeps the product's log off the terminal, exits 0, and keeps its user defaults
# there (never in the real configuration). A second run starts fresh and writes the same log
# and the same pictures, byte for byte.
set -u
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
for n in 1 2; do
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/realhome" XDG_CONFIG_HOME="$work/realhome/.config" \
        "$program" >"$work/stdout.txt" 2>"$work/stderr.txt"
    status=$?
    cat "$work/stdout.txt" "$work/stderr.txt"
    [ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
    [ "$(tail -n 1 "$work/stdout.txt")" = "$work/tovira-tour/index.html" ] || { echo "no path of the page"; exit 1; }
    if grep -q "start-up:\|background cursor:" "$work/stderr.txt"; then echo "the log reached the terminal"; exit 1; fi
    [ -f "$work/tovira-tour/index.html" ] || { echo "no index.html"; exit 1; }
    ls "$work"/tovira-tour/*.png >/dev/null 2>&1 || { echo "no pictures"; exit 1; }
    [ -f "$work/tovira-tour/.config/tovira/defaults.json" ] || { echo "no user defaults in the output folder"; exit 1; }
    [ ! -e "$work/realhome" ] || { echo "the real home was written"; exit 1; }
    mkdir "$work/run-$n"
    cp "$work"/tovira-tour/tour.log "$work"/tovira-tour/*.png "$work/run-$n/"
done
cmp "$work/run-1/tour.log" "$work/run-2/tour.log" || { echo "the second run's log differs"; diff "$work/run-1/tour.log" "$work/run-2/tour.log"; exit 1; }
for picture in "$work"/run-1/*.png; do
    cmp -s "$picture" "$work/run-2/$(basename "$picture")" || { echo "the second run's $(basename "$picture") differs"; exit 1; }
done
echo "no display: the tour ran"

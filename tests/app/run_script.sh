#!/usr/bin/env bash
# `bash scripts/run` runs ToviraTile in the folder it was started from: a relative scenario is
# read from there and a relative output folder written there.
set -u
script="$1"
program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
cd "$work/here"
printf '[{"shot": "here"}]\n' >steps.json
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/realhome" TOVIRA_PROGRAM="$program" \
    bash "$script" --scenario steps.json --out pictures >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
cat "$work/stdout.txt" "$work/stderr.txt"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -f "$work/here/pictures/01-here.png" ] || { echo "no picture in ./pictures"; exit 1; }
echo "run script: relative paths are the caller's"

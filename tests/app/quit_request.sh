#!/usr/bin/env bash
# ToviraTile without arguments: it starts on the simulated desktop with its status item and
# one empty tile panel, and a quit request (SIGTERM) ends it cleanly with status 0.
set -u
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
log="$home/stderr.txt"
# Under LeakSanitizer: fontconfig's process caches (kept until exit by the library) are not ours,
# as in the test binaries' own suppressions.
printf 'leak:libfontconfig.so\n' >"$home/lsan.supp"
export LSAN_OPTIONS="suppressions=$home/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
HOME="$home" XDG_CONFIG_HOME="$home/config" "$program" >"$home/stdout.txt" 2>"$log" &
pid=$!
started=""
for _ in $(seq 1 300); do
    if grep -q "start-up: 1 tile panels, status item shown" "$log"; then started=yes; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if [ -z "$started" ]; then
    echo "ToviraTile did not start:"; cat "$log"; kill -KILL "$pid" 2>/dev/null; exit 1
fi
kill -TERM "$pid"
for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "ToviraTile did not end on the quit request:"; cat "$log"; kill -KILL "$pid"; exit 1
fi
wait "$pid"
status=$?
cat "$log"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "quit: the application ended" "$log" || { echo "no end line"; exit 1; }
echo "quit request: ended cleanly"

#!/usr/bin/env bash
# ToviraTile without arguments on a display (a virtual X server started here): it opens its
# live window on the simulated desktop with its status item and one empty tile panel, and a
# quit request (SIGTERM) ends it cleanly with status 0. The terminal gets a few lines (where
# the run's home is, how to quit) and the product's log only with --verbose. Without Xvfb the
# test is skipped (77).
set -u
program="$1"
xvfb="$(command -v Xvfb || true)"
if [ -z "$xvfb" ]; then echo "Xvfb is not installed: skipped"; exit 77; fi
home="$(mktemp -d)"
xpid=""
trap 'rm -rf "$home"; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null' EXIT
display=""
for n in $(seq $((200 + $$ % 500)) $((220 + $$ % 500))); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    "$xvfb" ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "Xvfb did not start"; exit 1; }

# The dictation note goes to the test's folder, never over the note of a real run in /tmp.
mkdir -p "$home/note"

# Starts the program with its arguments, waits for the line `ready` on its standard error, asks
# it to quit and checks that it ended with status 0; the standard error is left in $log.
run() {
    local ready="$1"
    shift
    log="$home/stderr.txt"
    DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/config" TOVIRA_NOTE_FOLDER="$home/note" \
        "$program" "$@" >"$home/stdout.txt" 2>"$log" &
    pid=$!
    started=""
    for _ in $(seq 1 300); do
        if grep -q "$ready" "$log"; then started=yes; break; fi
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if [ -z "$started" ]; then
        echo "ToviraTile did not start:"; cat "$log"; kill -KILL "$pid" 2>/dev/null; exit 1
    fi
    grep -q "the simulated desktop is in its window" "$log" || { echo "no live window:"; cat "$log"; exit 1; }
    kill -TERM "$pid"
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "ToviraTile did not end on the quit request:"; cat "$log"; kill -KILL "$pid"; exit 1
    fi
    wait "$pid"
    local status=$?
    cat "$log"
    [ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
}

run "start-up: 1 tile panels, status item shown" --verbose --home "$home/run"
grep -q "quit: the application ended" "$log" || { echo "no end line"; exit 1; }
[ -f "$home/run/.config/tovira/defaults.json" ] || { echo "no user defaults in the run's home"; exit 1; }
[ ! -e "$home/config/tovira" ] || { echo "the real configuration was written"; exit 1; }

# Without --verbose: where the home is and how to quit, and no log line.
run "press Ctrl-C here to quit" --home "$home/run"
grep -q "the run's home is $home/run" "$log" || { echo "the home is not named"; exit 1; }
if grep -q "start-up:\|quit: the application ended" "$log"; then echo "the log reached the terminal"; exit 1; fi
echo "quit request: ended cleanly"

#!/usr/bin/env bash
# Runs a python3-pyatspi script against the program the way a screen reader meets it: under a
# virtual X server, with a private D-Bus session bus that starts its own accessibility bus.
#   atspi_session.sh PROGRAM TOOL SCRIPT
# PROGRAM is the program, TOOL the database tool that builds its dictionary files. Exits with 77
# (skipped) and says why when the virtual X server, D-Bus, the accessibility bus or pyatspi is
# missing.
set -euo pipefail

program=$1
tool=$2
script=$3

skip() {
  echo "SKIP: $*"
  exit 77
}
for command in Xvfb dbus-run-session xdotool timeout; do
  command -v "$command" >/dev/null || skip "$command is not installed"
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi2-core (the accessibility bus) is not installed"
# The system's python3, which python3-pyatspi installs into (a python3 earlier on PATH may not see it).
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || skip "python3 is not installed"
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# A copy of the program keeps its data.ini (written beside the executable) in the folder.
cp "$program" "$folder/vuvedida"
printf '%s\n' 'kos|ptáček' 'pes|hafan' 'rock&roll|rokenrol' >"$folder/pairs.txt"
(cd "$folder" && "$tool" --locale cs_CZ import pairs.txt >/dev/null)

# The X server picks a free display itself and writes its number (other test runs may start X
# servers at the same moment, so a number chosen beforehand could be taken). It must not reset when
# its last client leaves: the accessibility bus connects and leaves while the program starts.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$folder"' EXIT
for _ in $(seq 300); do
  [[ -s $folder/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$folder/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  sleep 0.1
done
[[ -s $folder/display ]] || { echo "FAIL: Xvfb gave no display within 30 s"; exit 1; }
export DISPLAY=":$(head -n 1 "$folder/display")"
echo "X server on $DISPLAY"

# Every step of the script waits for what it needs with its own deadline; this bounds the whole run.
timeout --kill-after=10 180 dbus-run-session -- "$python" "$script" "$folder/vuvedida" "$folder"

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
for command in xvfb-run dbus-run-session xdotool timeout; do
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

# Every step of the script waits for what it needs with its own deadline; this bounds the whole run.
timeout --kill-after=10 180 xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session -- "$python" "$script" "$folder/vuvedida" "$folder"

#!/usr/bin/env bash
# Runs the popup's test script as a user's desktop meets the program: a virtual X server with a window
# manager, a private D-Bus session bus (with its accessibility bus) that can start the program by its
# service file, and the program laid out as an unpacked portable folder whose own dictionary is beside
# bin/.
#   popup_session.sh PROGRAM TOOL SCRIPT
# Exits with 77 (skipped) and says why where Xvfb, the window manager, xterm, xsel, xclip, xdotool, D-Bus, the
# accessibility bus or pyatspi is missing.
set -euo pipefail

program=$1
tool=$2
script=$3

skip() {
  echo "SKIP: $*"
  exit 77
}
for command in Xvfb openbox xterm xsel xclip xdotool dbus-run-session gdbus timeout; do
  command -v "$command" >/dev/null || skip "$command is not installed"
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi2-core (the accessibility bus) is not installed"
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3) || skip "python3 is not installed"
"$python" -c 'import pyatspi; from gi.repository import Gio' 2>/dev/null || skip "python3-pyatspi is not installed"

root=$(mktemp -d)
cleanup() {
  [[ -n ${wm:-} ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
# The portable folder: the program in bin/, its own dictionary (the one the bus starts it on) above it.
folder=$root/vuvedida
mkdir -p "$folder/bin" "$root/services" "$root/elsewhere" "$root/home"
cp "$program" "$folder/bin/vuvedida"
printf '%s\n' 'kos|ptáček' 'kost|hnát' 'pes|hafan' 'pesan|čokl' 'dobrý den|čus' 'rock&roll|rokenrol' >"$root/pairs.txt"
(cd "$folder" && "$tool" --locale cs_CZ import "$root/pairs.txt" >/dev/null)
# Another dictionary folder, with no service file to start a copy on it: as a build tree without the package.
cp "$folder/csdat.vrn" "$folder/ruddat.vrn" "$root/elsewhere/"
printf '[D-BUS Service]\nName=cz.velkoran.vuvedida\nExec=%s --service\n' "$folder/bin/vuvedida" \
  >"$root/services/cz.velkoran.vuvedida.service"
# The test's own service folder first, so that an installed package's file for the same name is not used.
cat >"$root/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <servicedir>$root/services</servicedir>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do
  [[ -s $root/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$root/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  sleep 0.1
done
[[ -s $root/display ]] || { echo "FAIL: Xvfb gave no display within 30 s"; exit 1; }
export DISPLAY=":$(head -n 1 "$root/display")"
echo "X server on $DISPLAY"
# The window manager gives the focus to the window clicked, as on a desktop.
HOME=$root/home openbox --sm-disable >"$root/openbox.log" 2>&1 &
wm=$!

# What the bus starts inherits its environment: the program's settings and history stay in the folder.
export XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
timeout --kill-after=10 240 dbus-run-session --config-file="$root/session.conf" -- \
  "$python" "$script" "$folder" "$root/elsewhere" "$(dirname "$script")/portal_standin.py"

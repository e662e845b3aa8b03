#!/usr/bin/env bash
# The program of the build started as a developer starts it, from the clone's root (a folder without a
# dictionary): the build is laid out as an unpacked folder (bin/ beside share/vuvedida), so the first
# such start copies the demo dictionary into the folder above bin/ and opens it, without an error box.
# It runs on a copy of the build's bin/vuvedida and share/vuvedida, so that the build folder itself
# stays as it is, on a private Xvfb display and without a session bus.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup-deps.sh)"; exit 1; }
done
scratch=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

for file in csdat.vrn ruddat.vrn Help/readme.htm; do
  [[ -f $build/share/vuvedida/$file ]] || { echo "the build has no share/vuvedida/$file"; exit 1; }
done
copy="$scratch/build"
mkdir -p "$copy/bin" "$copy/share" "$scratch/clone" "$scratch/home"
cp "$build/bin/vuvedida" "$copy/bin/"
cp -r "$build/share/vuvedida" "$copy/share/"

Xvfb -displayfd 5 -screen 0 1024x768x24 -ac -nolisten tcp 5>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $scratch/display ]] && break
  sleep 0.2
done
[[ -s $scratch/display ]] || { cat "$scratch/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")

(cd "$scratch/clone" && exec env -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/home" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" QT_QPA_PLATFORM=xcb "$copy/bin/vuvedida") \
  >"$scratch/program.log" 2>&1 &
program_pid=$!
error_box() { [[ -n $(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true) ]]; }
window=
for _ in $(seq 150); do
  error_box && { echo "FAIL: the start shows an error box"; exit 1; }
  window=$(xdotool search --onlyvisible --name '^Vuvedida Vizadoz 3\.0$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || { cat "$scratch/program.log"; echo "the main window did not appear"; exit 1; }
error_box && fail "the start shows an error box"
for name in csdat.vrn ruddat.vrn; do
  cmp -s "$copy/$name" "$copy/share/vuvedida/$name" || fail "the start did not open a copy of the demo's $name"
done
[[ ! -e $scratch/clone/csdat.vrn && ! -e $scratch/clone/data.ini ]] || fail "the start wrote into the folder it was started in"
python3 "$here/close_window.py" "$window"
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the program did not end when its window was closed"
else
  wait "$program_pid" || fail "the program ended with $?"
  program_pid=
fi

if [[ $failures -ne 0 ]]; then
  cat "$scratch/program.log"
  echo "$failures check(s) failed"
  exit 1
fi
echo "the program of the build opens the demo dictionary when started outside a dictionary folder"

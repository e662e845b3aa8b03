#!/usr/bin/env bash
# The Debian package as a user gets it: CPack builds the .deb, apt-get installs it from the file (the
# libraries it needs are installed already by scripts/setup-deps.sh, so nothing is downloaded), the
# entry and the metainfo validate, lintian
# finds no error, and two ordinary users start the program from the menu entry's Exec line under
# Xvfb. The first adds a pair through the add dialog as a person would (clicks and keys on the real
# windows), moves the window, closes it, starts again and finds both; the second gets a dictionary of
# their own. The first starts `vuvedida` from "/" as from a terminal and gets their own dictionary;
# on a session bus of theirs, the installed D-Bus service answers GNOME Shell's search with the
# program not running, and `vuvedida WORD` from "/" reaches that copy. Nothing under /usr may change
# meanwhile. The package is removed at the end.
#
# All of it happens in a throwaway root: the script runs again in a mount namespace of its own in
# which /usr, /etc and /var are overlays whose changes go to a memory file system. The package, the
# two users, dpkg's database and apt's logs exist only there and are gone when the script ends; the
# machine it runs on keeps its own packages (an installed vuvedida-vizadoz included, which the
# throwaway root removes for itself first) and its own users.
# Needs root (mount namespaces and overlays); skipped with the reason otherwise.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
skip=77
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: the throwaway root for installing the package needs root"
  exit $skip
fi

if [[ -z ${VUVEDIDA_THROWAWAY_ROOT:-} ]]; then
  command -v unshare >/dev/null || { echo "SKIP: no unshare(1) to make a throwaway root with"; exit $skip; }
  # The overlays show the machine's own /usr, /etc and /var beneath; a package installed or removed
  # on the machine meanwhile would change them under the check. The machine's package manager waits
  # for its lock (the one apt and dpkg take) while the check runs.
  coproc dpkg_lock {
    python3 -c '
import fcntl, sys, time
lock = open("/var/lib/dpkg/lock-frontend", "a")
deadline = time.monotonic() + 600
while True:
    try:
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        break
    except OSError:
        if time.monotonic() > deadline:
            print("busy", flush=True)
            sys.exit(0)
        time.sleep(0.5)
print("held", flush=True)
sys.stdin.read()
'
  }
  read -r held <&"${dpkg_lock[0]}" || held=
  if [[ $held != held ]]; then
    echo "SKIP: the package manager of this machine has been busy for 10 minutes"
    exit $skip
  fi
  changes=$(mktemp -d)
  set +e
  # The check itself keeps no end of the lock's pipe open, so that the lock goes with this script.
  eval 'VUVEDIDA_THROWAWAY_ROOT=$changes unshare --mount --propagation private bash "$0" "$@"' \
    "${dpkg_lock[0]}<&- ${dpkg_lock[1]}>&-"
  code=$?
  set -e
  rmdir "$changes" 2>/dev/null || rm -rf "$changes"
  exec {dpkg_lock[1]}>&-
  wait "$dpkg_lock_PID" 2>/dev/null || true
  exit $code
fi

# In the namespace: the overlays, or a skip that says why there are none.
changes=$VUVEDIDA_THROWAWAY_ROOT
if ! mount -t tmpfs -o mode=0700 vuvedida-throwaway "$changes" 2>"$changes.err"; then
  echo "SKIP: no throwaway root here (a memory file system cannot be mounted: $(head -n 1 "$changes.err"))"
  rm -f "$changes.err"
  exit $skip
fi
rm -f "$changes.err"
for top in usr etc var; do
  mkdir -p "$changes/upper/$top" "$changes/work/$top"
  if ! error=$(mount -t overlay overlay -o "lowerdir=/$top,upperdir=$changes/upper/$top,workdir=$changes/work/$top" "/$top" 2>&1); then
    echo "SKIP: no throwaway root here (no overlay on /$top: $error)"
    exit $skip
  fi
done

for tool in apt-get dpkg-shlibdeps lintian desktop-file-validate appstreamcli Xvfb xdotool setpriv useradd python3 dbus-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup-deps.sh)"; exit 1; }
done
if dpkg-query -W -f='${Status}' vuvedida-vizadoz 2>/dev/null | grep -q "install ok installed"; then
  echo "== vuvedida-vizadoz is installed on this machine: removing it in the throwaway root only"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 vuvedida-vizadoz >/dev/null \
    || { echo "the installed package cannot be removed in the throwaway root"; exit 1; }
fi

scratch=$(mktemp -d)
chmod 0755 "$scratch"
users=(vvdeb-anna vvdeb-boris)
xvfb_pid=
program_pid=
bus_pid=
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  for user in "${users[@]}"; do
    if id "$user" >/dev/null 2>&1; then
      pkill -KILL -u "$user" 2>/dev/null || true
      userdel "$user" >/dev/null 2>&1 || true
    fi
  done
  if dpkg-query -W -f='${Status}' vuvedida-vizadoz 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 vuvedida-vizadoz >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to about 20 seconds for a command to succeed.
eventually() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [[ $tries -lt 100 ]] || return 1
    sleep 0.2
  done
}

echo "== building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
debs=("$scratch"/out/vuvedida-vizadoz_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "cpack made no single vuvedida-vizadoz_*.deb"; exit 1; }
deb=${debs[0]}
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || fail "the package does not depend on the Qt libraries"
address=$(sed -n 's/.*kDefaultWebAddress = QStringLiteral("\([^"]*\)").*/\1/p' "$here/../src/storage/settings/maker_settings.h")
[[ -n $address && $(dpkg-deb -f "$deb" Homepage) == "$address" ]] \
  || fail "the package's Homepage is not the About window's address $address"
dpkg-deb -f "$deb" Depends | grep -q "libqt6dbus6" || fail "the package does not depend on Qt's D-Bus library"
dpkg-deb -f "$deb" Recommends | grep -qw "xdg-utils" || fail "the package does not recommend xdg-utils"

echo "== lintian"
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian reports errors"

echo "== installing with apt-get"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >"$scratch/apt.log" 2>&1 \
  || { cat "$scratch/apt.log"; echo "apt-get cannot install the package"; exit 1; }
for file in /usr/bin/vuvedida /usr/bin/vuvedida-db \
            /usr/share/applications/cz.velkoran.vuvedida.desktop \
            /usr/share/dbus-1/services/cz.velkoran.vuvedida.service \
            /usr/share/gnome-shell/search-providers/cz.velkoran.vuvedida.search-provider.ini \
            /usr/share/krunner/dbusplugins/cz.velkoran.vuvedida.desktop /usr/share/metainfo/cz.velkoran.vuvedida.metainfo.xml \
            /usr/share/icons/hicolor/48x48/apps/vuvedida.png /usr/share/icons/hicolor/scalable/apps/vuvedida.svg \
            /usr/share/vuvedida/csdat.vrn /usr/share/vuvedida/ruddat.vrn /usr/share/vuvedida/Help/readme.htm \
            /usr/share/man/man1/vuvedida-db.1.gz /usr/share/doc/vuvedida-vizadoz/copyright; do
  [[ -e $file ]] || fail "not installed: $file"
done
entry=/usr/share/applications/cz.velkoran.vuvedida.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
appstreamcli validate --no-net /usr/share/metainfo/cz.velkoran.vuvedida.metainfo.xml >/dev/null \
  || fail "the metainfo does not validate"
man -l /usr/share/man/man1/vuvedida-db.1.gz 2>/dev/null | grep -q "vuvedida-db" || fail "the manual page does not read"
(cd /usr/share/vuvedida && vuvedida-db check >/dev/null) || fail "the installed demo dictionary does not check"
for name in csdat.vrn ruddat.vrn; do
  cmp -s "/usr/share/vuvedida/$name" "$build/sample-dictionary/$name" || fail "the installed $name is not the one built from sample/"
done
# The desktop's search finds the program where GNOME Shell, Plasma and the session bus look.
service=/usr/share/dbus-1/services/cz.velkoran.vuvedida.service
grep -qx 'Name=cz.velkoran.vuvedida' "$service" && grep -qx 'Exec=/usr/bin/vuvedida --service' "$service" \
  || fail "the D-Bus service does not start the program for the desktop's search"
provider=/usr/share/gnome-shell/search-providers/cz.velkoran.vuvedida.search-provider.ini
for line in DesktopId=cz.velkoran.vuvedida.desktop BusName=cz.velkoran.vuvedida \
            ObjectPath=/cz/velkoran/vuvedida/SearchProvider Version=2; do
  grep -qx "$line" "$provider" || fail "the search provider lacks $line"
done
runner=/usr/share/krunner/dbusplugins/cz.velkoran.vuvedida.desktop
for line in X-Plasma-API=DBus X-Plasma-DBusRunner-Service=cz.velkoran.vuvedida \
            X-Plasma-DBusRunner-Path=/cz/velkoran/vuvedida/Runner; do
  grep -qx "$line" "$runner" || fail "the KRunner runner lacks $line"
done
grep -qx 'DBusActivatable=true' "$entry" || fail "the menu entry is not D-Bus activatable"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -n $exec_line ]] || { echo "the entry has no Exec line"; exit 1; }

# What the package installed, to compare at the end.
dpkg-query -L vuvedida-vizadoz | sort >"$scratch/files-before"
marker="$scratch/marker"
touch "$marker"

echo "== Xvfb"
Xvfb -displayfd 5 -screen 0 1024x768x24 -ac -nolisten tcp 5>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
eventually test -s "$scratch/display" || { cat "$scratch/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$scratch/display")

home_of() { printf '%s/home-%s' "$scratch" "$1"; }
for user in "${users[@]}"; do
  if id "$user" >/dev/null 2>&1; then
    pkill -KILL -u "$user" 2>/dev/null || true
    userdel "$user" >/dev/null 2>&1 || true
  fi
  useradd --no-create-home --home-dir "$(home_of "$user")" --shell /bin/sh --user-group "$user"
  mkdir -p "$(home_of "$user")"
  chown "$user:$user" "$(home_of "$user")"
  chmod 0700 "$(home_of "$user")"
done

# Runs a command as user with a clean environment of a desktop session (and its session bus, once
# one is started).
session_bus=
as_user() {
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$(home_of "$user")" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$(home_of "$user")" \
    ${session_bus:+DBUS_SESSION_BUS_ADDRESS="$session_bus"} "$@"
}
# Runs vuvedida-db as user in a folder.
db_as() {
  local user=$1 folder=$2
  shift 2
  as_user "$user" sh -c 'cd "$1" && shift && exec vuvedida-db "$@"' sh "$folder" "$@"
}
# Starts the program as the menu does, from the entry's Exec line.
start_program() {
  as_user "$1" sh -c "exec $exec_line" >"$scratch/program-$1.log" 2>&1 &
  program_pid=$!
}
main_window() { xdotool search --onlyvisible --name '^Vuvedida Vizadoz 3\.0$' | head -n 1; }
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
wait_for_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(window_named "$1" || true)
    [[ -n $id ]] && break
    sleep 0.2
  done
  printf '%s' "$id"
}
# Clicks at a point inside a window, as a pointer would.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3"
  xdotool click 1
}
wait_for_exit() {
  local waited=0
  while kill -0 "$program_pid" 2>/dev/null; do
    waited=$((waited + 1))
    [[ $waited -lt 100 ]] || return 1
    sleep 0.2
  done
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}
error_box_shown() { [[ -n $(window_named Error || true) ]]; }

anna=${users[0]}
anna_data="$(home_of "$anna")/.local/share/vuvedida"
anna_settings="$(home_of "$anna")/.config/vuvedida/data.ini"

echo "== first start of $anna"
start_program "$anna"
window=$(wait_for_window 'Vuvedida Vizadoz 3\.0')
[[ -n $window ]] || { cat "$scratch/program-$anna.log"; echo "the main window did not appear"; exit 1; }
error_box_shown && fail "the first start shows an error box"
[[ -f $anna_data/csdat.vrn && -f $anna_data/ruddat.vrn ]] || fail "the first start made no dictionary of the user's own"
[[ $(stat -c %U "$anna_data/csdat.vrn" 2>/dev/null) == "$anna" ]] || fail "the user's dictionary is not theirs"

echo "== adding a pair through the add dialog"
# "Přidat" in the main window's button panel.
click_in "$window" 288 105
dialog=$(wait_for_window 'Přidat slovíčka')
[[ -n $dialog ]] || { cat "$scratch/program-$anna.log"; echo "the add dialog did not open"; exit 1; }
# Points inside the dialog as it is laid out: the Czech edit, the Rudlec edit, "Přidat dvojici do
# seznamu" and "Potvrdit".
click_in "$dialog" 150 153
xdotool type --delay 20 "zkusebni"
click_in "$dialog" 150 181
xdotool type --delay 20 "testovaci"
click_in "$dialog" 120 212
click_in "$dialog" 55 275
# The confirmation box; Enter answers its default button, "Ano".
box=$(wait_for_window 'Ukládání\.\.\.')
[[ -n $box ]] || { cat "$scratch/program-$anna.log"; echo "the confirmation box did not appear"; exit 1; }
xdotool windowfocus --sync "$box"
xdotool key Return
eventually sh -c "! xdotool search --onlyvisible --name '^Přidat slovíčka\$' | grep -q ." \
  || fail "the add dialog did not close after the commit"
(db_as "$anna" "$anna_data" export csdat.vrn 2>/dev/null | grep -q "^zkusebni|testovaci$") \
  || fail "the committed pair is not in the user's dictionary"
db_as "$anna" "$anna_data" check >/dev/null || fail "the user's dictionary does not check after the commit"

echo "== moving and closing the main window"
xdotool windowmove --sync "$window" 201 151 || true
python3 "$here/close_window.py" "$window"
wait_for_exit || fail "the program did not end when its window was closed"
[[ -f $anna_settings ]] || fail "no data.ini in the user's config folder"
grep -q '^HLLeft=201' "$anna_settings" 2>/dev/null || fail "the placement was not saved (data.ini: $(tr '\r\n' '  ' <"$anna_settings" 2>/dev/null))"

echo "== second start of $anna"
start_program "$anna"
window=$(wait_for_window 'Vuvedida Vizadoz 3\.0')
[[ -n $window ]] || fail "the main window did not appear again"
if [[ -n $window ]]; then
  error_box_shown && fail "the second start shows an error box"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [[ $X -eq 201 && $Y -eq 151 ]] || fail "the window is at $X,$Y, not where it was closed (201,151)"
  (db_as "$anna" "$anna_data" export csdat.vrn | grep -q "^zkusebni|testovaci$") || fail "the pair is gone after a restart"
  python3 "$here/close_window.py" "$window"
  wait_for_exit || fail "the program did not end the second time"
fi

echo "== $anna starts vuvedida from / as from a terminal"
as_user "$anna" sh -c 'cd / && exec vuvedida' >"$scratch/program-$anna.log" 2>&1 &
program_pid=$!
window=$(wait_for_window 'Vuvedida Vizadoz 3\.0')
[[ -n $window ]] || fail "vuvedida started from / shows no window"
if [[ -n $window ]]; then
  error_box_shown && fail "vuvedida started from / shows an error box (it did not open the user's dictionary)"
  python3 "$here/close_window.py" "$window"
  wait_for_exit || fail "the program started from / did not end when its window was closed"
fi
[[ ! -e /csdat.vrn && ! -e /data.ini ]] || fail "the start from / wrote into /"

echo "== the desktop's search on $anna's session bus, the program not running"
as_user "$anna" dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$scratch/bus" 2>"$scratch/bus.log" \
  || { cat "$scratch/bus.log"; echo "no session bus for $anna"; exit 1; }
session_bus=$(sed -n 1p "$scratch/bus")
bus_pid=$(sed -n 2p "$scratch/bus")
answer=$(as_user "$anna" gdbus call --session --dest cz.velkoran.vuvedida --object-path /cz/velkoran/vuvedida/SearchProvider \
  --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['zkusebni']" 2>&1) || true
[[ $answer == *"'f"*":zkusebni'"* ]] || fail "GNOME Shell's search does not find the user's own pair: $answer"
[[ -z $(window_named 'Vuvedida Vizadoz 3\.0' || true) ]] || fail "the search showed a window"
as_user "$anna" sh -c 'cd / && exec vuvedida ahoj' >"$scratch/word-$anna.log" 2>&1 \
  || fail "vuvedida WORD did not hand the word to the running copy: $(cat "$scratch/word-$anna.log")"
window=$(wait_for_window 'Vuvedida Vizadoz 3\.0')
[[ -n $window ]] || fail "vuvedida WORD did not bring the running copy's window up"
if [[ -n $window ]]; then
  python3 "$here/close_window.py" "$window"
  eventually sh -c "! xdotool search --onlyvisible --name '^Vuvedida Vizadoz 3\\.0\$' | grep -q ." \
    || fail "the copy the bus started did not end when its window was closed"
fi
kill "$bus_pid" 2>/dev/null || true
bus_pid=
session_bus=

boris=${users[1]}
boris_data="$(home_of "$boris")/.local/share/vuvedida"
echo "== first start of $boris"
start_program "$boris"
window=$(wait_for_window 'Vuvedida Vizadoz 3\.0')
[[ -n $window ]] || fail "the main window of the second user did not appear"
[[ -f $boris_data/csdat.vrn ]] || fail "the second user has no dictionary of their own"
if [[ -f $boris_data/csdat.vrn ]]; then
  (db_as "$boris" "$boris_data" export csdat.vrn | grep -q "^zkusebni|") && fail "the second user sees the first user's pair"
  cmp -s "$boris_data/csdat.vrn" /usr/share/vuvedida/csdat.vrn || fail "the second user's dictionary is not the demo"
fi
[[ -n $window ]] && python3 "$here/close_window.py" "$window"
wait_for_exit || true

echo "== nothing under /usr changed"
dpkg --verify vuvedida-vizadoz || fail "files of the package changed"
dpkg-query -L vuvedida-vizadoz | sort | cmp -s - "$scratch/files-before" || fail "the package's file list changed"
changed=$(find /usr -xdev -newer "$marker" \( -name data.ini -o -name rsupdate.inf -o -name '*.vrn' -o -path '*/vuvedida*' \) 2>/dev/null || true)
[[ -z $changed ]] || fail "written under /usr: $changed"
for folder in /usr/share/vuvedida; do
  extra=$(find "$folder" -newer "$marker" 2>/dev/null || true)
  [[ -z $extra ]] || fail "changed in $folder: $extra"
done

echo "== removing the package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=600 vuvedida-vizadoz >/dev/null 2>&1 || fail "apt-get remove failed"
[[ ! -e /usr/bin/vuvedida ]] || fail "the program is still there after removal"
[[ -f $anna_data/csdat.vrn && -f $anna_settings ]] || fail "removing the package touched the user's files"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package builds, installs, runs for two users and removes cleanly"

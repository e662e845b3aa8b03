#!/usr/bin/env bash
# Times the desktop's search as GNOME Shell meets it: on a session bus of its own, with the program
# not running, the first GetInitialResultSet makes the bus start the installed program without a
# window (its D-Bus service file) and waits for the answer; then the later questions go to the
# running copy. Each time is taken around one gdbus call, so it includes starting gdbus.
#   bash bench/desktop_search_times.sh [PAIRS...]     (default 150000 1000000)
# Needs the build (bash scripts/build.sh), dbus-daemon and gdbus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(150000 1000000)
for tool in dbus-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/setup-deps.sh)"; exit 1; }
done
[[ -x $build/bin/vuvedida && -x $build/bin/bench_suite ]] || { echo "build first: bash scripts/build.sh"; exit 1; }

scratch=$(mktemp -d)
bus_pid=
cleanup() {
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
ask() {
  gdbus call --session --dest cz.velkoran.vuvedida --object-path /cz/velkoran/vuvedida/SearchProvider \
    --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['$1']" >/dev/null
}

printf '%-10s %-22s %-22s\n' pairs "first answer (ms)" "later answers (ms, max of 20)"
for pairs in "${sizes[@]}"; do
  run=$scratch/$pairs
  # The program as a package installs it: a folder nobody writes, the user's own dictionary in
  # $XDG_DATA_HOME/vuvedida.
  mkdir -p "$run/usr/bin" "$run/data/vuvedida" "$run/services"
  cp "$build/bin/vuvedida" "$run/usr/bin/vuvedida"
  chmod 0555 "$run/usr/bin"
  "$build/bin/bench_suite" --write-dictionary "$pairs" "$run/data/vuvedida" >/dev/null
  printf '[D-BUS Service]\nName=cz.velkoran.vuvedida\nExec=%s --service\n' "$run/usr/bin/vuvedida" \
    >"$run/services/cz.velkoran.vuvedida.service"
  cat >"$run/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<servicedir>$run/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  words=$(cd "$run/data/vuvedida" && "$build/bin/vuvedida-db" export csdat.vrn | awk -F'|' 'NR % 997 == 1 { print $1 }' \
    | LC_ALL=C.UTF-8 sed -E "s/^(.{3}).*/\\1/; s/'//g" | sed -n 1,21p)
  first_word=$(sed -n 1p <<<"$words")
  (cd / && env XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
    QT_QPA_PLATFORM=offscreen dbus-daemon --config-file="$run/session.conf" --fork --print-address=1 --print-pid=1 \
    >"$run/bus")
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$run/bus")
  bus_pid=$(sed -n 2p "$run/bus")
  # The file cache holds the dictionary, as after the user's last start.
  cat "$run/data/vuvedida/"*.vrn >/dev/null
  start=$(now)
  ask "$first_word"
  first=$(ms "$start" "$(now)")
  later=0
  while read -r word; do
    start=$(now)
    ask "$word"
    took=$(ms "$start" "$(now)")
    (( took > later )) && later=$took
  done < <(tail -n +2 <<<"$words")
  printf '%-10s %-22s %-22s\n' "$pairs" "$first" "$later"
  # The copy the bus started, by its process id on the bus.
  program=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID cz.velkoran.vuvedida | sed -n 's/.*uint32 \([0-9]*\).*/\1/p' || true)
  [[ -n $program ]] && kill "$program" 2>/dev/null || true
  kill "$bus_pid" 2>/dev/null || true
  bus_pid=
done

#!/usr/bin/env bash
# Times the desktop's search as GNOME Shell meets it: on a session bus of its own, with the program
# not running, the first GetInitialResultSet makes the bus start the installed program without a
# window (its D-Bus service file) and waits for the answer; then the later questions go to the
# running copy. Each time is taken around one gdbus call, so it includes starting gdbus.
#
# The first answer is timed in alternated rounds, each on a bus of its own, with the look-up cache
#   none     missing (the copy waits for its own load, as without a cache);
#   tool     written by one `vuvedida-db lookup` and one `lookup --reverse` before;
#   program  written by a copy the bus started before (the program's own refresh after its load);
#   before   the program given by --before (an older build), with no cache.
# Its floor, "the same work" done by the fastest tools there are: sdcv looking up the same word in
# the StarDict export of the same pairs (as scripts/compare-sdcv.sh makes it), plus one gdbus call
# to an already running service (a Peer.Ping of the running copy: gdbus's own cost).
#   bash bench/desktop_search_times.sh [--rounds N] [--before PATH] [PAIRS...]
#   (default: 5 rounds, 150000 1000000 pairs)
# Needs the build (bash scripts/build.sh), dbus-daemon, gdbus and sdcv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
rounds=5
before=
sizes=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(150000 1000000)
for tool in dbus-daemon gdbus sdcv; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/setup-deps.sh)"; exit 1; }
done
[[ -x $build/bin/vuvedida && -x $build/bin/bench_suite && -x $build/bin/vuvedida-db ]] \
  || { echo "build first: bash scripts/build.sh"; exit 1; }
[[ -z $before || -x $before ]] || { echo "not a program: $before"; exit 1; }

scratch=$(mktemp -d)
bus_pid=
cleanup() {
  stop_bus
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
ask() {
  gdbus call --session --dest cz.velkoran.vuvedida --object-path /cz/velkoran/vuvedida/SearchProvider \
    --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "['$1']" >/dev/null
}
ping_copy() {
  gdbus call --session --dest cz.velkoran.vuvedida --object-path / --method org.freedesktop.DBus.Peer.Ping >/dev/null
}

# A bus of its own whose service file starts program, for the run in folder $1.
start_bus() {
  local run=$1 program=$2
  mkdir -p "$run/usr/bin" "$run/services"
  chmod u+w "$run/usr/bin"
  cp "$program" "$run/usr/bin/vuvedida"
  chmod 0555 "$run/usr/bin"
  printf '[D-BUS Service]\nName=cz.velkoran.vuvedida\nExec=%s --service\n' "$run/usr/bin/vuvedida" \
    >"$run/services/cz.velkoran.vuvedida.service"
  cat >"$run/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<servicedir>$run/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  (cd / && env XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
    QT_QPA_PLATFORM=offscreen dbus-daemon --config-file="$run/session.conf" --fork --print-address=1 --print-pid=1 \
    >"$run/bus")
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$run/bus")
  bus_pid=$(sed -n 2p "$run/bus")
}

# Ends the copy the bus started (by its process id on the bus), then the bus.
stop_bus() {
  [[ -n $bus_pid ]] || return 0
  local program
  program=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID cz.velkoran.vuvedida 2>/dev/null \
    | sed -n 's/.*uint32 \([0-9]*\).*/\1/p' || true)
  if [[ -n $program ]]; then
    kill "$program" 2>/dev/null || true
    while kill -0 "$program" 2>/dev/null; do sleep 0.01; done
  fi
  kill "$bus_pid" 2>/dev/null || true
  bus_pid=
}

# Lets what a run wrote (a cache, the refresh of one) reach the disk before the next run is timed, so
# that no run pays for the one before it.
settle() { sync -f "$1" 2>/dev/null || true; }

# Times the first answer of a copy started by a bus of its own, with the cache as mode says; prints ms.
first_answer() {
  local run=$1 mode=$2 word=$3 program=$build/bin/vuvedida
  rm -rf "$run/cache" "$run/config"
  case "$mode" in
    tool)
      (cd "$run/data/vuvedida" && XDG_CACHE_HOME="$run/cache" "$build/bin/vuvedida-db" lookup --first "$word" >/dev/null 2>&1; \
        XDG_CACHE_HOME="$run/cache" "$build/bin/vuvedida-db" lookup --first --reverse "$word" >/dev/null 2>&1) || true ;;
    program)
      start_bus "$run" "$program"
      ask "$word"
      local waited=0
      until [[ $(find "$run/cache/vuvedida/lookup" -name '*.cache.seal' 2>/dev/null | wc -l) -ge 2 ]]; do
        sleep 0.05
        waited=$((waited + 1))
        (( waited < 1200 )) || { echo "the program wrote no look-up cache" >&2; exit 1; }
      done
      stop_bus ;;
    before) program=$before ;;
  esac
  settle "$run"
  start_bus "$run" "$program"
  # The file cache holds the dictionary, as after the user's last start.
  cat "$run/data/vuvedida/"*.vrn >/dev/null
  local start
  start=$(now)
  ask "$word"
  ms "$start" "$(now)"
}

modes=(none tool program)
[[ -z $before ]] || modes+=(before)
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds alternated rounds; medians (range) in ms"
printf '%-10s %-34s %-14s %s\n' pairs "work" "median" "range"
for pairs in "${sizes[@]}"; do
  run=$scratch/$pairs
  # The program as a package installs it: a folder nobody writes, the user's own dictionary in
  # $XDG_DATA_HOME/vuvedida.
  mkdir -p "$run/data/vuvedida"
  "$build/bin/bench_suite" --write-dictionary "$pairs" "$run/data/vuvedida" >/dev/null
  (cd "$run/data/vuvedida" && "$build/bin/vuvedida-db" export --format stardict "$run/stardict" >/dev/null)
  words=$(cd "$run/data/vuvedida" && "$build/bin/vuvedida-db" export csdat.vrn | awk -F'|' 'NR % 997 == 1 { print $1 }' \
    | LC_ALL=C.UTF-8 sed -E "s/^(.{3}).*/\\1/; s/'//g" | sed -n 1,21p)
  first_word=$(sed -n 1p <<<"$words")
  for mode in "${modes[@]}"; do : >"$run/times.$mode"; done
  : >"$run/later"
  : >"$run/floor"
  for ((round = 1; round <= rounds; ++round)); do
    for mode in "${modes[@]}"; do
      first_answer "$run" "$mode" "$first_word" >>"$run/times.$mode"
      if [[ $mode == none && $round == 1 ]]; then
        later=0
        while read -r word; do
          start=$(now)
          ask "$word"
          took=$(ms "$start" "$(now)")
          (( took > later )) && later=$took
        done < <(tail -n +2 <<<"$words")
        echo "$later" >>"$run/later"
      fi
      if [[ $mode == none ]]; then
        # The floor's two parts, taken now while the copy runs: gdbus to a running service, and sdcv.
        start=$(now)
        ping_copy
        gdbus_ms=$(( ($(now) - start) / 1000 ))
        start=$(now)
        sdcv -n -x -2 "$run/stardict" -u "Vuvedida Vizadoz: Česko - Rudlecký" -e "$first_word" >/dev/null
        sdcv_ms=$(( ($(now) - start) / 1000 ))
        echo "$gdbus_ms $sdcv_ms" >>"$run/floor"
      fi
      stop_bus
      rm -rf "$run/cache"
      settle "$run"
    done
  done
  for mode in "${modes[@]}"; do
    case "$mode" in
      none) work="first answer, no cache" ;;
      tool) work="first answer, cache of vuvedida-db" ;;
      program) work="first answer, cache of the program" ;;
      before) work="first answer, --before, no cache" ;;
    esac
    printf '%-10s %-34s %-14s %s\n' "$pairs" "$work" "$(median <"$run/times.$mode")" "$(range <"$run/times.$mode")"
  done
  printf '%-10s %-34s %-14s\n' "$pairs" "later answers (max of 20)" "$(cat "$run/later")"
  gdbus_us=$(awk '{ print $1 }' "$run/floor" | median)
  sdcv_us=$(awk '{ print $2 }' "$run/floor" | median)
  floor_us=$((gdbus_us + sdcv_us))
  printf '%-10s %-34s %-14s %s\n' "$pairs" "floor: sdcv -e + gdbus to a running" \
    "$(awk -v f="$floor_us" 'BEGIN { printf "%.1f", f / 1000 }')" \
    "(sdcv $(awk -v f="$sdcv_us" 'BEGIN { printf "%.1f", f / 1000 }'), gdbus $(awk -v f="$gdbus_us" 'BEGIN { printf "%.1f", f / 1000 }'))"
  for mode in "${modes[@]}"; do
    printf '%-10s %-34s %s\n' "$pairs" "ratio to the floor, $mode" \
      "$(awk -v t="$(median <"$run/times.$mode")" -v f="$floor_us" 'BEGIN { printf "%.2f (allowed 2.00)", t * 1000 / f }')"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

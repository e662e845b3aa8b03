#!/usr/bin/env bash
# Times `vuvedida --selection` as a user meets it: a word selected in another X client, the command run,
# until the popup shows on the screen (its window mapped and viewable: Qt maps it with its first frame).
# Under a private Xvfb with a window manager and a private session bus that can start the program:
#  - running: the program's copy is already running (started once and warmed up by one popup), at
#    1 000 000 pairs by default; a word and a misspelt word (its suggestions);
#  - not running: no copy runs, the bus starts one without a window for the command, at 150 000 pairs.
# Each row gives the median, the smallest and the largest of ROUNDS runs; each time includes starting
# the command itself and the polling of the X server (xdotool, a few milliseconds).
#   bash bench/popup_times.sh [RUNNING_PAIRS] [STARTED_PAIRS] [ROUNDS]   (default 1000000 150000 15)
# Needs the build (bash scripts/build.sh) and the packages of scripts/setup-deps.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
running_pairs=${1:-1000000}
started_pairs=${2:-150000}
rounds=${3:-15}
for tool in Xvfb openbox xclip xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/setup-deps.sh)"; exit 1; }
done
[[ -x $build/bin/vuvedida && -x $build/bin/bench_suite && -x $build/bin/vuvedida-db ]] \
  || { echo "build first: bash scripts/build.sh"; exit 1; }

if [[ -z ${VUVEDIDA_POPUP_BENCH_INNER:-} ]]; then
  scratch=$(mktemp -d)
  cleanup() {
    [[ -n ${wm:-} ]] && kill "$wm" 2>/dev/null
    [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  for pairs in "$running_pairs" "$started_pairs"; do
    # A portable folder each: the program in bin/, its own dictionary above it.
    mkdir -p "$scratch/$pairs/bin"
    cp "$build/bin/vuvedida" "$scratch/$pairs/bin/"
    "$build/bin/bench_suite" --write-dictionary "$pairs" "$scratch/$pairs" >/dev/null
  done
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 300); do [[ -s $scratch/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$scratch/display")"
  HOME=$scratch openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
  mkdir -p "$scratch/services"
  # The bus starts the copy on the smaller dictionary only: the larger one is started by hand.
  printf '[D-BUS Service]\nName=cz.velkoran.vuvedida\nExec=%s --service\n' "$scratch/$started_pairs/bin/vuvedida" \
    >"$scratch/services/cz.velkoran.vuvedida.service"
  cat >"$scratch/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<servicedir>$scratch/services</servicedir>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  VUVEDIDA_POPUP_BENCH_INNER=$scratch dbus-run-session --config-file="$scratch/session.conf" -- \
    bash "$0" "$running_pairs" "$started_pairs" "$rounds" 2>/dev/null
  exit
fi

scratch=$VUVEDIDA_POPUP_BENCH_INNER
now() { date +%s%N; }
title='^Překlad vybraného slova$'
shown() { xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; }
select_text() {
  printf '%s' "$1" | xclip -selection primary -target UTF8_STRING -i
}
# One run: the command, then the popup on the screen; prints the milliseconds. Esc closes it again.
one_run() {
  local folder=$1 start end
  start=$(now)
  (cd "$folder" && ./bin/vuvedida --selection)
  until shown; do :; done
  end=$(now)
  echo $(( (end - start) / 1000000 ))
  xdotool key Escape
  while shown; do sleep 0.01; done
}
summary() {
  sort -n | awk '{ a[NR] = $1 } END { printf "%6d %6d %6d\n", a[int((NR + 1) / 2)], a[1], a[NR] }'
}
bus_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:cz.velkoran.vuvedida 2>/dev/null | awk '/uint32/ { print $2 }'
}
first_word() {
  "$root/build/bin/vuvedida-db" export "$1/csdat.vrn" 2>/dev/null | sed -n '1000p' | cut -d'|' -f1
}
xdotool mousemove 500 400

printf '%-42s %8s %6s %6s %6s\n' "popup from the command" pairs median min max
# Running: a copy started by hand on the larger dictionary, warmed up by one popup.
big=$scratch/$running_pairs
word=$(first_word "$big")
(cd "$big" && exec ./bin/vuvedida --service) &
copy=$!
until [[ $(bus_pid) == "$copy" ]]; do sleep 0.05; done
select_text "$word"
one_run "$big" >/dev/null
for kind in word misspelt; do
  text=$word
  # Two letters swapped and one more: a word that begins no word, answered by suggestions.
  [[ $kind == misspelt ]] && text="${word:1:1}${word:0:1}${word:2}x"
  select_text "$text"
  times=$(for _ in $(seq "$rounds"); do one_run "$big"; done | summary)
  printf '%-42s %8s %s\n' "running, $kind \"$text\"" "$running_pairs" "$times"
done
kill "$copy"
wait "$copy" 2>/dev/null || true
while [[ -n $(bus_pid) ]]; do sleep 0.05; done

# Not running: the bus starts the copy for the command each time.
small=$scratch/$started_pairs
word=$(first_word "$small")
select_text "$word"
times=$(for _ in $(seq "$rounds"); do
  one_run "$small"
  pid=$(bus_pid)
  kill "$pid"
  while [[ -n $(bus_pid) ]]; do sleep 0.05; done
done | summary)
printf '%-42s %8s %s\n' "not running, started by the bus, \"$word\"" "$started_pairs" "$times"

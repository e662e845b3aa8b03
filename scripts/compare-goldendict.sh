#!/usr/bin/env bash
# Times the start of this program to its main window against GoldenDict's warm start on the same
# generated pairs, in alternation on a private Xvfb display, and prints each round, the medians, the
# ranges and their ratio.
#
#   bash scripts/compare-goldendict.sh [PAIRS] [ROUNDS]      (defaults: 1000000 pairs, 5 rounds)
#
# Both programs read the dictionary that bench_suite measures: ours as a portable folder (the program
# with csdat.vrn and ruddat.vrn beside it, started there), GoldenDict as the StarDict export of both
# directions, with a configuration written before its first start that names that folder as its only
# source and switches every online source off. GoldenDict builds its index in an uncounted first start,
# so that what is timed is its warm start. Every start runs in a network namespace of its own (no
# network but a loopback that is down), and one traced start of each program shows whether it even
# tries to open an internet socket. Work files go to build/goldendict/PAIRS; screenshots of both
# programs showing the same looked-up pair are left there.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

pairs="${1:-1000000}"
rounds="${2:-5}"
if ! [[ "$pairs" =~ ^[1-9][0-9]*$ && "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/compare-goldendict.sh [PAIRS] [ROUNDS]" >&2
  exit 2
fi

# GoldenDict and the tools of this comparison only, never in the default list of the build.
VUVEDIDA_EXTRA_PACKAGES="hunspell-cs goldendict python3-xlib strace" bash scripts/build.sh

python=/usr/bin/python3 # Debian's, which has python3-xlib
first_window=("$python" "$root/bench/goldendict/first_window.py")
work="$root/build/goldendict/$pairs"
rm -rf "$work"
mkdir -p "$work"/{dictionary,vuvedida,home/.config/goldendict,home/.cache,home/.local/share,run}
chmod 0700 "$work/run"

echo "== $(dpkg-query -W -f='GoldenDict ${Version}' goldendict) against this program, $(nproc) processors"
echo "== Writing $pairs generated pairs and their StarDict export"
build/bin/bench_suite --write-dictionary "$pairs" "$work/dictionary"
(cd "$work/dictionary" && "$root/build/bin/vuvedida-db" export --format stardict "$work/stardict")
# A portable folder: the program with the dictionary beside it; data.ini is kept there too.
cp build/bin/vuvedida "$work/vuvedida/"
cp "$work/dictionary/csdat.vrn" "$work/dictionary/ruddat.vrn" "$work/vuvedida/"
sed "s|@STARDICT@|$work/stardict|" bench/goldendict/config.in >"$work/home/.config/goldendict/config"

# A pair from the middle of the file, looked up in both programs for the screenshots.
sample="$(build/bin/vuvedida-db export "$work/dictionary/csdat.vrn" | sed -n "$(((pairs + 1) / 2))p")"
word="${sample%%|*}"
translation="${sample#*|}"
if ! sdcv -n -e -2 "$work/stardict" "$word" | grep -qxF "$translation"; then
  echo "The StarDict export does not give '$translation' for '$word'" >&2
  exit 1
fi
echo "sdcv reads the export: $word -> $translation"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A private display (Xvfb picks a free number) and a private session bus, shared by both programs.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start (see $work/xvfb.log)" >&2; exit 1; }
dbus-daemon --session --nofork --nosyslog --address="unix:path=$work/run/bus" 2>"$work/dbus.log" &
pids+=($!)
for _ in $(seq 100); do
  [[ -S "$work/run/bus" ]] && break
  sleep 0.1
done
[[ -S "$work/run/bus" ]] || { echo "dbus-daemon did not start (see $work/dbus.log)" >&2; exit 1; }

DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
unset QT_QPA_PLATFORM

# No network for either program: a namespace of its own, whose only interface is a loopback that is down.
isolate=(unshare -n)
[[ $(id -u) -eq 0 ]] || isolate=(unshare -r -n)

# The same wait for both: launch to the MapNotify of the main window, matched by title and class.
our_window=(--title 'Vuvedida Vizadoz 3\.0' --class vuvedida --cwd "$work/vuvedida")
their_window=(--title '(.* - )?GoldenDict' --class goldendict --cwd "$work/home")
our_program=("$work/vuvedida/vuvedida")
their_program=(goldendict)
timed() { "${isolate[@]}" "${first_window[@]}" --log "$work/programs.log" "$@"; }

echo "== GoldenDict builds its index (uncounted first start)"
timed "${their_window[@]}" --timeout 3600 -- "${their_program[@]}" >/dev/null
index="$work/home/.cache/goldendict/index"
if [[ -z "$(ls -A "$index" 2>/dev/null)" ]]; then
  echo "GoldenDict built no index in $index" >&2
  exit 1
fi
echo "index: $(du -sh "$index" | cut -f1) in $(find "$index" -type f | wc -l) files"

echo "== Network check: one traced start of each, kept open 5 s after its window is mapped"
for name in vuvedida goldendict; do
  trace="$work/$name.strace"
  traced=(strace -f -qq --seccomp-bpf -e trace='socket,connect' -o "$trace")
  if [[ $name == vuvedida ]]; then
    timed "${our_window[@]}" --then 'sleep 5' -- "${traced[@]}" "${our_program[@]}" >/dev/null
  else
    timed "${their_window[@]}" --then 'sleep 5' -- "${traced[@]}" "${their_program[@]}" >/dev/null
  fi
  families="$(grep -oE 'socket\(AF_[A-Z0-9]+' "$trace" | cut -d'(' -f2 | sort | uniq -c | xargs || true)"
  inet="$(grep -cE 'socket\(AF_INET6?[,)]' "$trace" || true)"
  echo "$name: sockets opened by family: ${families:-none}; internet sockets: $inet"
  if [[ $inet -ne 0 ]]; then
    grep -E 'AF_INET6?[,)]' "$trace" | head -5
  fi
done

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "== Timing: one uncounted start of each, then $rounds rounds in alternation (load average $load_before)"
timed "${our_window[@]}" -- "${our_program[@]}" >/dev/null
timed "${their_window[@]}" -- "${their_program[@]}" >/dev/null
our_times=()
their_times=()
for round in $(seq "$rounds"); do
  a="$(timed "${our_window[@]}" -- "${our_program[@]}")"
  b="$(timed "${their_window[@]}" -- "${their_program[@]}")"
  our_times+=("$a")
  their_times+=("$b")
  printf 'round %d: this program %.3f s, GoldenDict %.3f s\n' "$round" "$a" "$b"
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

echo "== Screenshots of both showing '$word'"
# GoldenDict looks up a word given on its command line; ours gets it typed into its left pane. The
# commands after the window is found read the word and the folder from the environment.
export SAMPLE_WORD="$word" SHOTS="$work"
# shellcheck disable=SC2016
timed "${their_window[@]}" --then 'sleep 3; import -window root "$SHOTS/goldendict.png"' \
  -- "${their_program[@]}" "$word" >/dev/null
# shellcheck disable=SC2016
timed "${our_window[@]}" --then 'xdotool windowfocus --sync "$WINDOW"; xdotool type --delay 40 "$SAMPLE_WORD";
  sleep 2; import -window root "$SHOTS/vuvedida.png"' -- "${our_program[@]}" >/dev/null
echo "$work/goldendict.png"
echo "$work/vuvedida.png"

"$python" - "$pairs" "$load_before" "$load_after" "${our_times[*]}" "${their_times[*]}" <<'EOF'
import statistics, sys
pairs, before, after = sys.argv[1:4]
ours = [float(t) for t in sys.argv[4].split()]
theirs = [float(t) for t in sys.argv[5].split()]
a, b = statistics.median(ours), statistics.median(theirs)
print()
print(f"start to main window mapped, {len(ours)} alternated rounds, load average {before} -> {after}")
print(f"{'pairs':>9}  {'this program':>22}  {'GoldenDict (warm)':>22}  {'ratio':>6}")
print(f"{int(pairs):>9}  {a:>7.3f} s ({min(ours):.3f}-{max(ours):.3f})  "
      f"{b:>7.3f} s ({min(theirs):.3f}-{max(theirs):.3f})  {a / b:>6.2f}")
EOF

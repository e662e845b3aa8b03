#!/usr/bin/env bash
# Times the look-ups of vuvedida-db against sdcv on the same pairs, whole processes in alternation, and
# prints for each size the medians, the ranges, the ratio and whether it holds its named floor, then
# how each grows from the smallest size to the largest, with the start of the program to its window.
#
#   bash scripts/compare-sdcv.sh [--rounds N] [--tool PATH] [--before PATH] [PAIRS...]
#        (defaults: 15 rounds, build/bin/vuvedida-db, 100000 1000000 4000000 pairs)
#
# Both read the dictionary that bench_suite measures: the tool in the folder bench_suite writes, sdcv
# the StarDict export the tool makes of it (export --format stardict). The work is the same on both
# sides:
#   lookup WORD            against sdcv -e WORD (exact look-up), 3 words from across the file;
#   lookup --first WORD    the same, one pair printed;
#   lookup --suggest TYPO  against sdcv's fuzzy look-up /TYPO, 5 words with a letter dropped;
#   search TEXT            against sdcv's look-up in the translations |TEXT.
# Floors: each within 2x sdcv at every size; each step of growth from one size to the next no worse
# than sdcv's own growth plus a half (sdcv's exact look-up is flat, so ours must be too). The start of
# the program to its window (bench_suite --start) is listed beside its floor for the growth table. Both sides
# have warm caches: one uncounted run of each command first (which also builds the tool's look-up
# cache, kept under build/sdcv/cache, and sdcv's .oft files). Work files go to build/sdcv/PAIRS.
# --tool times another build of the tool; --before times an older build too, in the same alternation
# (ours, the older one, sdcv, and the other way round in every second round), with a look-up cache
# of its own under build/sdcv/cache-before, and lists it beside ours.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

rounds=15
tool="$root/build/bin/vuvedida-db"
before=""
sizes=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --tool) tool="$(realpath "$2")"; shift 2 ;;
    --before) before="$(realpath "$2")"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000 4000000)
for value in "$rounds" "${sizes[@]}"; do
  if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bash scripts/compare-sdcv.sh [--rounds N] [--tool PATH] [PAIRS...]" >&2
    exit 2
  fi
done
command -v sdcv >/dev/null || { echo "sdcv is missing: bash scripts/setup-deps.sh installs it" >&2; exit 1; }
[[ -x build/bin/bench_suite && -x "$tool" ]] || { echo "build first (bash scripts/build.sh)" >&2; exit 1; }

export XDG_CACHE_HOME="$root/build/sdcv/cache"
for pairs in "${sizes[@]}"; do
  work="$root/build/sdcv/$pairs"
  if [[ ! -s "$work/dictionary/csdat.vrn" || ! -s "$work/stardict/vuvedida-cs-rud.idx" ]]; then
    echo "== Writing $pairs generated pairs and their StarDict export"
    rm -rf "$work"
    mkdir -p "$work/dictionary" "$work/empty"
    build/bin/bench_suite --write-dictionary "$pairs" "$work/dictionary"
    build/bin/bench_suite --write-dictionary 1 "$work/empty"
    (cd "$work/dictionary" && "$root/build/bin/vuvedida-db" export --format stardict "$work/stardict" >/dev/null)
  fi
done

python3 - "$rounds" "$tool" "$root" "$before" "${sizes[@]}" <<'EOF'
import os, statistics, subprocess, sys, time, zlib

rounds, tool, root, before = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
sizes = [int(s) for s in sys.argv[5:]]
book = "Vuvedida Vizadoz: Česko - Rudlecký"

def lines_of(folder):
    text = subprocess.run([tool, "export", "csdat.vrn"], cwd=folder, capture_output=True, check=True).stdout
    return text.decode("utf-8").splitlines()

# The older build keeps a look-up cache of its own, so that neither replaces the other's when their
# formats differ.
older_env = dict(os.environ, XDG_CACHE_HOME=os.environ["XDG_CACHE_HOME"] + "-before")

def run(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=older_env if before and command[0] == before else None)
    return time.perf_counter() - start

def start_to_window(folder):
    start = time.perf_counter()
    child = subprocess.Popen([f"{root}/build/bin/bench_suite", "--start", folder], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    child.stdout.readline()
    elapsed = time.perf_counter() - start
    child.wait()
    return elapsed

def inflate_both(folder):
    start = time.perf_counter()
    for name in ("csdat.vrn", "ruddat.vrn"):
        with open(os.path.join(folder, name), "rb") as f:
            zlib.decompress(f.read())
    return time.perf_counter() - start

results = {}
for pairs in sizes:
    work = f"{root}/build/sdcv/{pairs}"
    folder, stardict = f"{work}/dictionary", f"{work}/stardict"
    lines = lines_of(folder)
    picks = [lines[len(lines) * k // 4].split("|", 1) for k in (1, 2, 3)]
    words = [left for left, _ in picks if left]
    typos = []
    for k in range(1, 6):
        word = lines[len(lines) * k // 6].split("|", 1)[0]
        if len(word) >= 4:
            typos.append(word[:2] + word[3:])
    translation = picks[1][1]
    needle = translation[1:5] if len(translation) >= 5 else translation
    sdcv = ["sdcv", "-n", "-x", "-2", stardict, "-u", book]
    rows = [
        ("lookup", [[tool, "lookup", w] for w in words], [sdcv + ["-e", w] for w in words]),
        ("lookup --first", [[tool, "lookup", "--first", w] for w in words], [sdcv + ["-e", w] for w in words]),
        ("lookup --suggest", [[tool, "lookup", "--suggest", t] for t in typos], [sdcv + ["/" + t] for t in typos]),
        ("search", [[tool, "search", needle]], [sdcv + ["|" + needle]]),
    ]
    older = {name: [[before] + c[1:] for c in ours] for name, ours, _ in rows} if before else {}
    for name, ours, theirs in rows:
        for command in ours + theirs + older.get(name, []):
            run(command, folder)
    times = {name: ([], []) for name, _, _ in rows}
    older_times = {name: [] for name in older}
    starts, floors = [], []
    for round_number in range(rounds):
        for name, ours, theirs in rows:
            # One round of each side: every word once, the median over the words of the round. Which
            # side goes first changes from round to round, so that none is always the one that runs
            # right after the other programs.
            sides = [(times[name][0], ours), (times[name][1], theirs)]
            if before:
                sides.insert(1, (older_times[name], older[name]))
            if round_number % 2:
                sides.reverse()
            for into, commands in sides:
                into.append(statistics.median(run(c, folder) for c in commands))
        starts.append(start_to_window(folder))
        floors.append(start_to_window(f"{work}/empty") + inflate_both(folder))
    results[pairs] = {name: (statistics.median(a), statistics.median(b), min(a), max(a), min(b), max(b))
                      for name, (a, b) in times.items()}
    for name, values in older_times.items():
        results[pairs][name] += (statistics.median(values),)
    results[pairs]["start to window"] = (statistics.median(starts), statistics.median(floors),
                                         min(starts), max(starts), min(floors), max(floors))

print(f"\n== vuvedida-db ({tool}{', before: ' + before if before else ''}) against sdcv, {rounds} alternated rounds, load {os.getloadavg()}")
print(f"{'work':<18} {'pairs':>9} {'ours ms':>9} {'range':>13} {'floor ms':>9} {'range':>13} {'ratio':>6} "
      f"{'floor':>8} {'holds':>5}" + (f" {'before ms':>10} {'ratio':>6}" if before else ""))
for pairs in sizes:
    for name, figures in results[pairs].items():
        ours, theirs, lo, hi, tlo, thi = figures[:6]
        start = name == "start to window"
        limit = 1.15 if start else 2.0
        floor_name = "empty start+zlib inflate" if start else "sdcv"
        ratio = ours / theirs
        print(f"{name:<18} {pairs:>9} {ours * 1000:>9.1f} {lo * 1000:>6.1f}-{hi * 1000:<6.1f} "
              f"{theirs * 1000:>9.1f} {tlo * 1000:>6.1f}-{thi * 1000:<6.1f} {ratio:>6.2f} "
              f"{floor_name + ' x' + str(limit):>8} {'yes' if ratio <= limit else 'NO':>5}"
              + (f" {figures[6] * 1000:>10.1f} {figures[6] / theirs:>6.2f}" if len(figures) > 6 else ""))
print("floors: sdcv on the StarDict export of the same pairs; the start against a start over one pair")
print("plus inflating both files with Python's zlib (slower than the program's libdeflate)")
if len(sizes) > 1:
    print(f"\n{'growth (ms)':<18} " + " ".join(f"{p:>9}" for p in sizes)
          + "  step: ours / floor / allowed (floor x 1.5) / holds")
    for name in results[sizes[0]]:
        cells = " ".join(f"{results[p][name][0] * 1000:>9.1f}" for p in sizes)
        steps = []
        for a, b in zip(sizes, sizes[1:]):
            ours = results[b][name][0] / results[a][name][0]
            theirs = results[b][name][1] / results[a][name][1]
            steps.append(f"{ours:.2f}x / {theirs:.2f}x / {theirs * 1.5:.2f}x / "
                         f"{'yes' if ours <= theirs * 1.5 else 'NO'}")
        print(f"{name:<18} {cells}  " + "; ".join(steps))
EOF

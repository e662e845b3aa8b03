#!/usr/bin/env bash
# Times `vuvedida-db merge` of a new version against its floor, `git merge-file` of the same three
# texts plus both zlib-9 compressions of the merged dictionary at once, in alternated rounds, and
# measures the merge's peak memory against the text of the three versions together. Prints each round,
# the medians and the ratios, and the growth of the merge's time and memory between the sizes.
#
#   bash scripts/compare-merge.sh [ROUNDS] [PAIRS...]      (defaults: 3 rounds; 100000 1000000 4000000)
#
# With VUVEDIDA_DB_BEFORE naming another build of the tool (an earlier one), each round times that one's
# merge of the same folders too, right before this one's, so that a change is measured in alternation.
#
# For each size: the generated pairs that bench_suite measures are the base, merged into a fresh
# folder; the user then changes 1 000 pairs there (an import, recorded in the history), and the new
# version changes 5 000 others. The timed merge is that of the new version into the user's folder,
# reset before each round. Goals: the merge at most 1.0 x its floor; its peak memory at most 4 x the
# text of the three versions. Work files go to build/compare-merge/PAIRS.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

rounds="${1:-3}"
shift || true
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  sizes=(100000 1000000 4000000)
fi
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/compare-merge.sh [ROUNDS] [PAIRS...]" >&2
  exit 2
fi
for pairs in "${sizes[@]}"; do
  if ! [[ "$pairs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bash scripts/compare-merge.sh [ROUNDS] [PAIRS...]" >&2
    exit 2
  fi
done

# VUVEDIDA_DB names another build of the tool to measure (an earlier one, say).
tool="${VUVEDIDA_DB:-$root/build/bin/vuvedida-db}"
bench="$root/build/bin/bench_suite"
for program in "$tool" "$bench"; do
  if [ ! -x "$program" ]; then
    echo "Build first (cmake --build build): $program is missing" >&2
    exit 1
  fi
done

# zlib at level 9 of one file, as the program compresses each dictionary file.
compress='import sys, zlib; data = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(zlib.compress(data, 9))'

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "== vuvedida-db merge against git merge-file + both zlib-9 compressions at once; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A merge_time merge_peak text_size
for pairs in "${sizes[@]}"; do
  work="$root/build/compare-merge/$pairs"
  rm -rf "$work"
  mkdir -p "$work"/{generated,base,new,user,run}
  "$bench" --write-dictionary "$pairs" "$work/generated"
  # The base's pairs as text, one a line, for the changes and for git merge-file.
  "$tool" export "$work/generated/csdat.vrn" >"$work/base.txt"
  # The user edits every 300th pair of the first 300 000 (1 000 at most); the new version every 7th
  # from row 400 000 on, or from the middle of a smaller dictionary (5 000 at most): edits and deletions.
  awk -v n="$pairs" 'BEGIN { s = int(n / 1000) < 300 ? int(n / 1000) : 300; if (s < 1) s = 1 }
    { if (NR % s == 0 && NR / s <= 1000) { split($0, p, "|"); if ((NR / s) % 2) print p[1] "|upraveno u"; } else print }' \
    "$work/base.txt" >"$work/user.txt"
  awk -v n="$pairs" 'BEGIN { from = n > 800000 ? 400000 : int(n / 2); }
    { k = NR - from; if (k > 0 && k % 7 == 0 && k / 7 <= 5000) { split($0, p, "|"); if ((k / 7) % 2) print p[1] "|nové znění"; } else print }' \
    "$work/base.txt" >"$work/new.txt"
  cp "$work/generated/csdat.vrn" "$work/base/"
  (cd "$work/new" && "$tool" --folder . import ../new.txt >/dev/null && rm -rf .vuvedida-history ruddat.vrn)
  (cd "$work/user" && "$tool" --folder . merge ../base >/dev/null && "$tool" --folder . import ../user.txt >/dev/null)
  # The reverse text of the merged dictionary, for the floor's second compression.
  git merge-file -p "$work/user.txt" "$work/base.txt" "$work/new.txt" >"$work/merged.txt" || true
  awk -F'|' '{ print $2 "|" $1 }' "$work/merged.txt" | LC_ALL=C sort >"$work/reverse.txt"
  # The text of the three versions as the dictionary files hold it (inflated).
  text_size[$pairs]=$(python3 -c 'import sys, zlib; print(sum(len(zlib.decompress(open(f, "rb").read())) for f in sys.argv[1:]))' \
    "$work/base/csdat.vrn" "$work/user/csdat.vrn" "$work/new/csdat.vrn")

  times=()
  floors=()
  peaks=()
  before_times=()
  before_peaks=()
  for round in $(seq "$rounds"); do
    if [ -n "${VUVEDIDA_DB_BEFORE:-}" ]; then
      rm -rf "$work/run" && cp -a "$work/user" "$work/run"
      sync
      measured=$( (cd "$work/run" && /usr/bin/time -f '%e %M' "$VUVEDIDA_DB_BEFORE" --folder . merge ../new >/dev/null) 2>&1 | tail -1)
      before_times+=("${measured% *}")
      before_peaks+=("${measured#* }")
      printf '%9d  round %d  before: merge %6.2f s  peak %7.1f MiB\n' "$pairs" "$round" "${measured% *}" \
        "$(echo "${measured#* } / 1024" | bc -l)"
    fi
    rm -rf "$work/run" && cp -a "$work/user" "$work/run"
    sync
    measured=$( (cd "$work/run" && /usr/bin/time -f '%e %M' "$tool" --folder . merge ../new >/dev/null) 2>&1 | tail -1)
    seconds=${measured% *}
    peak=${measured#* }
    start=$(date +%s.%N)
    git merge-file -p "$work/user.txt" "$work/base.txt" "$work/new.txt" >"$work/merged.txt" || true
    /usr/bin/python3 -c "$compress" "$work/merged.txt" "$work/merged.z" &
    first=$!
    /usr/bin/python3 -c "$compress" "$work/reverse.txt" "$work/reverse.z"
    wait "$first"
    floor=$(echo "$(date +%s.%N) - $start" | bc -l)
    printf '%9d  round %d  merge %6.2f s  floor %6.2f s  peak %7.1f MiB\n' "$pairs" "$round" "$seconds" "$floor" \
      "$(echo "$peak / 1024" | bc -l)"
    times+=("$seconds")
    floors+=("$floor")
    peaks+=("$peak")
  done
  m=$(printf '%s\n' "${times[@]}" | median)
  f=$(printf '%s\n' "${floors[@]}" | median)
  p=$(printf '%s\n' "${peaks[@]}" | median)
  merge_time[$pairs]=$m
  if [ ${#before_times[@]} -gt 0 ]; then
    bm=$(printf '%s\n' "${before_times[@]}" | median)
    bp=$(printf '%s\n' "${before_peaks[@]}" | median)
    printf '%9d  before: median merge %6.2f s (ratio %5.2f), peak %7.1f MiB (ratio %5.2f)\n' "$pairs" "$bm" \
      "$(echo "$bm / $(printf '%s\n' "${floors[@]}" | median)" | bc -l)" "$(echo "$bp / 1024" | bc -l)" \
      "$(echo "$bp * 1024 / ${text_size[$pairs]}" | bc -l)"
  fi
  merge_peak[$pairs]=$p
  printf '%9d  median merge %6.2f s, floor %6.2f s: ratio %5.2f (goal <= 1.0)\n' "$pairs" "$m" "$f" \
    "$(echo "$m / $f" | bc -l)"
  printf '%9d  peak memory %7.1f MiB, text of the three versions %7.1f MiB: ratio %5.2f (goal <= 4.0)\n' \
    "$pairs" "$(echo "$p / 1024" | bc -l)" "$(echo "${text_size[$pairs]} / 1048576" | bc -l)" \
    "$(echo "$p * 1024 / ${text_size[$pairs]}" | bc -l)"
done

echo "== growth of the merge"
previous=""
for pairs in "${sizes[@]}"; do
  if [ -n "$previous" ]; then
    printf '%9d -> %9d pairs (x%.0f): time x%5.2f, peak memory x%5.2f\n' "$previous" "$pairs" \
      "$(echo "$pairs / $previous" | bc -l)" "$(echo "${merge_time[$pairs]} / ${merge_time[$previous]}" | bc -l)" \
      "$(echo "${merge_peak[$pairs]} / ${merge_peak[$previous]}" | bc -l)"
  fi
  previous=$pairs
done

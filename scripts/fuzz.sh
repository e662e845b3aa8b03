#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs each for a while.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# New inputs go to build-fuzz/corpus/<target>; crashes to build-fuzz/crashes/. Copy what is worth keeping
# into fuzz/corpus/<target> so that the regression run in ctest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
VUVEDIDA_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" bash scripts/setup-deps.sh
seconds=${1:-60}
shift || true
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DVUVEDIDA_FUZZ=ON -DVUVEDIDA_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
mkdir -p build-fuzz/crashes
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "== $target for ${seconds}s"
  QT_QPA_PLATFORM=offscreen "build-fuzz/bin/$target" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/crashes/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
done

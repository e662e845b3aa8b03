#!/usr/bin/env bash
# Builds the program and runs the benchmark suite at 10 000, 100 000 and 1 000 000 pairs, printing one
# table of figures beside their floors. Extra arguments go to Google Benchmark (--benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
VUVEDIDA_EXTRA_PACKAGES="hunspell-cs" bash scripts/build.sh
build/bin/bench_suite "$@"

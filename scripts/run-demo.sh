#!/usr/bin/env bash
# Builds the program and starts it on the demo database in build/demo, a copy of the sample
# dictionary that the packages ship from build/sample-dictionary, so that commits made while
# trying it never touch the sources. Only what the demo needs is built (the program, the tool that
# makes the demo database, the database); the tests and benchmarks wait for scripts/run-tests.sh.
# Missing Debian packages are installed first (scripts/setup-deps.sh). Without a display it runs
# under Xvfb, saves a screenshot of the main window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)" --target vuvedida demo_database
cd build/demo
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ../bin/vuvedida
fi
shot="$(pwd)/../screenshot-main.png"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  ../bin/vuvedida & pid=$!
  sleep 4
  import -window root "$0"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' "$shot"
echo "No display here: the program ran under Xvfb on the demo database; screenshot saved to $(realpath "$shot")"

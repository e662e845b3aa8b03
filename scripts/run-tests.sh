#!/usr/bin/env bash
# Builds everything and runs the whole test suite through ctest (headless: the windows are tested
# offscreen). With CI=true, as .ci/run sets it, any compiler warning fails the build. Missing Debian
# packages are installed first (scripts/setup-deps.sh); the tests themselves leave the machine as it
# was: the package test installs the package and makes its users in a throwaway root of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${CI:-}" == true ]]; then
    bash scripts/build.sh -DVUVEDIDA_WERROR=ON
else
    bash scripts/build.sh -DVUVEDIDA_WERROR=OFF
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"

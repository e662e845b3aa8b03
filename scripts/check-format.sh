#!/usr/bin/env bash
# Fails when a C++ source of the tree is not laid out as clang-format lays it out under the root's
# .clang-format, naming each place; `clang-format -i FILE` mends a file. The layout is Debian's
# clang-format's, which setup-deps.sh installs when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

sources=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' file; do
    sources+=("$file")
  done < <(git ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' file; do
    sources+=("$file")
  done < <(find src tests bench fuzz packaging -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[[ ${#sources[@]} -eq 0 ]] && exit 0

if ! clang-format --dry-run -Werror -- "${sources[@]}"; then
  echo "check-format: the places above differ from .clang-format; run clang-format -i on their files." >&2
  exit 1
fi
echo "check-format: ${#sources[@]} C++ sources match .clang-format."

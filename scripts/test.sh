#!/usr/bin/env bash
# Runs every test: a release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and short runs of the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="${QUINTARA_JOBS:-$(nproc)}"
for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" --timeout 600
done
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --test-dir build/fuzz -R '^fuzz_' --output-on-failure --timeout 300
echo "All tests passed."

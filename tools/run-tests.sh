#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite,
# then builds the fuzz harnesses with clang and runs each for a short while
# ($FUZZ_SECONDS, default 30; 0 skips them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
build="${BUILD_DIR:-$root/build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
seconds="${FUZZ_SECONDS:-30}"
if [ "$seconds" -gt 0 ]; then
  FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$build-fuzz}" "$root/tools/run-fuzzers.sh" "$seconds"
fi

#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR) with every core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Ninja for a new build directory: it starts the sources of a target before
# the libraries they link are done, and an up-to-date check takes a moment
# where make needs half a minute. A configured directory keeps its generator;
# CMAKE_GENERATOR or -G chooses another.
if command -v ninja > /dev/null; then
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite,
# then builds the fuzz harnesses with clang and runs each for a short while
# ($FUZZ_SECONDS, default 30; 0 skips them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
fuzz_build="${FUZZ_BUILD_DIR:-$build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"

# The clang build of the harnesses runs beside the main build and the tests at
# the lowest priority: it only takes the time they leave idle (the tests mostly
# wait on timers and the virtual processor), and never slows them down.
fuzz_build_pid=
fuzz_build_log=
if [ "$seconds" -gt 0 ]; then
  fuzz_build_log="$(mktemp)"
  # A process group of its own (job control), in this session: nice counts
  # against the main build only within the same session.
  set -m
  FUZZ_BUILD_DIR="$fuzz_build" nice -n 19 "$root/tools/run-fuzzers.sh" --build-only \
    > "$fuzz_build_log" 2>&1 &
  fuzz_build_pid=$!
  set +m
fi
# A failed build or test takes the whole fuzz build down with it.
stop_fuzz_build() {
  if [ -n "$fuzz_build_pid" ]; then
    kill -- "-$fuzz_build_pid" 2>/dev/null || true
  fi
  [ -z "$fuzz_build_log" ] || rm -f "$fuzz_build_log"
}
trap stop_fuzz_build EXIT

"$root/tools/build.sh"
cd "$build"
# Twice as many tests as cores: they spend most of their time waiting.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(($(nproc) * 2))" --timeout 600
if [ "$seconds" -gt 0 ]; then
  # Whatever is left of it now has the machine to itself (lowering the nice
  # value needs root, which CI has).
  renice -n 0 -g "$fuzz_build_pid" > /dev/null 2>&1 || true
  if ! wait "$fuzz_build_pid"; then
    fuzz_build_pid=
    cat "$fuzz_build_log"
    echo "the fuzz build failed" >&2
    exit 1
  fi
  fuzz_build_pid=
  cat "$fuzz_build_log"
  FUZZ_BUILD_DIR="$fuzz_build" "$root/tools/run-fuzzers.sh" "$seconds"
fi

#!/usr/bin/env bash
# Installs the dependencies and checks the tree in three builds:
#   1. Qt 6 with the default compiler (./build or $BUILD_DIR): everything, and
#      the whole test suite; tools/check-package.sh packages this build;
#   2. Qt 5.15 with clang, AddressSanitizer and UBSan ($build-qt5-asan or
#      $SANITIZE_BUILD_DIR): the whole test suite again, then the libFuzzer
#      harnesses of the same build, each for $FUZZ_SECONDS (default 30; 0
#      skips them);
#   3. Qt 5.15 with ThreadSanitizer ($build-tsan or $TSAN_BUILD_DIR): the
#      integration tests, which run the transport's thread against the
#      virtual processor.
# SANITIZER_LEGS=0 runs the first alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
san_build="${SANITIZE_BUILD_DIR:-$build-qt5-asan}"
tsan_build="${TSAN_BUILD_DIR:-$build-tsan}"
seconds="${FUZZ_SECONDS:-30}"
legs="${SANITIZER_LEGS:-1}"
if command -v ninja > /dev/null; then
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
fi
started=$SECONDS
leg() { echo "== [$((SECONDS - started)) s] $*"; }

integration_tests=()
for src in "$root"/tests/integration/tst_*.cpp; do
  integration_tests+=("$(basename "$src" .cpp)")
done

# The sanitizer builds, one after the other, run beside the main build and
# its tests at the lowest priority: they only take the time those leave idle
# (the tests mostly wait on timers and the virtual processor), and never slow
# them down. Each one's end is marked with its status for the waits below.
build_sanitizer_legs() {
  if cmake -S "$root" -B "$san_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DROR_QT_MAJOR=5 -DROR_SANITIZE=address -DROR_FUZZ=ON \
    -DROR_BUILD_BENCH=OFF && cmake --build "$san_build" --parallel "$(nproc)"; then
    echo 0 > "$scratch/asan.status"
  else
    echo 1 > "$scratch/asan.status"
  fi
  if cmake -S "$root" -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROR_QT_MAJOR=5 -DROR_SANITIZE=thread \
    -DROR_BUILD_BENCH=OFF -DROR_BUILD_APP=OFF -DROR_BUILD_DEMO=OFF &&
    cmake --build "$tsan_build" --parallel "$(nproc)" --target "${integration_tests[@]}"; then
    echo 0 > "$scratch/tsan.status"
  else
    echo 1 > "$scratch/tsan.status"
  fi
}

scratch="$(mktemp -d)"
background_pid=
if [ "$legs" != 0 ]; then
  # A process group of its own (job control), in this session: nice counts
  # against the main build only within the same session.
  set -m
  # Appended to, so that the log can be emptied once shown.
  build_sanitizer_legs >> "$scratch/build.log" 2>&1 &
  background_pid=$!
  set +m
fi
# A failed build or test takes the sanitizer builds down with it.
cleanup() {
  if [ -n "$background_pid" ]; then
    kill -- "-$background_pid" 2> /dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits for the background build of one leg and shows its output so far.
wait_for_leg() {
  local name="$1"
  while [ ! -s "$scratch/$name.status" ]; do
    if ! kill -0 "$background_pid" 2> /dev/null && [ ! -s "$scratch/$name.status" ]; then
      break
    fi
    sleep 2
  done
  cat "$scratch/build.log"
  : > "$scratch/build.log"
  if [ "$(cat "$scratch/$name.status" 2> /dev/null)" != 0 ]; then
    echo "the $name build failed" >&2
    exit 1
  fi
}

# Twice as many tests as cores: they spend most of their time waiting.
run_ctest() {
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
    --parallel "$(($(nproc) * 2))" --timeout 600 "${@:2}")
}

leg "1. Qt 6: build and every test in $build"
BUILD_DIR="$build" "$root/tools/build.sh" -DROR_QT_MAJOR=6
run_ctest "$build"
[ "$legs" != 0 ] || exit 0

# Whatever is left of the background builds now has the machine to itself
# (lowering the nice value needs root, which CI has).
renice -n 0 -g "$background_pid" > /dev/null 2>&1 || true
wait_for_leg asan
leg "2. Qt 5.15, clang, ASan and UBSan: every test in $san_build"
# The ThreadSanitizer build goes on beside these tests, again at low priority.
renice -n 19 -g "$background_pid" > /dev/null 2>&1 || true
run_ctest "$san_build"
if [ "$seconds" -gt 0 ]; then
  leg "2. the fuzzers of $san_build, $seconds s each"
  FUZZ_BUILD_DIR="$san_build" "$root/tools/run-fuzzers.sh" "$seconds"
fi

renice -n 0 -g "$background_pid" > /dev/null 2>&1 || true
wait_for_leg tsan
leg "3. Qt 5.15, ThreadSanitizer: the integration tests in $tsan_build"
run_ctest "$tsan_build" -L integration
background_pid=
leg "all legs passed"

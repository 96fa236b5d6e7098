#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang into build-fuzz (or
# $FUZZ_BUILD_DIR) and runs each for the given number of seconds (default 30)
# on its seed corpus and dictionary:  tools/run-fuzzers.sh [seconds] [name...]
# A crash, a leak or a broken invariant fails the run; the input that caused
# it is left in the build directory as crash-*, leak-* or timeout-*.
# tools/run-fuzzers.sh --build-only: builds them and stops there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
build_only=
if [ "${1:-}" = "--build-only" ]; then
  build_only=yes
  shift
fi
seconds="${1:-30}"
shift || true
# As tools/build.sh: Ninja for a new build directory.
if command -v ninja > /dev/null; then
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
fi

harnesses=()
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  harnesses+=("$(basename "$src" .cpp)")
done
# A directory configured with ROR_FUZZ already (CI's sanitizer build of the
# whole tree, tools/run-tests.sh) is used as it is. Otherwise the widget
# layers are left out, as they are not fuzzed: that saves half of the build.
if ! grep -qx 'ROR_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2> /dev/null; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DROR_FUZZ=ON -DROR_DIRS="protocol;dsp;params;params/filters;device" \
    -DROR_BUILD_TESTS=OFF -DROR_BUILD_BENCH=OFF -DROR_BUILD_APP=OFF -DROR_BUILD_DEMO=OFF
fi
cmake --build "$build" --parallel "$(nproc)" --target "${harnesses[@]}"
[ -z "$build_only" ] || exit 0

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    names+=("${name#fuzz_}")
  done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:${LSAN_OPTIONS:-}"
mkdir -p "$build/artifacts"

# One harness: new inputs go to a scratch directory, so the corpus in the tree
# stays the small hand-kept seed set. Output goes to a log, shown at the end.
run_one() {
  local name="$1" scratch="$build/corpus-$1"
  mkdir -p "$scratch"
  (cd "$build" && "./tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
      -dict="$root/tests/fuzz/$name.dict" -artifact_prefix="$build/artifacts/$name-" \
      "$scratch" "$root/tests/fuzz/corpus/$name") > "$build/fuzz_$name.log" 2>&1
  echo $? > "$build/fuzz_$name.status"
}

# As many at a time as there are cores.
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
  run_one "$name" &
done
wait
failed=()
for name in "${names[@]}"; do
  if [ "$(cat "$build/fuzz_$name.status")" = 0 ]; then
    echo "== fuzz_$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz_$name.log" | tail -n1)"
  else
    echo "== fuzz_$name FAILED:"
    tail -n 60 "$build/fuzz_$name.log"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzers failed: ${failed[*]} (inputs in $build/artifacts, logs in $build/fuzz_*.log)" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds and runs every test: the unit tests once, under AddressSanitizer and
# UndefinedBehaviorSanitizer; the programs, the tests that need a display
# (under Xvfb) and the benchmarks' build in a plain optimised build; then every
# reader of outside input under libFuzzer for a few seconds.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh test

jobs=${KVR_JOBS:-$(nproc)}

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number and writes it to the descriptor we give it.
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
  [ -s "$displayfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$displayfile")"
  rm -f "$displayfile"
fi
# Sound tests use SDL's dummy or disk drivers, never a real device.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

run_suite() {
  local dir=$1; shift
  echo "== build $dir"
  cmake -S . -B "$dir" -G Ninja -DKVR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=OFF -DKVR_DISPLAY_TESTS=OFF
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_UNIT_TESTS=OFF

# Every reader of outside input under libFuzzer for a few seconds each (clang
# only), seeded with the files the plain build wrote into its run folder.
echo "== build build/fuzz"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DKVR_WERROR=ON -DKVR_FUZZ=ON -DKVR_TESTS=OFF \
  -DKVR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$jobs" --target kvr_fuzz_targets
fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "build/fuzz/corpus/$name"
  # A target may have a dictionary of its format's words beside its source.
  local dict=()
  if [ -f "fuzz/$name.dict" ]; then dict=("-dict=fuzz/$name.dict"); fi
  # The costly shapes of X files and their scenes take a few hundred kilobytes to show.
  local len=()
  if [ "$name" = x_file_fuzz ] || [ "$name" = x_scene_fuzz ]; then len=(-max_len=262144); fi
  if KVR_RUN_DIR=$PWD/build/test/run "$target" -max_total_time=5 -runs=500000 -print_final_stats=0 \
    "${dict[@]}" "${len[@]}" "build/fuzz/corpus/$name" 2>"build/fuzz/$name.log"; then
    echo "== fuzz $name: passed"
  else
    echo "== fuzz $name: FAILED"
    tail -n 40 "build/fuzz/$name.log"
    return 1
  fi
}
export -f fuzz_one
find build/fuzz/fuzz -maxdepth 1 -name '*_fuzz' -type f -executable | sort |
  xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
echo "== all tests passed"

#!/usr/bin/env bash
# Builds the game with its sample data and starts it in its run folder. Only what
# the game and Config need is installed: the tests and benchmarks are left out of
# this build, so their packages come with ./test.sh alone.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh play
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_BENCH=OFF >/dev/null
cmake --build build/play -j "${KVR_JOBS:-$(nproc)}"
cd build/play/run
exec ./KVR4th

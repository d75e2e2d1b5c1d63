#!/usr/bin/env bash
# Builds the game with its sample data and starts it in its run folder.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_BENCH=OFF >/dev/null
cmake --build build/play -j "$(nproc)"
cd build/play/run
exec ./KVR4th

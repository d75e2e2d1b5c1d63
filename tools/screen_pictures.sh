#!/usr/bin/env bash
# Makes the README's pictures again: the desktop test plays into a match on its own
# X server and keeps each screen in the build folder; two of them are copied into
# docs/ with fewer colours, so they stay small. Run by hand, never by the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_UNIT_TESTS=OFF >/dev/null
cmake --build build/test -j "${KVR_JOBS:-$(nproc)}" --target flow_display_tests
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  ctest --test-dir build/test -R FlowDisplayTest --output-on-failure
shots=build/test/tests/flow/display/output
mkdir -p docs
convert "$shots/screen_match_units.png" +dither -colors 128 PNG8:docs/match.png
convert "$shots/screen_deck.png" +dither -colors 128 PNG8:docs/deck.png
ls -l docs/match.png docs/deck.png

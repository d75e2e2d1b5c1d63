#!/usr/bin/env bash
# Installs the Debian packages a step needs, when missing:
#   tools/install_deps.sh play   building and running the game and Config
#   tools/install_deps.sh test   that and what the tests, benchmarks and fuzz build add
set -euo pipefail

play_packages=(
  # the toolchain
  gcc g++ cmake ninja-build pkg-config
  # the platform layer's pkg-config modules
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libgtk-3-dev libfreetype-dev libfontconfig-dev
  libpng-dev zlib1g-dev libfluidsynth-dev libasio-dev
  # the generators of the sample data and art (nlohmann_json, librsvg-2.0, cairo)
  nlohmann-json3-dev librsvg2-dev libcairo2-dev
  # read at run time: the faces of the texts and dialogs, the music's soundfont
  fonts-ipafont-mincho fonts-ipafont-gothic timgm6mb-soundfont
)

test_packages=(
  # the format check lists the tracked sources and checks them
  git clang-format
  # the tests' and the benchmarks' libraries
  libgtest-dev libbenchmark-dev
  # the fuzz build: clang, and libFuzzer's and the sanitizers' runtimes, which clang
  # only recommends
  clang libclang-rt-dev
  # the display tests: an X server of their own, xdotool to drive their windows and
  # ImageMagick's import for pictures of them (sdl_window, config_window, file_dialog
  # and message_box tests)
  xvfb xdotool imagemagick
)

case "${1:-}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

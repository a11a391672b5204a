#!/usr/bin/env bash
# Quick start: makes sure a C++ compiler, CMake and Ninja are there (installing
# them only when missing), builds tolvenek-cli and the bundled sample game
# folder, and makes a pack from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo
# The tests' own needs (GoogleTest, ...) stay out of the demo's build. Ninja
# when it is there, else CMake's default (make); a build folder keeps its own.
generator=()
if [ ! -e build/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)" --target tolvenek-cli sample_game

game=build/sample-game
# A mixed pool: a few built-in maps, one whole group and two custom scripts.
output=$(build/tolvenek-cli --game-folder="$game" \
  --map=Desert --map="Nova Lake" --map=Tatooine --group=Miscellaneous \
  --custom="Crater Lakes.rms" --custom=Frozen_Moon.rms \
  --output=demo_pack.rms)
echo "$output"
pack=$(sed -n 2p <<<"$output")
echo
echo "The pack is $pack ($(wc -c <"$pack") bytes). Its first lines:"
echo
head -n 25 "$pack" | tr -d '\r'

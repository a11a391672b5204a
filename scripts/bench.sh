#!/usr/bin/env bash
# The benchmark: for each of its rows, whole tolvenek-cli runs timed against
# cat writing the same input bytes into one file followed by an fsync of that
# file and its folder, in pairs; medians of the wall and CPU ratios and the
# peak memory against the input's size, beside the aims. Not part of the
# tests. Arguments: the number of pairs (default 7), then row names to run
# only those (readme custom1000 script10mb script100mb lessthan names5000
# archive50mb tiny).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target tolvenek_bench
build/bench/tolvenek_bench "$@"

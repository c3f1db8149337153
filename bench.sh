#!/usr/bin/env bash
# Sets up what is missing, builds into build/ and runs the benchmark: the window with the real
# serial device against the simulated radio at every bit rate, each figure set against the
# serial line's own limit. Prints the table and writes build/bench/results/bench.txt, .csv, .png.
# Start-up is also timed on an X server (the session's, else an Xvfb the benchmark starts).
#   ./bench.sh            the full set (about 28 minutes, 11 of them the receive log's memory)
#   ./bench.sh --quick    a subset (about 7 minutes)
#   ./bench.sh --help     every option (figures, bit rates, counts)
set -euo pipefail
cd "$(dirname "$0")"

build=${RADIOSETUP_BUILD_DIR:-build}
scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADIOSETUP_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target radiosetup radiosetup_bench
QT_QPA_PLATFORM=offscreen exec "$build/bench/radiosetup_bench" --exe "$build/radiosetup" "$@"

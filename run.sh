#!/usr/bin/env bash
# Sets up what is missing, builds, starts the simulated radio (9600 bit/s, no parity, traffic
# logged to build/radiosim.log) and the window. The simulator stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run the window under a display, for example:" >&2
    echo "    xvfb-run -a ./run.sh        (virtual display, for a screenshot or a smoke test)" >&2
    echo "or from a desktop session." >&2
    exit 2
fi

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target radiosetup radiosim radioctl

build/radiosim --name ttySIM0 --baud 9600 --parity none --log > build/radiosim.log 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
echo "Simulated radio on port ttySIM0 (9600 bit/s, no parity); traffic in build/radiosim.log"
build/radiosetup "$@"

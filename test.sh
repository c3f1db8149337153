#!/usr/bin/env bash
# Sets up what is missing, builds into build/ and runs the whole test suite.
#   ./test.sh              normal build and tests
#   ./test.sh --sanitize   the same under AddressSanitizer, UBSan and LeakSanitizer (build-asan/)
set -euo pipefail
cd "$(dirname "$0")"

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
extra=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    extra=(clang libclang-rt-14-dev)
    options=(-DCMAKE_BUILD_TYPE=Debug -DRADIOSETUP_SANITIZE=ON
             -DCMAKE_CXX_COMPILER=clang++)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
fi

scripts/setup.sh "${extra[@]}"
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j "$(nproc)"
# Soak tests (hours of running) are left out; run them with: ctest --test-dir build -L soak
ctest --test-dir "$build" --output-on-failure -j 2 -LE soak
# A short run of every fuzz target from its seeds, where clang is installed (.ci/run runs them
# longer). Its own build folder, build-fuzz/.
if command -v clang++ >/dev/null; then
    fuzz/run.sh 5
fi

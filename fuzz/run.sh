#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a bounded time.
#   fuzz/run.sh [seconds]    seconds per target, 60 by default
# Each target starts from a scratch copy of its checked-in seeds (fuzz/corpus/<target>/); what
# it finds stays in the scratch folder. Prints the executions each target ran and exits non-zero
# when any target reports a finding (its input is kept and its path printed).
# FUZZ_BUILD_DIR overrides the build folder; FUZZ_WORK_DIR keeps the scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(fuzz_replies fuzz_profilefile fuzz_convert fuzz_freqcodec)

scripts/setup.sh clang libclang-rt-14-dev
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DRADIOSETUP_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

work=${FUZZ_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/radiosetup-fuzz.XXXXXX")}
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
summary=()
for target in "${targets[@]}"; do
    corpus=$work/$target/corpus
    findings=$work/$target/findings
    rm -rf "$corpus" && mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$target"/* "$corpus"/
    log=$work/$target/log.txt
    echo "== $target: $seconds s"
    options=(-max_total_time="$seconds" -max_len=4200 -timeout=10 -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix="$findings"/)
    # Packages longer than the 1000 bytes parsed from the start, not after minutes of growth.
    [ "$target" = fuzz_replies ] && options+=(-len_control=0)
    status=0
    "$build"/fuzz/"$target" "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=${runs:-$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)}
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
        grep -E 'invariant broken|ERROR:|SUMMARY:|^  ' "$log" | head -20 || true
        echo "   finding: $(ls "$findings"/* 2>/dev/null | head -1) (log: $log)"
        failed+=("$target")
        summary+=("$target: FINDING after ${runs:-?} executions")
    else
        summary+=("$target: ${runs:-?} executions, no finding")
    fi
done

echo "== fuzz summary ($seconds s per target)"
printf '   %s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "Findings in: ${failed[*]} (scratch folder $work)" >&2
    exit 1
fi
[ -z "${FUZZ_WORK_DIR:-}" ] && rm -rf "$work"
exit 0

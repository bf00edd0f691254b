#!/usr/bin/env bash
# fuzz.sh TARGET|all SECONDS: builds the libFuzzer targets with clang in build-fuzz and runs
# each for SECONDS on a copy of its seed corpus (fuzz/corpus/TARGET), one job. Fails on any
# crash, leak, time-out or sanitizer report; the input that caused it is kept in
# build-fuzz/artifacts/TARGET/. Prints the executions of each target.
set -euo pipefail
cd "$(dirname "$0")/.."

# target  -max_len
declare -A MAX_LEN=(
    [versioninfo]=8192
    [htmlstream]=2048
    [inifile]=2048
    [charset]=8192
    [htmllabel]=2048
)

if (($# != 2)) || ! [[ $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 TARGET|all SECONDS   (targets: ${!MAX_LEN[*]})" >&2
    exit 2
fi
if [[ $1 == all ]]; then
    targets=($(printf '%s\n' "${!MAX_LEN[@]}" | sort))
elif [[ -n ${MAX_LEN[$1]:-} ]]; then
    targets=("$1")
else
    echo "unknown target $1 (targets: ${!MAX_LEN[*]})" >&2
    exit 2
fi
seconds=$2

dir=${FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f $dir/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DHARROWFINCH_FUZZ=ON -DBUILD_TESTING=OFF -DHARROWFINCH_BENCH=OFF
fi
cmake --build "$dir" --parallel "${FUZZ_BUILD_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for t in "${targets[@]}"; do
    work=$dir/fuzz-work/$t
    rm -rf "$work"
    mkdir -p "$work/corpus" "$dir/artifacts/$t"
    cp fuzz/corpus/"$t"/* "$work/corpus/"
    log=$dir/fuzz-logs/$t.log
    mkdir -p "$(dirname "$log")"
    echo "== fuzz_$t for ${seconds}s (log: $log)"
    rc=0
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${MAX_LEN[$t]}" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t/" \
        "$work/corpus" >"$log" 2>&1 || rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz_$t: ${execs:-?} executions, exit $rc"
    if ((rc != 0)) || grep -qE '^(==[0-9]+==ERROR|SUMMARY: )|runtime error:' "$log"; then
        tail -n 60 "$log"
        failed+=("$t")
    fi
    rm -rf "$work"
done
if ((${#failed[@]})); then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on a copy of its committed seed corpus.
#   bash fuzz/run.sh [seconds per target] [build dir]
# CI runs it for 20 s per target; by hand, give it longer (bash fuzz/run.sh 3600). A finding stops
# the run with the input that caused it under <build dir>/fuzz/findings/. New inputs that widen
# coverage stay in <build dir>/fuzz/work/<target>/; copy the useful ones into fuzz/corpus/ to keep them.
set -euo pipefail

seconds=${1:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$top/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all

findings="$build/fuzz/findings"
mkdir -p "$findings"
for corpus in "$top"/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    binary="$build/fuzz/fuzz_$target/fuzz_$target"
    work="$build/fuzz/work/$target"
    mkdir -p "$work"
    cp -n "$corpus"* "$work"/ 2>/dev/null || true
    dict=()
    [ -f "$top/fuzz/$target.dict" ] && dict=(-dict="$top/fuzz/$target.dict")
    echo "fuzzing $target for ${seconds}s"
    # Leaks are not what these targets look for, and Qt keeps some allocations for the process's life.
    ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$binary" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" "$work" 2>"$build/fuzz/$target.log" ||
        { tail -n 60 "$build/fuzz/$target.log"; echo "fuzz_$target found a fault; input in $findings" >&2; exit 1; }
    grep -E '^stat::number_of_executed_units|^Done ' "$build/fuzz/$target.log" || true
done

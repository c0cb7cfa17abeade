#!/bin/bash
# Instructions per host frame of one function under the module table bench:
#   bench/tools/callgrind_per_frame.sh BUILD 'quality:0/row:2/block:256/channels:2' 'reverb_2<float, 0>::processSamples'
# Further arguments go to the bench (e.g. --module_stereo).
# Runs the cell under callgrind, then divides the function's inclusive Ir by the
# frames it processed (calls x the block size of the cell). Keeps the profile
# as /tmp/cg.per_frame.<pid> for callgrind_annotate.
set -euo pipefail
build=$1 cell=$2 func=$3
shift 3
block=$(sed -n 's/.*block:\([0-9]*\).*/\1/p' <<<"$cell")
out=/tmp/cg.per_frame.$$
valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$out" \
    "$build/bench/tools/bench_kvn_module_table" --benchmark_filter="$cell" --benchmark_min_time=0.05 "$@" >/dev/null 2>&1
callgrind_annotate --tree=caller --inclusive=yes "$out" 2>/dev/null |
    awk -v f="$func" -v b="$block" '
        index($0, "< ") && index($0, f) == 0 { calls = $0; sub(/.*\(/, "", calls); sub(/x\).*/, "", calls); gsub(",", "", calls); pending += calls }
        index($0, "* ") && index($0, f) { ir = $1; gsub(",", "", ir); printf "%s: %.1f instructions per frame (%d calls, %s Ir)\n", f, ir / (pending * b), pending, ir; exit }
        /^$/ { pending = 0 }'
echo "profile: $out"

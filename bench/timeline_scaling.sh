#!/bin/sh
# Timeline building at 1k, 2k and 4k bricks, one process per size (medians of 5 repetitions), and
# the time per step of each size over that of 1k (the goal: within 20 %).
#   bench/timeline_scaling.sh [BUILD_DIR]   (default build/release)
set -eu
build=${1:-build/release}
for bricks in 1000 2000 4000; do
    ZORV_BENCH_BRICKS=$bricks "$build/bench_timeline_building" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep '_median'
done | awk '
    { print }
    {
        for (i = 1; i <= NF; ++i)
            if ($i ~ /^ms_per_step=/) { split($i, kv, "="); step = kv[2] }
        if (NR == 1) base = step
        ratios = ratios sprintf("  %s bricks: %.2f\n", (NR == 1 ? "1k" : (NR == 2 ? "2k" : "4k")), step / base)
    }
    END { printf "time per step over 1k:\n%s", ratios }'

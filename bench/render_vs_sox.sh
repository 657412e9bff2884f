#!/usr/bin/env bash
# Renders 500 s of the default instrument with tessaphon-render and 500 s of
# a sine with sox, several times each, and prints the median times, their
# ratio and tessaphon-render's peak resident memory.
#
#   bench/render_vs_sox.sh [BUILD-DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
render=$build/bin/tessaphon-render
for tool in "$render" sox /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Elapsed seconds and peak resident kilobytes of one run.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}

: >"$work/ours"
: >"$work/sox"
for ((i = 0; i < runs; i++)); do
    measure "$render" --length 500 "$work/ours.wav" >>"$work/ours"
    measure sox -n -r 44100 -b 16 -c 1 "$work/sox.wav" synth 500 sine 2200 >>"$work/sox"
done
ours=$(cut -d' ' -f1 "$work/ours" | median)
theirs=$(cut -d' ' -f1 "$work/sox" | median)
rss=$(cut -d' ' -f2 "$work/ours" | sort -n | tail -1)
# Milliseconds from start to exit of a 0.5 s rendering (time's resolution
# is too coarse for it).
short=$(for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    "$render" "$work/short.wav"
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
done | median)

echo "tessaphon-render, 500 s default instrument: median ${ours} s over $runs runs"
echo "sox synth 500 sine 2200:                    median ${theirs} s over $runs runs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio tessaphon-render / sox: %.2f (%.1fx faster)\n", a / b, b / a }'
echo "tessaphon-render peak resident memory: ${rss} KiB"
awk -v us="$short" 'BEGIN { printf "tessaphon-render, 0.5 s default instrument, start to exit: median %.1f ms\n", us / 1000 }'

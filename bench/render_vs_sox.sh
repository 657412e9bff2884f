#!/usr/bin/env bash
# tessaphon-render against sox, the commands alternating in one run so that
# the load of a shared machine falls on all of them alike; prints medians,
# ratios and peak resident memory.
#
#   bench/render_vs_sox.sh [BUILD-DIR] [RUNS]
#
# - 500 s of the default instrument (which settles into a loop) and of a
#   never-settling one (slide up, envelopes on both oscillators, pinch), on
#   every processor and with --jobs 1, against
#   sox -n -r 44100 -b 16 -c 1 out.wav synth 500 sine 2200;
# - a batch of 200 copies of presets/pad.tph with --output-dir, on every
#   processor and with --jobs 1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
render=$build/bin/tessaphon-render
for tool in "$render" sox /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/evolving.tph" <<'PY'
import sys
sys.path.insert(0, "presets")
import make_presets as tph
open(sys.argv[1], "wb").write(bytes(tph.never_settling(500)))
PY
mkdir "$work/bank" "$work/out"
for ((i = 0; i < 200; i++)); do cp presets/pad.tph "$work/bank/pad$i.tph"; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Appends "elapsed-seconds peak-KiB" of one run to the file named first.
measure() {
    local into=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time" >>"$work/$into"
}

names=(sox default default1 evolving evolving1 batch batch1)
for n in "${names[@]}"; do : >"$work/$n"; done
for ((i = 0; i < runs; i++)); do
    measure sox sox -n -r 44100 -b 16 -c 1 "$work/sox.wav" synth 500 sine 2200
    measure default "$render" --length 500 "$work/default.wav"
    measure default1 "$render" --jobs 1 --length 500 "$work/default1.wav"
    measure evolving "$render" --force "$work/evolving.tph" "$work/evolving.wav"
    measure evolving1 "$render" --force --jobs 1 "$work/evolving.tph" "$work/evolving1.wav"
    measure batch "$render" --output-dir "$work/out" "$work"/bank/*.tph
    measure batch1 "$render" --jobs 1 --output-dir "$work/out" "$work"/bank/*.tph
done
cmp "$work/default.wav" "$work/default1.wav"
cmp "$work/evolving.wav" "$work/evolving1.wav"

t() { cut -d' ' -f1 "$work/$1" | median; }
rss() { cut -d' ' -f2 "$work/$1" | sort -n | tail -1; }
sox=$(t sox)
cores=$(nproc)
echo "medians over $runs alternating runs; all cores = $cores threads"
printf '%-52s %8s %8s %10s\n' "command" "seconds" "x sox" "peak KiB"
row() { awk -v n="$1" -v a="$2" -v b="$sox" -v m="$3" 'BEGIN { printf "%-52s %8.3f %8.3f %10s\n", n, a, a / b, m }'; }
row "sox synth 500 sine 2200" "$sox" "$(rss sox)"
row "500 s default instrument, all cores" "$(t default)" "$(rss default)"
row "500 s default instrument, --jobs 1" "$(t default1)" "$(rss default1)"
row "500 s never-settling instrument, all cores" "$(t evolving)" "$(rss evolving)"
row "500 s never-settling instrument, --jobs 1" "$(t evolving1)" "$(rss evolving1)"
printf '%-52s %8.3f %8s %10s\n' "200 x pad.tph --output-dir, all cores" "$(t batch)" "" "$(rss batch)"
printf '%-52s %8.3f %8s %10s\n' "200 x pad.tph --output-dir, --jobs 1" "$(t batch1)" "" "$(rss batch1)"
awk -v a="$(t batch)" -v b="$(t batch1)" 'BEGIN { printf "batch, all cores / --jobs 1: %.3f\n", a / b }'
awk -v a="$(t evolving)" -v b="$(t evolving1)" 'BEGIN { printf "never-settling, all cores / --jobs 1: %.3f\n", a / b }'

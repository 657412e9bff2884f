#!/usr/bin/env bash
# Key-to-sound latency of MIDI input: the program plays presets/lead/square-lead.tph
# into a private PulseAudio null sink; midi_latency_probe sends notes to the
# program's own JACK port ("Tessaphon:MIDI In", on a private JACK server with
# the dummy driver) and times each from the note-on to the first non-zero
# value the sink's monitor hands it; then the same for a plain PulseAudio
# client's click, which is what the server and the capture alone cost.
#
#   bench/midi_latency.sh [BUILD-DIR] [NOTES]   (default: build, 50)
# TPH_JACK_FRAMES sets the JACK server's period (default 256 frames).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
notes=${2:-50}
for f in "$build/bin/tessaphon" "$build/bin/midi_latency_probe"; do
    [ -x "$f" ] || { echo "missing: $f (cmake --build $build --target tessaphon midi_latency_probe)" >&2; exit 1; }
done
src=$(pwd)
work=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
    scripts/jack-test-server stop "$work/jack" >/dev/null 2>&1 || true
    scripts/pulse-test-server stop "$work/pulse" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/pulse" "$work/jack" "$work/home" "$work/run"
PULSE_SERVER=$(scripts/pulse-test-server start "$work/pulse")
JACK_DEFAULT_SERVER=$(scripts/jack-test-server start "$work/jack")
export PULSE_SERVER JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1

(cd "$work/run" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
    SDL_AUDIODRIVER=pulseaudio PULSE_SINK=tessaphon_null \
    "$build/bin/tessaphon" "$src/presets/lead/square-lead.tph" >"$work/program.log" 2>&1) &
pid=$!
for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q '^Tessaphon:' && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q '^Tessaphon:' || { echo "the program's JACK port never came; its log:" >&2; cat "$work/program.log" >&2; exit 1; }

echo "JACK period: $(jack_bufsize 2>/dev/null | head -1)"
"$build/bin/midi_latency_probe" tessaphon_null "$notes"
echo "the program's stream, as the server has it:"
pactl list sink-inputs | grep -E 'application.name|Latency' | sed 's/^[[:space:]]*/  /'

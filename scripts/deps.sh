# Package lists and an installer that only asks apt for what is missing.
# Sourced by the other scripts.

BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-dejavu-core fonts-urw-base35
  libsdl2-dev libsoxr-dev libsamplerate0-dev libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin dpkg-dev file"
# MIDI input: RtMidi gives the ALSA sequencer and JACK MIDI.
BUILD_PACKAGES="$BUILD_PACKAGES librtmidi-dev"
# libjack's shutdown notice: the MIDI input meets a restarted JACK server again.
BUILD_PACKAGES="$BUILD_PACKAGES libjack-jackd2-dev"
# The CRC-32 that tells a damaged patch inside a sample: zlib's.
BUILD_PACKAGES="$BUILD_PACKAGES zlib1g-dev"
# tessaphon-render --manifest writes its JSON lines with nlohmann's library.
BUILD_PACKAGES="$BUILD_PACKAGES nlohmann-json3-dev"
# The manual pages are made from the programs' --help.
BUILD_PACKAGES="$BUILD_PACKAGES help2man"
# libpulse: the program asks the sound server whether it answers before SDL
# connects; bench/midi_latency.sh records its monitor with libpulse-simple.
BUILD_PACKAGES="$BUILD_PACKAGES libpulse-dev"
# FLAC and Ogg Vorbis samples: libFLAC and libvorbisenc.
BUILD_PACKAGES="$BUILD_PACKAGES libflac-dev libvorbis-dev"
TEST_PACKAGES="sox libsox-fmt-base python3 libxmp-dev libsndfile1-dev libopenmpt-dev pulseaudio pulseaudio-utils
  xvfb xauth clang imagemagick time
  desktop-file-utils appstream shared-mime-info"
# scripts/screenshot types keys into the window with it.
TEST_PACKAGES="$TEST_PACKAGES xdotool"
# scripts/screenshot's window manager, for windows framed and placed as on a desktop.
TEST_PACKAGES="$TEST_PACKAGES openbox"
# The MIDI tests' own MIDI system: a JACK server on the dummy driver
# (scripts/jack-test-server), no sound card needed.
TEST_PACKAGES="$TEST_PACKAGES jackd2"
# The manifest test validates every line against docs/manifest.schema.json.
TEST_PACKAGES="$TEST_PACKAGES python3-jsonschema"
# The manual pages are checked by rendering them with groff.
TEST_PACKAGES="$TEST_PACKAGES groff-base"
# The SoundFont tests play the files written with FluidSynth and read them
# back with libinstpatch, neither of them this program's.
TEST_PACKAGES="$TEST_PACKAGES fluidsynth libinstpatch-dev"
# Schism Tracker plays the Impulse Tracker instruments into a WAVE file.
TEST_PACKAGES="$TEST_PACKAGES schism"
# The FLAC and Ogg Vorbis files read back by tools of their own: flac,
# metaflac and vorbiscomment.
TEST_PACKAGES="$TEST_PACKAGES flac vorbis-tools"

install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "missing packages and no sudo: as root, run apt-get install ${missing[*]}" >&2
            return 1
        fi
        # Without a terminal nobody can answer a password prompt.
        sudo=(sudo)
        [ -t 0 ] || sudo=(sudo -n)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The sanitizer and libFuzzer runtimes of the installed clang, which must be
# installed first: the package carries clang's major version in its name.
clang_rt_package() {
    local version
    version=$(clang -dumpversion) || return 1
    echo "libclang-rt-${version%%.*}-dev"
}

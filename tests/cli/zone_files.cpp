// Writes a multi-sample instrument of synthetic zones (tones of whole-value
// periods, looped seamlessly), for the players and readers the tests hand
// it to:
//
//   zone_files sfz|sf2 OUT [RATE [BITS [LOW HIGH STEP]]]
//
// Zones from note LOW to HIGH every STEP (MIDI numbers; 36 to 96 every 6
// unless told), each 10% louder than the one below, so that a player's output
// tells which zone played. Prints each zone's note, real pitch and level,
// one zone a line.
#include "../engine/synthetic_zones.h"
#include "core/errors.h"
#include "formats/containers/sf2.h"
#include "formats/containers/sfz.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 8) {
        std::fprintf(stderr, "usage: zone_files sfz|sf2 OUT [RATE [BITS [LOW HIGH STEP]]]\n");
        return 2;
    }
    const std::string format = argv[1];
    const int rate = argc > 3 ? std::atoi(argv[3]) : 44100;
    const int bits = argc > 4 ? std::atoi(argv[4]) : 16;
    const int low = argc > 7 ? std::atoi(argv[5]) : 36;
    const int high = argc > 7 ? std::atoi(argv[6]) : 96;
    const int step = argc > 7 ? std::atoi(argv[7]) : 6;
    tph::ZoneSet set;
    set.Name = "zones";
    for (int note = low; note <= high && step > 0; note += step) {
        const double level = 0.3 * std::pow(1.1, static_cast<double>(set.Zones.size()));
        set.Zones.push_back(tph::test::SyntheticZone({note, rate, bits, true, level}));
        std::printf("%d %.6f %.3f\n", note, static_cast<double>(set.Zones.back().Sample.Pitch), level);
    }
    try {
        const tph::ZoneContainerWriter& w = format == "sfz" ? tph::SfzWriter() : tph::Sf2Writer();
        w.Write(argv[2], set, tph::TInstrumentRec{});
    } catch (const tph::RuntimeError& e) {
        std::fprintf(stderr, "zone_files: %s\n", e.what());
        return 1;
    }
    return 0;
}

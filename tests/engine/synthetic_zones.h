// Zones made without rendering: a tone of a whole number of values a period
// that swells in over three periods and then repeats, looped over whole
// periods (so its loop is seamless), or dies away without a loop. Its pitch
// is the real one, rate / period, as rendered zones carry it.
#pragma once

#include "formats/tuning.h"
#include "zones/zone_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tph::test {

struct ZoneRecipe {
    int Note = 60;
    int Rate = 44100;
    int Bits = 16;
    bool Looped = true;
    double Level = 1; // of the loudest the shape gives, 0.85 of full scale
};

inline Zone SyntheticZone(const ZoneRecipe& r)
{
    const auto period = std::max<std::int64_t>(2, std::llround(r.Rate / FrequencyOfPitch(r.Note)));
    const std::int64_t attack = 3 * period;
    const std::int64_t loop = (1024 + period - 1) / period * period;
    const std::int64_t count = r.Looped ? attack + loop : attack + 8 * loop;
    Zone z;
    z.Note = r.Note;
    PreparedSample& s = z.Sample;
    s.Rate = r.Rate;
    s.Bits = r.Bits;
    s.Pitch = PitchOfFrequency(static_cast<long double>(r.Rate) / static_cast<long double>(period));
    s.Tuned = true;
    for (std::int64_t i = 0; i < count; ++i) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(i % period) / static_cast<double>(period);
        double gain = std::min(1.0, static_cast<double>(i) / static_cast<double>(attack));
        if (!r.Looped && i > attack)
            gain = 1 - static_cast<double>(i - attack) / static_cast<double>(count - attack);
        const double v = r.Level * gain * (0.6 * std::sin(phase) + 0.25 * std::sin(2 * phase + 1));
        if (r.Bits == 8)
            s.Values8.push_back(static_cast<std::int8_t>(std::lround(v * 127)));
        else
            s.Values16.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    if (r.Looped)
        s.Loop = LoopPoints{attack, count, true};
    return z;
}

inline ZoneSet SyntheticZones(const std::string& name, std::initializer_list<ZoneRecipe> recipes)
{
    ZoneSet set;
    set.Name = name;
    for (const ZoneRecipe& r : recipes)
        set.Zones.push_back(SyntheticZone(r));
    return set;
}

} // namespace tph::test

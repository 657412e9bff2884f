// What the renderer's tests share: a sink that records, random instruments
// and wavetables.
#pragma once

#include "core/instrument.h"
#include "render/renderer.h"
#include "core/wavetable.h"

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace tph::fixtures {

// Keeps the values and the size of each block written.
struct Recorder final : SampleSink {
    std::vector<std::uint16_t> values;
    std::vector<std::size_t> sizes;
    void Write(const void* data, std::size_t size) override;
};

// One rendering's values, block sizes, error and settled loop.
struct Rendered {
    std::vector<std::uint16_t> values;
    std::vector<std::size_t> sizes;
    std::string error;
    SettledLoop settled;
    std::int16_t at(std::size_t i) const { return static_cast<std::int16_t>(values.at(i)); }
};
Rendered Render(const TInstrumentRec& r, const WaveTable& t1, const WaveTable& t2, bool delta = false, int jobs = 1);

long double Pick(std::mt19937& rng, std::initializer_list<long double> values);

// An instrument as the controls make them, or (wild) with values only a
// file can bring, which fault now and then somewhere in the rendering.
TInstrumentRec RandomInstrument(std::mt19937& rng, bool wild);

WaveTable RandomTable(std::mt19937& rng);

} // namespace tph::fixtures

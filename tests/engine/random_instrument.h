// Random instruments and wavetables for the renderer's table tests.
#pragma once

#include "instrument.h"
#include "wavetable.h"

#include <initializer_list>
#include <random>

namespace tph::fixtures {

long double Pick(std::mt19937& rng, std::initializer_list<long double> values);

// An instrument as the controls make them, or (wild) with values only a
// file can bring, which fault now and then somewhere in the rendering.
TInstrumentRec RandomInstrument(std::mt19937& rng, bool wild);

WaveTable RandomTable(std::mt19937& rng);

} // namespace tph::fixtures

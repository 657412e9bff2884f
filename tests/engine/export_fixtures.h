// What the export tests render: a tone that settles at once, the tables it
// is played on, and an instrument with tables of its own.
#pragma once

#include "core/instrument.h"
#include "core/instrument_state.h"
#include "dsp/generators.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"
#include "formats/prepared_sample.h"

#include <cmath>
#include <cstdint>

namespace tph::fixtures {

struct ToneTables {
    WaveTable sine, square;
    WaveTable twice; // two cycles: at an odd period it sounds an octave above it
    ToneTables()
    {
        FillSine(sine);
        FillSquare(square);
        for (int i = 0; i < WaveTableLength; ++i)
            twice[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::lround(20000 * std::sin(4 * 3.14159265358979L * i / WaveTableLength)));
    }
};

inline const ToneTables& T()
{
    static const ToneTables t;
    return t;
}

// Oscillator 2 a sine at `hz`, oscillator 1 a square at a fifth of it
// modulating it, no slide: it settles at once.
inline TInstrumentRec Tone(long double hz, long double seconds = 0.3L)
{
    TInstrumentRec r = FreshInstrument();
    r.Osc2Freq = ToReal48(hz);
    r.Osc1Freq = ToReal48(hz / 5);
    r.SlideOn = 0;
    r.SampleLength = ToReal48(seconds);
    return r;
}

// The tone's rendering on its tables.
inline Rendering RenderTone(const TInstrumentRec& r) { return RenderInMemory(r, T().square, T().sine); }

// The record with the tables its waveforms build, as a file carries both.
inline InstrumentState WithTables(const TInstrumentRec& r)
{
    InstrumentState s;
    s.Instrument = r;
    BuildWaveTable(r, 1, r.Osc1Kind, s.WaveTable1);
    BuildWaveTable(r, 2, r.Osc2Kind, s.WaveTable2);
    return s;
}

} // namespace tph::fixtures

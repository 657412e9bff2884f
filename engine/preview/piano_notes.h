// The keyboard piano's notes: which computer key plays which note (the
// tracker layout), and the playback rate that sounds a note from a sample of
// a known pitch.
#pragma once

#include "core/instrument.h"
#include "render/renderer.h"
#include "formats/export_format.h"

#include <cstdint>
#include <vector>

namespace tph {

constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 8;
constexpr int kDefaultOctave = 4; // Z plays middle C
constexpr int kNoteA4 = 69;       // the A above middle C, 440 Hz

// The note number (60 = middle C) a key plays with the lower row in
// `octave`: Z S X D C V G B H N J M for that octave, Q 2 W 3 E R 5 T 6 Y 7 U I
// for the next one. -1 for a key that plays nothing. Letters in either case.
int PianoKeyNote(char key, int octave);

// The rate at which a sample whose own pitch is `rootHz` must be played for
// `note` to sound, the A above middle C at 440 Hz: 2 per octave exactly.
double NoteRate(int note, double rootHz);

// The pitch the sample is taken to have: oscillator 1's frequency setting;
// 440 where that is no usable pitch (0 or negative from a file).
double SampleRootHz(const TInstrumentRec& Instrument);
// The same, where the export's tuning names a pitch: its note, or for an
// auto tuning the pitch measured on the rendering (oscillator 1's frequency
// when there is none to measure).
double SampleRootHz(const TInstrumentRec& Instrument, const TuneRequest& Tune, const std::vector<std::int16_t>& Values,
                    const SettledLoop& Settled);

} // namespace tph

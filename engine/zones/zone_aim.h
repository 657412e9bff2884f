// Where each zone of a multi-sample instrument is made: at its note, and in
// an XI on the finetune's 1/16 semitone. The classic tracker, and the
// players true to it, read an XI sample's finetune in 1/16 semitone, others
// in 1/128; whichever field is written, one kind hears a pitch between two
// 1/16 steps up to 3 cents off. A zone is free to sound a little off its
// note (its tuning is written from the pitch it sounds at), so each zone is
// made to sound on a step: both kinds then play it within a cent.
#pragma once

#include "formats/export_format.h"
#include "formats/prepared_sample.h"

namespace tph {

// Within this many semitones of a 1/16 step, a pitch is on it.
constexpr long double XIStepTolerance = 0.01L;

// The pitch the zone for `note` aims at in `format`, the instrument's
// values repeating at `parts` parts of its synchroniser period: the note;
// in an XI, of the whole periods that sound within half a semitone of the
// note, the one nearest it whose pitch is on a step, or the note where
// none is (the short periods of high notes).
long double ZoneAim(int note, int parts, const ExportFormat& format);

// The rate at which the zone sounding `pitch` from `rendering` is made:
// the format's; in an XI where the pitch is off a step there, the rate
// within 0.18 % (which moves a pitch by half a step) that puts it nearest a
// step and at which an auto loop still holds whole periods. The zone is
// then resampled, as at any other rate.
int ZoneRate(long double pitch, const Rendering& rendering, const ExportFormat& format);

} // namespace tph

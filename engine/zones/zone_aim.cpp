/*
 * Picks pitches and rates that land on an XI finetune step; for other containers the note and the
 * format's rate come back unchanged. ZoneAim chooses among whole periods near the note, and
 * ZoneRate tries neighbouring rates for a rendered zone whose pitch is still off a step.
 */
#include "zones/zone_aim.h"

#include "formats/loop_points.h"
#include "formats/tuning.h"

#include <cmath>
#include <cstdint>

namespace tph {

long double ZoneAim(int note, int parts, const ExportFormat& format)
{
    if (format.Container != SampleContainer::XI)
        return note;
    const int rate = format.Rate;
    const auto pitchOf = [parts](std::int64_t period) { return PitchOfFrequency(RepeatFrequency(period, parts)); };
    const long double nominal = static_cast<long double>(RenderRate) * parts / FrequencyOfPitch(note);
    if (!(nominal >= 1.5L))
        return note;
    // Half a semitone either way is under 3 % of the period.
    const auto reach = static_cast<std::int64_t>(std::ceil(nominal * 0.03L)) + 1;
    const auto centre = static_cast<std::int64_t>(std::llround(nominal));
    long double aim = note, off = 0.5L;
    // For note 69 and one part, nominal is 100.23 and reach 5, so periods 95 to 105 are tried. The
    // strict comparison keeps the shorter period on a tie.
    for (std::int64_t period = std::max<std::int64_t>(2, centre - reach); period <= centre + reach; ++period) {
        const long double pitch = pitchOf(period);
        const long double away = std::abs(pitch - note);
        if (away <= 0.5L && away < off && XIStepOffset(pitch, rate) <= XIStepTolerance) {
            aim = pitch;
            off = away;
        }
    }
    return aim;
}

int ZoneRate(long double pitch, const Rendering& rendering, const ExportFormat& format)
{
    const int rate = format.Rate;
    long double best = XIStepOffset(pitch, rate);
    if (format.Container != SampleContainer::XI || best <= XIStepTolerance)
        return rate;
    const bool looped = format.Loop.Mode == LoopMode::Auto && rendering.Settled.Found();
    // Half a step (1/32 semitone) is 2^(1/384): 0.18 %.
    const auto most = static_cast<int>(std::ceil(rate * (std::exp2(1.0L / 384) - 1)));
    int chosen = rate;
    // Works outwards from the format's rate, up to 80 either way at 44100, so among equally good
    // rates the nearest wins, the lower one first.
    for (int d = 1; d <= most; ++d)
        for (const int r : {rate - d, rate + d}) {
            const long double off = XIStepOffset(pitch, r);
            if (off >= best)
                continue;
            if (looped) {
                // A rate that improves the tuning is still passed over if the settled loop would
                // not span a whole number of values there.
                const std::optional<AutoLoopPlan> plan = PlanAutoLoop(rendering.Settled, r, 0);
                if (!plan || !plan->Loop.Exact)
                    continue;
            }
            best = off;
            chosen = r;
        }
    return chosen;
}

} // namespace tph

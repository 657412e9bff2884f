// The export options' texts and the loop and tuning arithmetic.
//
// Input: 12 bytes of numbers (a settled rendering's start and period, a
// rate, the resampler's reach, a pitch), then a text for the option
// parsers. Every accepted text must read back from its own spelling, and
// every auto loop must keep what its plan promises: whole periods from the
// settled start, at least the minimum length, and at another rate a whole
// number of values when it says it is exact.
#include "fuzz_support.h"
#include "formats/loop_points.h"
#include "core/note_name.h"
#include "formats/export_format.h"
#include "formats/tuning.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

using namespace tph;

namespace {

std::uint32_t Take(const std::uint8_t*& p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(*p++) << (8 * i);
    return v;
}

void Texts(std::string_view t)
{
    if (auto loop = ParseLoop(t)) {
        fuzz::Check(loop->Mode != LoopMode::Points || (loop->Points.Start >= 0 && loop->Points.Start < loop->Points.End), "loop order");
        fuzz::Check(ParseLoop(LoopText(*loop)) == loop, "loop text reads back");
    }
    if (auto tune = ParseTune(t)) {
        fuzz::Check(tune->Mode != TuneMode::Note || (tune->Note >= 0 && tune->Note <= 127), "note range");
        fuzz::Check(ParseTune(TuneText(*tune)) == tune, "tune text reads back");
    }
    if (auto rate = ParseRate(t))
        fuzz::Check(*rate >= MinExportRate && *rate <= MaxExportRate, "rate range");
    if (auto bits = ParseBits(t))
        fuzz::Check(*bits == 8 || *bits == 16, "bits");
    if (auto note = ParseNoteName(t))
        fuzz::Check(ParseNoteName(NoteName(*note)) == note, "note name reads back");
}

void Loop(const std::uint8_t* p)
{
    SettledLoop settled;
    settled.Start = Take(p, 3);
    settled.Period = static_cast<std::int32_t>(Take(p, 2)) + 1;
    const int rate = MinExportRate + static_cast<int>(Take(p, 3) % (MaxExportRate - MinExportRate + 1));
    const std::int64_t reach = Take(p, 2) % 4096;
    fuzz::Check(!PlanAutoLoop(SettledLoop{}, rate), "no loop where nothing settled");
    const AutoLoopPlan plan = PlanAutoLoop(settled, rate, rate == RenderRate ? 0 : reach).value();
    const std::int64_t periodValues = plan.Periods * settled.Period;
    fuzz::Check(plan.Loop.Start < plan.Loop.End, "loop has a length");
    fuzz::Check(plan.Source.Start >= settled.Start && (plan.Source.Start - settled.Start) % settled.Period == 0,
                "starts on a period of the settled values");
    fuzz::Check(rate == RenderRate || plan.Source.Start - settled.Start >= reach, "the filter sees settled values");
    fuzz::Check(plan.Source.End - plan.Source.Start == periodValues && periodValues >= MinLoopValues,
                "whole periods, at least the minimum");
    if (rate == RenderRate) {
        fuzz::Check(plan.Loop.Start == plan.Source.Start && plan.Loop.End == plan.Source.End, "the rendering's own");
    } else if (plan.Loop.Exact) {
        fuzz::Check((plan.Loop.End - plan.Loop.Start) * RenderRate == periodValues * rate, "whole values");
    } else {
        const long double exact = static_cast<long double>(periodValues) * rate / RenderRate;
        fuzz::Check(std::abs(exact - static_cast<long double>(plan.Loop.End - plan.Loop.Start)) <= 0.5L,
                    "rounded to the nearest value");
    }
}

void Tuning(const std::uint8_t* p)
{
    const long double pitch = Take(p, 2) / 65536.0L * 127.0L;
    const int rate = MinExportRate + static_cast<int>(Take(p, 2) * 97u % (MaxExportRate - MinExportRate + 1));
    const XITuning t = XITuningFor(pitch, rate);
    const long double back = PitchOfXITuning(t, rate);
    const bool clamped = (t.RelativeNote == -96 && t.Finetune == 0) || (t.RelativeNote == 95 && t.Finetune == 127);
    fuzz::Check(clamped || std::abs(back - pitch) <= 0.5L / 128 + 1e-9L, "XI tuning to 1/256 semitone");
    const SmplTuning s = SmplTuningFor(pitch);
    fuzz::Check(s.UnityNote <= 127, "unity note");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    Loop(data);
    Tuning(data + 12);
    Texts(std::string_view(reinterpret_cast<const char*>(data + 16), size - 16));
    return 0;
}

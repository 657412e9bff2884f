#include "formats/loop_points.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tph {

namespace {

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// A position of the rendering at `rate`, rounded to the nearest value.
std::int64_t AtRate(std::int64_t v, int rate)
{
    return (2 * v * rate + RenderRate) / (2 * RenderRate);
}

} // namespace

std::optional<AutoLoopPlan> PlanAutoLoop(const SettledLoop& settled, int rate, std::int64_t reach)
{
    if (!settled.Found() || settled.Period < 1)
        return std::nullopt;
    const std::int64_t p = settled.Period;
    const std::int64_t kMin = std::max<std::int64_t>(1, CeilDiv(MinLoopValues, p));
    AutoLoopPlan plan{};
    plan.Periods = kMin;
    plan.Loop.Exact = true;
    if (rate != RenderRate) {
        // k periods are k x p x rate / 44100 values at `rate`: whole ones
        // when k is a multiple of k0.
        const std::int64_t k0 = RenderRate / std::gcd(p * rate, std::int64_t{RenderRate});
        const std::int64_t k = CeilDiv(kMin, k0) * k0;
        if (k * p <= MaxExactLoopValues) {
            plan.Periods = k;
        } else {
            // No whole number fits: the count of periods whose length at
            // `rate` is nearest a whole number of values.
            plan.Loop.Exact = false;
            double best = 1.0;
            for (std::int64_t c = kMin; c * p <= std::max(MaxExactLoopValues, kMin * p); ++c) {
                const double exact = static_cast<double>(c * p) * rate / RenderRate;
                const double off = std::abs(exact - std::round(exact));
                if (off < best) {
                    best = off;
                    plan.Periods = c;
                }
            }
        }
    }
    const std::int64_t shift = reach > 0 ? CeilDiv(reach, p) * p : 0;
    plan.Source.Start = settled.Start + shift;
    plan.Source.End = plan.Source.Start + plan.Periods * p;
    if (rate == RenderRate) {
        plan.Loop.Start = plan.Source.Start;
        plan.Loop.End = plan.Source.End;
    } else {
        // The first value at `rate` that lies within the loop, and a length
        // of whole values.
        plan.Loop.Start = CeilDiv(plan.Source.Start * rate, RenderRate);
        plan.Loop.End = plan.Loop.Start + AtRate(plan.Periods * p, rate);
    }
    return plan;
}

LoopPoints ScaleLoop(const LoopPoints& points, int rate, std::int64_t count)
{
    if (rate == RenderRate)
        return points;
    LoopPoints l = points;
    l.Start = std::min(AtRate(points.Start, rate), std::max<std::int64_t>(count - 1, 0));
    l.End = std::clamp(AtRate(points.End, rate), l.Start + 1, std::max(count, l.Start + 1));
    return l;
}

} // namespace tph

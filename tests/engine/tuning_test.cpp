// Auto tuning against a pitch estimate of its own: YIN over the loudest
// stretch, refined over many periods, knowing nothing of the synthesiser.
#include "core/errors.h"
#include "edit/randomise.h"
#include "formats/prepared_sample.h"
#include "formats/tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace tph;

namespace {

constexpr std::size_t Window = 4096;
constexpr std::size_t MaxLag = 1024; // 43 Hz
constexpr std::size_t Refine = 2048;

struct Estimate {
    double Period;
    double Dip; // the normalised difference there, 0 for an exact repeat
};

// YIN's period, in values, of the 4096 loudest values (found in steps of
// 256): the first dip of the cumulative mean normalised difference below
// 0.1, none where it never dips so far.
std::optional<Estimate> YinPeriod(const std::vector<std::int16_t>& v)
{
    if (v.size() < Window + Refine + 1)
        return std::nullopt;
    std::size_t from = 0;
    double best = -1;
    for (std::size_t s = 0; s + Window + Refine < v.size(); s += 256) {
        double e = 0;
        for (std::size_t i = s; i < s + Window; ++i)
            e += static_cast<double>(v[i]) * v[i];
        if (e > best) {
            best = e;
            from = s;
        }
    }
    std::vector<double> x(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + Window + Refine));
    const std::size_t w = Window;
    auto diff = [&](std::size_t lag) {
        double d = 0;
        for (std::size_t i = 0; i < w; ++i) {
            const double e = x[i] - x[i + lag];
            d += e * e;
        }
        return d;
    };
    std::vector<double> cmnd(MaxLag + 1, 1.0);
    double running = 0;
    for (std::size_t lag = 1; lag <= MaxLag; ++lag) {
        const double d = diff(lag);
        running += d;
        cmnd[lag] = running > 0 ? d * static_cast<double>(lag) / running : 1.0;
    }
    // The first dip below 0.1, and its deepest point.
    std::size_t tau = 0;
    for (std::size_t lag = 2; lag < MaxLag && !tau; ++lag)
        if (cmnd[lag] < 0.1)
            for (tau = lag; lag < MaxLag && cmnd[lag] < 0.1; ++lag)
                if (cmnd[lag] < cmnd[tau])
                    tau = lag;
    if (tau == 0)
        return std::nullopt;
    // Refined on the closest repeat between 1024 and 2048 values at a whole
    // number of these periods, read between lags with a parabola.
    const double a0 = cmnd[tau - 1], b0 = cmnd[tau], c0 = cmnd[tau + 1];
    const double near = static_cast<double>(tau) + (a0 + c0 - 2 * b0 > 0 ? 0.5 * (a0 - c0) / (a0 + c0 - 2 * b0) : 0);
    std::size_t at = 0;
    double least = 0;
    for (std::size_t lag = Refine / 2; lag < Refine - 1; ++lag) {
        const double periods = static_cast<double>(lag) / near;
        if (std::abs(periods - std::round(periods)) >= 0.25)
            continue;
        if (const double d = diff(lag); at == 0 || d < least) {
            at = lag;
            least = d;
        }
    }
    const double k = std::round(static_cast<double>(at) / near);
    const double a = diff(at - 1), b = least, c = diff(at + 1);
    const double shift = a + c - 2 * b > 0 ? 0.5 * (a - c) / (a + c - 2 * b) : 0;
    return Estimate{(static_cast<double>(at) + shift) / k, cmnd[tau]};
}

} // namespace

TEST(AutoTuning, AgreesWithAnIndependentEstimateOnRandomInstruments)
{
    ExportFormat f;
    f.Tune.Mode = TuneMode::Auto;
    std::vector<double> errors;
    int noPitch = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const InstrumentState st = RandomInstrument(seed);
        const Rendering r = RenderInMemory(st.Instrument, st.WaveTable1, st.WaveTable2);
        const std::optional<Estimate> period = YinPeriod(r.Values);
        try {
            const PreparedSample s = PrepareSample(r, st.Instrument, f);
            EXPECT_TRUE(period) << "seed " << seed << ": tuned to " << static_cast<double>(s.Pitch)
                                << " but the estimate hears no pitch";
            if (!period)
                continue;
            const double cents = 1200 * std::log2(static_cast<double>(FrequencyOfPitch(s.Pitch)) * period->Period / 44100);
            EXPECT_LT(std::abs(cents), 5.0) << "seed " << seed << ": " << static_cast<double>(s.Pitch) << " against "
                                            << 44100 / period->Period << " Hz";
            errors.push_back(std::abs(cents));
        } catch (const RuntimeError& e) {
            ++noPitch;
            // Where the estimate hears a repeat at all, it is a faint one.
            if (period) {
                EXPECT_GT(period->Dip, 0.05) << "seed " << seed << ": " << e.what() << ", but the estimate hears "
                                             << 44100 / period->Period << " Hz";
            }
            std::printf("seed %d: %s\n", static_cast<int>(seed), e.what());
        }
    }
    std::sort(errors.begin(), errors.end());
    ASSERT_FALSE(errors.empty());
    auto within = [&](double c) { return std::upper_bound(errors.begin(), errors.end(), c) - errors.begin(); };
    std::printf("tuned %zu, no pitch %d; cents off: median %.3f, max %.3f; within 0.1/1/3/5 cents: %td/%td/%td/%td\n",
                errors.size(), noPitch, errors[errors.size() / 2], errors.back(), within(0.1), within(1), within(3),
                within(5));
}

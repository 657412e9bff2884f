// Chooses the piano's resampler: libsoxr against libsamplerate on the job the
// piano gives them (a 16-bit mono sample played a fifth up and an octave
// down), timed per second of sound. The counters: the error on a 1 kHz tone
// as signal to noise and distortion (SINAD, dB; the 16-bit input limits it
// to about 98), and what is left of a 16 kHz tone that a fifth up would take
// beyond the output's Nyquist frequency (alias_dB: lower is better).
#include <benchmark/benchmark.h>

#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr double kTone = 1000;

std::vector<std::int16_t> Tone(std::size_t n, double hz = kTone)
{
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(std::lround(30000 * std::sin(2 * M_PI * hz * i / kRate)));
    return v;
}

// The level of the middle half against the input tone's, dB.
double LevelDb(const std::vector<float>& out)
{
    double e = 0;
    const std::size_t a = out.size() / 4, b = out.size() * 3 / 4;
    for (std::size_t i = a; i < b; ++i)
        e += double(out[i]) * out[i];
    const double rms = std::sqrt(e / double(b - a));
    return 20 * std::log10(std::max(rms, 1e-9) / (30000 / std::sqrt(2.0)));
}

// Least-squares fit of a tone at the expected pitch over the middle half;
// what the fit leaves is noise and distortion.
double Sinad(const std::vector<float>& out, double hz)
{
    const std::size_t a = out.size() / 4, b = out.size() * 3 / 4;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = a; i < b; ++i) {
        const double s = std::sin(2 * M_PI * hz * i / kRate), c = std::cos(2 * M_PI * hz * i / kRate);
        ss += s * s, cc += c * c, sc += s * c, ys += out[i] * s, yc += out[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double ka = (ys * cc - yc * sc) / det, kb = (yc * ss - ys * sc) / det;
    double sig = 0, err = 0;
    for (std::size_t i = a; i < b; ++i) {
        const double fit = ka * std::sin(2 * M_PI * hz * i / kRate) + kb * std::cos(2 * M_PI * hz * i / kRate);
        sig += fit * fit;
        err += (out[i] - fit) * (out[i] - fit);
    }
    return 10 * std::log10(sig / err);
}

// Output values per input value at a pitch factor.
std::vector<float> WithSoxr(const std::vector<std::int16_t>& in, double pitch, unsigned long quality)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(quality, 0);
    std::vector<float> out(static_cast<std::size_t>(in.size() / pitch) + 64);
    std::size_t done = 0;
    soxr_oneshot(pitch, 1, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &q, nullptr);
    out.resize(done);
    for (auto& x : out)
        x *= 32768; // back to the input's scale, as the piano does
    return out;
}

std::vector<float> WithSamplerate(const std::vector<std::int16_t>& in, double pitch, int converter)
{
    std::vector<float> fin(in.size());
    src_short_to_float_array(in.data(), fin.data(), static_cast<int>(in.size()));
    std::vector<float> out(static_cast<std::size_t>(in.size() / pitch) + 64);
    SRC_DATA d{};
    d.data_in = fin.data();
    d.input_frames = static_cast<long>(fin.size());
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size());
    d.src_ratio = 1 / pitch;
    src_simple(&d, converter, 1);
    out.resize(static_cast<std::size_t>(d.output_frames_gen));
    for (auto& x : out)
        x *= 32768;
    return out;
}

template <class F>
void Run(benchmark::State& state, F resample)
{
    const double pitch = state.range(0) == 0 ? std::pow(2.0, 7.0 / 12) : 0.5;
    const auto in = Tone(44100);
    std::vector<float> out;
    for (auto _ : state) {
        out = resample(in, pitch);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["SINAD_dB"] = Sinad(out, kTone * pitch);
    if (pitch > 1) {
        const auto high = Tone(44100, 16000);
        state.counters["alias_dB"] = LevelDb(resample(high, pitch));
    }
    state.SetLabel(state.range(0) == 0 ? "fifth up" : "octave down");
}

void BM_SoxrHQ(benchmark::State& s) { Run(s, [](auto& in, double p) { return WithSoxr(in, p, SOXR_HQ); }); }
void BM_SoxrMQ(benchmark::State& s) { Run(s, [](auto& in, double p) { return WithSoxr(in, p, SOXR_MQ); }); }
void BM_SrcSincFastest(benchmark::State& s)
{
    Run(s, [](auto& in, double p) { return WithSamplerate(in, p, SRC_SINC_FASTEST); });
}
void BM_SrcSincMedium(benchmark::State& s)
{
    Run(s, [](auto& in, double p) { return WithSamplerate(in, p, SRC_SINC_MEDIUM_QUALITY); });
}
void BM_SrcSincBest(benchmark::State& s)
{
    Run(s, [](auto& in, double p) { return WithSamplerate(in, p, SRC_SINC_BEST_QUALITY); });
}
BENCHMARK(BM_SoxrHQ)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxrMQ)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrcSincFastest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrcSincMedium)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrcSincBest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

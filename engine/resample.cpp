/*
 * Converts mono 16-bit samples from one rate to another in a single soxr call, and derives from
 * soxr's delay a distance in input samples. Both functions use the same format and quality
 * settings.
 */
#include "resample.h"

#include "errors.h"

#include <soxr.h>

#include <cmath>

namespace tph {

namespace {

soxr_quality_spec_t Quality() { return soxr_quality_spec(SOXR_VHQ, 0); }

soxr_io_spec_t Io()
{
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    return io;
}

} // namespace

std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& in, double inRate, double outRate)
{
    // Rounded to the nearest sample: 1001 samples from 44100 to 22050 give 500.5, so 501.
    const auto outCount = static_cast<std::size_t>(std::llround(static_cast<double>(in.size()) * outRate / inRate));
    std::vector<std::int16_t> out(outCount);
    if (in.empty() || outCount == 0)
        return out;
    const soxr_io_spec_t io = Io();
    const soxr_quality_spec_t q = Quality();
    std::size_t done = 0;
    soxr_error_t err = soxr_oneshot(inRate, outRate, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done,
                                    &io, &q, nullptr);
    if (err)
        throw RuntimeError(std::string("Resampling failed: ") + err);
    // soxr may write fewer samples than asked for; the rest becomes zeros, so the length stays
    // outCount.
    out.resize(done);
    out.resize(outCount, 0);
    return out;
}

std::int64_t ResampleReach(double inRate, double outRate)
{
    const soxr_io_spec_t io = Io();
    const soxr_quality_spec_t q = Quality();
    soxr_error_t err = nullptr;
    soxr_t s = soxr_create(inRate, outRate, 1, &err, &io, &q, nullptr);
    if (err)
        throw RuntimeError(std::string("Resampling failed: ") + err);
    const double delay = soxr_delay(s);
    soxr_delete(s);
    // The delay counts output samples: when the rate is halved, 10 of them become 20 input
    // samples, and the result is 21.
    return static_cast<std::int64_t>(std::ceil(delay * inRate / outRate)) + 1;
}

} // namespace tph

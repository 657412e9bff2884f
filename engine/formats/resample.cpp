#include "formats/resample.h"

#include "core/errors.h"

#include <soxr.h>

#include <algorithm>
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
    const auto outCount = static_cast<std::size_t>(std::llround(static_cast<double>(in.size()) * outRate / inRate));
    std::vector<std::int16_t> out;
    if (in.empty() || outCount == 0)
        return std::vector<std::int16_t>(outCount, 0);
    const soxr_io_spec_t io = Io();
    const soxr_quality_spec_t q = Quality();
    soxr_error_t err = nullptr;
    soxr_t s = soxr_create(inRate, outRate, 1, &err, &io, &q, nullptr);
    if (err)
        throw RuntimeError(std::string("Resampling failed: ") + err);
    // In blocks, so that the resampler's own buffers stay small however
    // long the sample is; no input more is the signal to flush the filter.
    constexpr std::size_t block = 1 << 16;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(block * outRate / inRate) + 1024);
    out.reserve(outCount);
    std::size_t pos = 0;
    for (;;) {
        const bool more = pos < in.size();
        const std::size_t len = more ? std::min(block, in.size() - pos) : 0;
        std::size_t used = 0, made = 0;
        err = soxr_process(s, more ? in.data() + pos : nullptr, len, &used, buffer.data(), buffer.size(), &made);
        if (err)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(made));
        pos += used;
        if ((!more && made == 0) || out.size() >= outCount)
            break;
    }
    soxr_delete(s);
    if (err)
        throw RuntimeError(std::string("Resampling failed: ") + err);
    out.resize(outCount, 0);
    return out;
}

std::int64_t ResampleReach(double inRate, double outRate)
{
    // The filter's reach, measured: how far from an impulse its response
    // stays above 1e-8 of full scale, so that all it leaves out together
    // cannot move a rounded value.
    constexpr std::size_t half = 1 << 15;
    std::vector<double> impulse(2 * half, 0.0), out(static_cast<std::size_t>(2 * half * outRate / inRate));
    impulse[half] = 1.0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t q = Quality();
    std::size_t done = 0;
    if (soxr_error_t err = soxr_oneshot(inRate, outRate, 1, impulse.data(), impulse.size(), nullptr, out.data(),
                                        out.size(), &done, &io, &q, nullptr))
        throw RuntimeError(std::string("Resampling failed: ") + err);
    const double centre = static_cast<double>(half) * outRate / inRate;
    double reach = 0;
    for (std::size_t j = 0; j < done; ++j)
        if (std::abs(out[j]) > 1e-8)
            reach = std::max(reach, std::abs(static_cast<double>(j) - centre));
    return static_cast<std::int64_t>(std::ceil(reach * inRate / outRate)) + 1;
}

} // namespace tph

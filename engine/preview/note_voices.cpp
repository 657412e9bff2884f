#include "preview/note_voices.h"

#include "core/errors.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tph {

class NoteVoices::Voice {
public:
    Voice(std::shared_ptr<const SampleValues> sample, double rate, int key) : sample_(std::move(sample)), key_(key)
    {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t err = nullptr;
        soxr_ = soxr_create(rate, 1, 1, &err, &io, &q, nullptr);
        if (err || !soxr_)
            throw std::runtime_error(err ? err : "resampler");
        soxr_set_input_fn(soxr_, &Voice::Input, this, kChunk);
    }
    ~Voice() { soxr_delete(soxr_); }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    int key() const { return key_; }
    void Release()
    {
        if (fade_ < 0)
            fade_ = kFadeFrames;
    }
    bool Done() const { return ended_ || fade_ == 0; }

    // Adds up to `frames` values; returns false once the note is over.
    bool MixInto(std::int32_t* mix, std::size_t frames, std::vector<float>& buf)
    {
        buf.resize(frames);
        std::size_t got = 0;
        while (got < frames && !ended_) {
            const std::size_t n = soxr_output(soxr_, buf.data() + got, frames - got);
            if (n == 0)
                ended_ = true;
            got += n;
        }
        for (std::size_t i = 0; i < got && fade_ != 0; ++i) {
            float gain = 1;
            if (fade_ > 0)
                gain = static_cast<float>(--fade_) / kFadeFrames;
            mix[i] += static_cast<std::int32_t>(std::lround(buf[i] * 32768.0f * gain));
        }
        return !Done();
    }

private:
    static constexpr std::size_t kChunk = 4096;

    static std::size_t Input(void* self, soxr_cbuf_t* data, std::size_t len)
    {
        auto* v = static_cast<Voice*>(self);
        const std::size_t left = v->sample_->size() - v->pos_;
        const std::size_t n = std::min(len, left);
        *data = v->sample_->data() + v->pos_;
        v->pos_ += n;
        return n; // 0: the end of the sample, which flushes the filter
    }

    std::shared_ptr<const SampleValues> sample_;
    std::size_t pos_ = 0;
    soxr_t soxr_ = nullptr;
    int key_;
    int fade_ = -1; // frames left of the release fade; -1 while held
    bool ended_ = false;
};

std::string NoteVoices::RateProblem(double rate)
{
    if (std::isfinite(rate) && rate >= std::ldexp(1.0, -kMaxOctaves) && rate <= std::ldexp(1.0, kMaxOctaves))
        return {};
    return "the note lies more than " + std::to_string(kMaxOctaves) + " octaves from the sample's pitch";
}

NoteVoices::VoicePtr NoteVoices::MakeVoice(std::shared_ptr<const SampleValues> sample, double rate, int key)
{
    if (const std::string problem = RateProblem(rate); !problem.empty())
        throw RuntimeError(problem);
    return VoicePtr(new Voice(std::move(sample), rate, key));
}

void NoteVoices::VoiceDeleter::operator()(Voice* v) const { delete v; }

NoteVoices::NoteVoices() = default;
NoteVoices::~NoteVoices() = default;

void NoteVoices::Start(VoicePtr voice)
{
    Release(voice->key());
    if (voices_.size() >= kMaxVoices)
        voices_.erase(voices_.begin());
    voices_.push_back(std::move(voice));
}

void NoteVoices::Release(int key)
{
    for (auto& v : voices_)
        if (v->key() == key)
            v->Release();
}

void NoteVoices::Clear() { voices_.clear(); }

void NoteVoices::MixInto(std::int32_t* mix, std::size_t frames)
{
    std::erase_if(voices_, [&](const auto& v) { return !v->MixInto(mix, frames, scratch_); });
}

} // namespace tph

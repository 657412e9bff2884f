#include "preview/note_voices.h"

#include "core/errors.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tph {

namespace {

// Values mixed per step, and the resampled values a voice keeps ahead: a
// step at the widest bend reads 256 * 2^(2/12) of them and four around each.
constexpr std::size_t kStep = 256;
constexpr std::size_t kAhead = 1024;
// How fast a bend reaches the voices: about 5 ms, smooth but prompt.
const double kGlide = 1 - std::exp(-1 / (0.005 * RenderRate));

float CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (3 * (p1 - p2) + p3 - p0) * t * t * t);
}

} // namespace

class NoteVoices::Voice {
public:
    Voice(std::shared_ptr<const SampleValues> sample, double rate, int key, float gain)
        : sample_(std::move(sample)), key_(key), gain_(gain), buf_(kAhead, 0.0f)
    {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t err = nullptr;
        soxr_ = soxr_create(rate, 1, 1, &err, &io, &q, nullptr);
        if (err || !soxr_)
            throw std::runtime_error(err ? err : "resampler");
        soxr_set_input_fn(soxr_, &Voice::Input, this, kChunk);
        // The first of the sound now, where waiting costs nothing: the
        // resampler's buffers grow to their size here, not in the mixer.
        Fill(kAhead / 2);
    }
    ~Voice() { soxr_delete(soxr_); }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    int key() const { return key_; }
    bool Fading() const { return fadeLeft_ >= 0; }
    bool Sustained() const { return sustained_; }
    void Sustain() { sustained_ = true; }

    void Release() { FadeWithin(kFadeFrames); }
    void Cut() { FadeWithin(kCutFrames); }
    void Bend(double ratio, bool glide)
    {
        target_ = ratio;
        if (!glide)
            step_ = ratio;
    }
    bool Done() const { return ended_ || fadeLeft_ == 0; }

    // Adds up to `frames` values; returns false once the note is over.
    bool MixInto(std::int32_t* mix, std::size_t frames)
    {
        for (std::size_t at = 0; at < frames && !Done(); at += kStep)
            MixStep(mix + at, std::min(kStep, frames - at));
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

    void FadeWithin(int frames)
    {
        sustained_ = false;
        if (fadeLeft_ >= 0 && fadeLeft_ <= frames)
            return;
        fadeLeft_ = frames;
        fadeStep_ = fadeGain_ / static_cast<float>(frames);
    }

    // Keeps at least `need` resampled values in the buffer, counted from
    // its start, dropping those already read first.
    void Fill(std::size_t need)
    {
        if (need <= have_ || drained_)
            return;
        const std::size_t drop = static_cast<std::size_t>(read_) - 1; // one before is read too
        if (drop > 0) {
            std::memmove(buf_.data(), buf_.data() + drop, (have_ - drop) * sizeof(float));
            have_ -= drop;
            read_ -= static_cast<double>(drop);
            need -= drop;
        }
        while (have_ < need && !drained_) {
            const std::size_t n = soxr_output(soxr_, buf_.data() + have_, need - have_);
            if (n == 0)
                drained_ = true;
            have_ += n;
        }
    }

    float At(std::size_t i) const { return i < have_ ? buf_[i] : 0.0f; }

    void MixStep(std::int32_t* mix, std::size_t frames)
    {
        const double widest = std::max(step_, target_);
        Fill(static_cast<std::size_t>(read_ + widest * static_cast<double>(frames)) + 3);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto n = static_cast<std::size_t>(read_);
            if (drained_ && n >= have_) {
                ended_ = true;
                return;
            }
            const float t = static_cast<float>(read_ - static_cast<double>(n));
            const float value = t == 0 ? buf_[n] : CatmullRom(At(n - 1), At(n), At(n + 1), At(n + 2), t);
            float gain = gain_;
            if (fadeLeft_ >= 0) {
                if (fadeLeft_ == 0)
                    return;
                --fadeLeft_;
                fadeGain_ = fadeStep_ * static_cast<float>(fadeLeft_);
                gain *= fadeGain_;
            }
            mix[i] += static_cast<std::int32_t>(std::lround(value * 32768.0f * gain));
            read_ += step_;
            if (step_ != target_)
                step_ = std::fabs(target_ - step_) < 1e-9 ? target_ : step_ + (target_ - step_) * kGlide;
        }
    }

    std::shared_ptr<const SampleValues> sample_;
    std::size_t pos_ = 0;
    soxr_t soxr_ = nullptr;
    int key_;
    float gain_;
    // Resampled values; the one at 0 stands before the sound's first.
    std::vector<float> buf_;
    std::size_t have_ = 1;
    double read_ = 1; // where the next value is read, between buffer values
    double step_ = 1, target_ = 1;
    bool drained_ = false;
    int fadeLeft_ = -1; // frames left of the fade; -1 while held
    float fadeGain_ = 1, fadeStep_ = 0;
    bool sustained_ = false; // released while the pedal is down
    bool ended_ = false;
};

std::string NoteVoices::RateProblem(double rate)
{
    if (std::isfinite(rate) && rate >= std::ldexp(1.0, -kMaxOctaves) && rate <= std::ldexp(1.0, kMaxOctaves))
        return {};
    return "the note lies more than " + std::to_string(kMaxOctaves) + " octaves from the sample's pitch";
}

NoteVoices::VoicePtr NoteVoices::MakeVoice(std::shared_ptr<const SampleValues> sample, double rate, int key,
                                           float gain)
{
    if (const std::string problem = RateProblem(rate); !problem.empty())
        throw RuntimeError(problem);
    return VoicePtr(new Voice(std::move(sample), rate, key, gain));
}

void NoteVoices::VoiceDeleter::operator()(Voice* v) const { delete v; }

NoteVoices::NoteVoices() { voices_.reserve(kMaxVoices + 1); }

NoteVoices::~NoteVoices() = default;

void NoteVoices::SetRetire(Retire retire, void* user)
{
    retire_ = retire;
    retireUser_ = user;
}

void NoteVoices::Drop(VoicePtr& voice)
{
    if (retire_)
        retire_(retireUser_, voice.release());
    voice.reset();
}

void NoteVoices::Start(VoicePtr voice)
{
    for (auto& v : voices_)
        if (v->key() == voice->key())
            v->Release();
    if (voices_.size() >= kMaxVoices) {
        Drop(voices_.front());
        voices_.erase(voices_.begin());
    }
    voice->Bend(bendRatio_, false);
    voices_.push_back(std::move(voice));
}

void NoteVoices::Release(int key)
{
    for (auto& v : voices_)
        if (v->key() == key && !v->Fading()) {
            if (sustain_)
                v->Sustain();
            else
                v->Release();
        }
}

void NoteVoices::ReleaseAll()
{
    for (auto& v : voices_)
        Release(v->key());
}

void NoteVoices::Cut()
{
    for (auto& v : voices_)
        v->Cut();
}

void NoteVoices::Clear()
{
    for (auto& v : voices_)
        Drop(v);
    voices_.clear();
}

void NoteVoices::SetSustain(bool down)
{
    sustain_ = down;
    if (!down)
        for (auto& v : voices_)
            if (v->Sustained())
                v->Release();
}

void NoteVoices::SetBend(double semitones)
{
    // Within an octave either way, as far as a voice reads ahead.
    bendRatio_ = std::exp2(std::clamp(semitones, -12.0, 12.0) / 12);
    for (auto& v : voices_)
        v->Bend(bendRatio_, true);
}

std::size_t NoteVoices::HeldKeys(int* keys, std::size_t room) const
{
    std::size_t n = 0;
    for (const auto& v : voices_)
        if (n < room && (!v->Fading() || v->Sustained()))
            keys[n++] = v->key();
    return n;
}

void NoteVoices::MixInto(std::int32_t* mix, std::size_t frames)
{
    for (auto& v : voices_)
        if (!v->MixInto(mix, frames))
            Drop(v);
    std::erase_if(voices_, [](const VoicePtr& v) { return !v; });
}

} // namespace tph

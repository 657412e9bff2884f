// The piano's voices: up to eight notes of one sample at once, each played at
// its own rate through libsoxr, mixed into the output, with a short fade on
// release so that a note never ends in a click.
#pragma once

#include "preview/sample_overview.h"
#include "render/renderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tph {

class NoteVoices {
public:
    static constexpr std::size_t kMaxVoices = 8;
    static constexpr int kFadeFrames = RenderRate / 50; // 20 ms
    // The furthest a note may be played from the sample's own pitch, in
    // octaves either way. libsoxr's set-up never returns for ratios far
    // beyond this, and nothing audible lies past it.
    static constexpr int kMaxOctaves = 10;
    // Why a note cannot be played at `rate`; empty when it can.
    static std::string RateProblem(double rate);

    // One note: the sample played at `rate` (2 is an octave up). Built apart
    // from the mixer, so that its set-up costs nothing where the sound is
    // mixed. Raises RuntimeError with the RateProblem, if any.
    class Voice;
    struct VoiceDeleter {
        void operator()(Voice* v) const;
    };
    using VoicePtr = std::unique_ptr<Voice, VoiceDeleter>;
    static VoicePtr MakeVoice(std::shared_ptr<const SampleValues> sample, double rate, int key);

    NoteVoices();
    ~NoteVoices();
    NoteVoices(const NoteVoices&) = delete;
    NoteVoices& operator=(const NoteVoices&) = delete;

    // Starts a note; the key's earlier note fades out; a ninth note
    // takes the place of the oldest one.
    void Start(VoicePtr voice);
    // The key's note fades out.
    void Release(int key);
    void Clear();
    std::size_t Sounding() const { return voices_.size(); }

    // Adds the next `frames` values of every note onto `mix`; a note that has
    // ended or faded out is dropped.
    void MixInto(std::int32_t* mix, std::size_t frames);

private:
    std::vector<VoicePtr> voices_;
    std::vector<float> scratch_;
};

// Sum clamped to 16 bits.
inline std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace tph

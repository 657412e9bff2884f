// The piano's voices: up to eight notes of one sample at once, each played at
// its own rate through libsoxr, mixed into the output, with a short fade on
// release so that a note never ends in a click. A pitch bend moves every
// note's pitch smoothly; the sustain pedal holds released notes.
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
    static constexpr int kFadeFrames = RenderRate / 50;  // 20 ms
    static constexpr int kCutFrames = RenderRate / 500;  // all sound off: 2 ms, still no click
    // The furthest a note may be played from the sample's own pitch, in
    // octaves either way. libsoxr's set-up never returns for ratios far
    // beyond this, and nothing audible lies past it.
    static constexpr int kMaxOctaves = 10;
    // Why a note cannot be played at `rate`; empty when it can.
    static std::string RateProblem(double rate);

    // One note: the sample played at `rate` (2 is an octave up), scaled by
    // `gain`. Built apart from the mixer, so that its set-up (and the first
    // of its sound) costs nothing where the sound is mixed. Raises
    // RuntimeError with the RateProblem, if any.
    class Voice;
    struct VoiceDeleter {
        void operator()(Voice* v) const;
    };
    using VoicePtr = std::unique_ptr<Voice, VoiceDeleter>;
    static VoicePtr MakeVoice(std::shared_ptr<const SampleValues> sample, double rate, int key, float gain = 1);

    // Where a finished voice goes when it must not be freed by the mixer's
    // thread; it owns the voice from then on.
    using Retire = void (*)(void* user, Voice* voice);

    NoteVoices();
    ~NoteVoices();
    NoteVoices(const NoteVoices&) = delete;
    NoteVoices& operator=(const NoteVoices&) = delete;

    // Finished voices go to `retire` instead of being freed here.
    void SetRetire(Retire retire, void* user);

    // Starts a note; the key's earlier note fades out; a ninth note
    // takes the place of the oldest one.
    void Start(VoicePtr voice);
    // The key's note fades out, or once the pedal is up while it is down.
    void Release(int key);
    // Every note fades out as if released.
    void ReleaseAll();
    // Every note ends within kCutFrames, the pedal's included.
    void Cut();
    void Clear();
    void SetSustain(bool down);
    // Every note, the sounding ones smoothly, `semitones` off its pitch.
    void SetBend(double semitones);
    std::size_t Sounding() const { return voices_.size(); }
    // The keys of the notes sounding and not fading out, up to `room`;
    // returns how many were written.
    std::size_t HeldKeys(int* keys, std::size_t room) const;

    // Adds the next `frames` values of every note onto `mix`; a note that has
    // ended or faded out is dropped.
    void MixInto(std::int32_t* mix, std::size_t frames);

private:
    void Drop(VoicePtr& voice);

    std::vector<VoicePtr> voices_;
    bool sustain_ = false;
    double bendRatio_ = 1;
    Retire retire_ = nullptr;
    void* retireUser_ = nullptr;
};

// Sum clamped to 16 bits.
inline std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace tph

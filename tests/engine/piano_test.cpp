#include "core/errors.h"
#include "preview/mix_limiter.h"
#include "preview/note_voices.h"
#include "preview/piano_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

using namespace tph;

TEST(PianoNotes, TrackerLayoutGivesTwoOctavesFromTheLowerRow)
{
    struct Row {
        char key;
        int octave;
        int note;
    };
    // The note is 12 x (octave + 1) plus the key's offset: Z in octave 4 gives 60, and I, at
    // offset 24, gives 132 in octave 8. Lower case counts as upper case, and a key outside the
    // layout gives -1.
    const Row rows[] = {
        {'Z', 4, 60}, {'s', 4, 61}, {'M', 4, 71}, {'N', 4, 69}, {'Q', 4, 72}, {'2', 4, 73},
        {'I', 4, 84}, {'Z', 0, 12}, {'I', 8, 132}, {'A', 4, -1}, {'1', 4, -1}, {'\0', 4, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PianoKeyNote(r.key, r.octave), r.note) << r.key << " octave " << r.octave;
    // Every key of the layout plays its own semitone.
    const char layout[] = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI";
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(PianoKeyNote(layout[i], 3), 48 + i) << layout[i];
}

TEST(PianoNotes, RateSoundsTheNoteFromTheRootPitch)
{
    EXPECT_EQ(NoteRate(kNoteA4, 440.0), 1.0);
    EXPECT_EQ(NoteRate(kNoteA4, 220.0), 2.0);
    EXPECT_EQ(NoteRate(kNoteA4 - 12, 440.0), 0.5);
    EXPECT_NEAR(NoteRate(60, 440.0), 261.6255653 / 440.0, 1e-9); // middle C
    EXPECT_NEAR(NoteRate(kNoteA4 + 7, 440.0), std::pow(2.0, 7.0 / 12.0), 1e-15);
    // Octaves must differ by exactly two, with no tolerance, so rounding may not creep in between
    // a note and the one 12 above. The top note reached is 132, the highest in the key table.
    for (double root : {27.5, 110.0, 220.0, 261.63, 1234.5, 32000.0})
        for (int note = 0; note <= 132 - 12; ++note)
            ASSERT_EQ(NoteRate(note + 12, root), 2 * NoteRate(note, root)) << note << " " << root;
}

namespace {

// At 441 Hz one period is exactly 100 samples, which keeps the expected values below easy to work
// out.
std::shared_ptr<const SampleValues> Tone(std::size_t n, double hz)
{
    auto v = std::make_shared<SampleValues>(n);
    for (std::size_t i = 0; i < n; ++i)
        (*v)[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * M_PI * hz * i / 44100)));
    return v;
}

// Mixes block by block until nothing sounds; the whole output.
std::vector<std::int32_t> MixAll(NoteVoices& voices, std::size_t block = 512, std::size_t limit = 1 << 20)
{
    std::vector<std::int32_t> out;
    // The limit ends the loop if a voice never finishes. The output is a whole number of blocks,
    // so it can run past the last sounding frame.
    while (voices.Sounding() && out.size() < limit) {
        std::vector<std::int32_t> b(block, 0);
        voices.MixInto(b.data(), block);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Index of the last value louder than the level, or 0 if there is none; this skips the silence
// that fills the final block.
std::size_t LastLoud(const std::vector<std::int32_t>& v, int level = 50)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::abs(v[i]) > level)
            last = i;
    return last;
}

// Sign changes per second: twice the pitch of a pure tone.
double Pitch(const std::vector<std::int32_t>& v, std::size_t from, std::size_t to)
{
    int crossings = 0;
    // Zero counts as positive, so a wave that touches zero on its way through is counted once.
    for (std::size_t i = from + 1; i < to; ++i)
        crossings += (v[i - 1] < 0) != (v[i] < 0);
    return crossings / 2.0 * 44100.0 / static_cast<double>(to - from);
}

} // namespace

TEST(NoteVoices, EachNotePlaysTheWholeSampleAtItsRate)
{
    const auto tone = Tone(44100, 441);
    for (double rate : {1.0, 2.0, 0.5, NoteRate(64, 441.0)}) {
        NoteVoices voices;
        voices.Start(NoteVoices::MakeVoice(tone, rate, 1));
        const auto out = MixAll(voices);
        const double length = static_cast<double>(LastLoud(out));
        EXPECT_NEAR(length, 44100 / rate, 44100 / rate * 0.01) << rate;
        // Rate 2 should give 882 Hz over about 22050 frames. Leaving out 2000 frames at each end
        // keeps the edges out of the count.
        EXPECT_NEAR(Pitch(out, 2000, static_cast<std::size_t>(length) - 2000), 441 * rate, 441 * rate * 0.01)
            << rate;
        EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 10000, 150) << rate;
    }
}

// libsoxr's set-up never returns for ratios of 1e10 and beyond: such a note
// would hold up whoever asked for it.
TEST(NoteVoices, RatesTooFarFromTheSamplesPitchAreRefusedAtOnce)
{
    const auto tone = Tone(4410, 441);
    const double edge = std::ldexp(1.0, NoteVoices::kMaxOctaves);
    for (double rate : {edge, 1 / edge, 1.0}) {
        EXPECT_EQ(NoteVoices::RateProblem(rate), "") << rate;
        EXPECT_NE(NoteVoices::MakeVoice(tone, rate, 1), nullptr) << rate;
    }
    for (double rate : {std::nextafter(edge, 1e300), std::nextafter(1 / edge, 0.0), 1e10, 1e300, 1e-10, 0.0, -1.0,
                        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_NE(NoteVoices::RateProblem(rate), "") << rate;
        EXPECT_THROW(NoteVoices::MakeVoice(tone, rate, 1), RuntimeError) << rate;
    }
}

TEST(NoteVoices, ReleaseFadesWithoutAStep)
{
    // Four seconds last far beyond the 10000 frames held, so the early end must come from the
    // release.
    const auto tone = Tone(44100 * 4, 441);
    NoteVoices voices;
    voices.Start(NoteVoices::MakeVoice(tone, 1.0, 7));
    std::vector<std::int32_t> held(10000, 0);
    voices.MixInto(held.data(), held.size());
    voices.Release(7);
    const auto tail = MixAll(voices, 100);
    // Gone within the fade, not at the end of the sample...
    EXPECT_LE(tail.size(), static_cast<std::size_t>(NoteVoices::kFadeFrames) + 100);
    EXPECT_EQ(voices.Sounding(), 0u);
    // ...and never jumping by more than the tone itself moves in a step.
    const int toneStep = static_cast<int>(std::ceil(10000 * 2 * M_PI * 441 / 44100)) + 2;
    // Starting from the last held value also catches a step at the moment of release. The tone
    // moves at most about 628 per sample.
    int jump = std::abs(tail.front() - held.back());
    for (std::size_t i = 1; i < tail.size(); ++i)
        jump = std::max(jump, std::abs(tail[i] - tail[i - 1]));
    EXPECT_LE(jump, toneStep);
    EXPECT_LE(std::abs(tail[NoteVoices::kFadeFrames - 1]), 20);
    // A key that does not sound releases nothing.
    voices.Start(NoteVoices::MakeVoice(tone, 1.0, 8));
    voices.Release(9);
    std::vector<std::int32_t> more(100000, 0);
    // 100000 frames are fewer than the tone's 176400, so voice 8 must still be loud near the end.
    voices.MixInto(more.data(), more.size());
    EXPECT_EQ(voices.Sounding(), 1u);
    EXPECT_GT(LastLoud(more), 99000u);
}

TEST(NoteVoices, AtMostEightNotesSoundAndTheyAddUp)
{
    const auto tone = Tone(44100, 441);
    NoteVoices voices;
    for (int key = 0; key < 12; ++key) {
        // Starting a ninth voice raises no error; the count simply stays at eight.
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, key));
        EXPECT_LE(voices.Sounding(), NoteVoices::kMaxVoices);
    }
    EXPECT_EQ(voices.Sounding(), NoteVoices::kMaxVoices);
    // Nothing is mixed between the starts, so the voices stay in phase and their peaks add to 8 x
    // 10000. MixInto leaves the sum unclamped, and Clamp16 is a separate step.
    std::vector<std::int32_t> mix(4096, 0);
    voices.MixInto(mix.data(), mix.size());
    // Eight copies of the same tone in step: eight times as loud, beyond 16 bits.
    EXPECT_NEAR(*std::max_element(mix.begin(), mix.end()), 80000, 1500);
    EXPECT_EQ(Clamp16(80000), 32767);
    EXPECT_EQ(Clamp16(-80000), -32768);
    EXPECT_EQ(Clamp16(-5), -5);
}

namespace {

// The pitch of a tone from its first and last upward zero crossings, with
// the crossings placed between values: precise to a fraction of a cent.
double PrecisePitch(const std::vector<std::int32_t>& v, std::size_t from, std::size_t to)
{
    double first = -1, last = -1;
    int periods = -1;
    for (std::size_t i = from + 1; i < to; ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            const double at = static_cast<double>(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++periods;
        }
    return periods > 0 ? periods * 44100.0 / (last - first) : 0;
}

std::vector<std::int32_t> Mix(NoteVoices& voices, std::size_t frames)
{
    std::vector<std::int32_t> out(frames, 0);
    for (std::size_t at = 0; at < frames; at += 300) // blocks that do not fit the voices' own steps
        voices.MixInto(out.data() + at, std::min<std::size_t>(300, frames - at));
    return out;
}

} // namespace

TEST(NoteVoices, GainBendSustainAndCut)
{
    const auto tone = Tone(44100 * 4, 441);
    {
        NoteVoices voices;
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, 1, 0.25f));
        const auto out = Mix(voices, 20000);
        EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 2500, 40);
    }
    {
        // +2 semitones on a sounding note: 200 cents once it has glided there,
        // and never a step on the way.
        NoteVoices voices;
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, 1));
        const auto before = Mix(voices, 20000);
        voices.SetBend(2);
        const auto after = Mix(voices, 30000);
        const double cents = 1200 * std::log2(PrecisePitch(after, 5000, 30000) / PrecisePitch(before, 0, 20000));
        EXPECT_NEAR(cents, 200, 2);
        EXPECT_NEAR(PrecisePitch(before, 0, 20000), 441, 0.1);
        const int toneStep = static_cast<int>(std::ceil(10000 * 2 * M_PI * 441 * 1.13 / 44100)) + 2;
        int jump = std::abs(after.front() - before.back());
        for (std::size_t i = 1; i < 5000; ++i)
            jump = std::max(jump, std::abs(after[i] - after[i - 1]));
        EXPECT_LE(jump, toneStep);
        // A note started under the bend sounds bent from its start; back to 0 is the pitch again.
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, 1));
        EXPECT_NEAR(PrecisePitch(Mix(voices, 20000), 2000, 20000), 441 * std::exp2(2 / 12.0), 0.2);
        voices.SetBend(0);
        EXPECT_NEAR(PrecisePitch(Mix(voices, 30000), 5000, 30000), 441, 0.1);
    }
    {
        // The pedal holds a released note until it comes up.
        NoteVoices voices;
        voices.SetSustain(true);
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, 5));
        Mix(voices, 1000);
        voices.Release(5);
        int keys[4];
        ASSERT_EQ(voices.HeldKeys(keys, 4), 1u);
        EXPECT_EQ(keys[0], 5);
        EXPECT_GT(LastLoud(Mix(voices, 20000)), 19000u);
        voices.SetSustain(false);
        Mix(voices, NoteVoices::kFadeFrames + 10);
        EXPECT_EQ(voices.Sounding(), 0u);
    }
    {
        // Cut ends everything within its few values, held or fading.
        NoteVoices voices;
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, 1));
        voices.Start(NoteVoices::MakeVoice(tone, 1.5, 2));
        Mix(voices, 1000);
        voices.Release(2);
        Mix(voices, 10);
        voices.Cut();
        const auto tail = Mix(voices, NoteVoices::kCutFrames);
        EXPECT_EQ(voices.Sounding(), 0u);
        EXPECT_LE(std::abs(tail.back()), 400);
    }
}

TEST(NoteVoices, FinishedVoicesGoToTheRetireHookNotFreedByTheMixer)
{
    struct Bin {
        std::vector<NoteVoices::VoicePtr> voices;
    } bin;
    const auto tone = Tone(2000, 441);
    NoteVoices voices;
    voices.SetRetire([](void* user, NoteVoices::Voice* v) { static_cast<Bin*>(user)->voices.emplace_back(v); }, &bin);
    for (int key = 0; key < 10; ++key)
        voices.Start(NoteVoices::MakeVoice(tone, 1.0, key));
    EXPECT_EQ(bin.voices.size(), 2u); // the two oldest made room
    MixAll(voices);
    EXPECT_EQ(bin.voices.size(), 10u);
    voices.Start(NoteVoices::MakeVoice(tone, 1.0, 1));
    voices.Clear();
    EXPECT_EQ(bin.voices.size(), 11u);
}

// Three loud notes once put 39% of the values at full scale.
TEST(MixLimiter, ChordsNeverClipAndOneNoteIsOnlyScaled)
{
    auto loud = std::make_shared<SampleValues>(44100);
    for (std::size_t i = 0; i < loud->size(); ++i)
        (*loud)[i] = static_cast<std::int16_t>(std::lround(32000 * std::sin(2 * M_PI * 220 * i / 44100)));
    for (int notes : {1, 2, 3, 8}) {
        NoteVoices voices;
        for (int k = 0; k < notes; ++k)
            voices.Start(NoteVoices::MakeVoice(loud, NoteRate(57 + 4 * k, 220.0), 57 + 4 * k));
        std::vector<std::int32_t> raw = Mix(voices, 30000), out = raw;
        MixLimiter limiter;
        for (std::size_t at = 0; at < out.size(); at += 256)
            limiter.Process(out.data() + at, std::min<std::size_t>(256, out.size() - at));
        // Under the ceiling, and no flat tops: a limiter, not a clipper.
        std::size_t run = 0, longest = 0;
        for (std::int32_t v : out) {
            ASSERT_LE(std::abs(v), MixLimiter::kCeiling) << notes;
            run = std::abs(v) >= MixLimiter::kCeiling - 1 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 2u) << notes;
        if (notes == 1)
            for (std::size_t i = MixLimiter::kLookahead; i < out.size(); ++i)
                ASSERT_EQ(out[i], std::lround(raw[i - MixLimiter::kLookahead] * 0.5f)) << i;
        else
            EXPECT_GT(*std::max_element(out.begin(), out.end()), MixLimiter::kCeiling * 0.9) << notes;
    }
    // After a burst the gain comes back, within a few release times.
    MixLimiter limiter;
    std::vector<std::int32_t> burst(100, 200000), quiet(44100 / 2, 1000);
    limiter.Process(burst.data(), burst.size());
    EXPECT_LT(limiter.Gain(), 0.5f);
    limiter.Process(quiet.data(), quiet.size());
    EXPECT_GT(limiter.Gain(), 0.99f);
    EXPECT_NEAR(quiet.back(), 500, 1);
    EXPECT_EQ(burst.front(), 0); // the lookahead's delay
}

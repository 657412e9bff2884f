/*
 * Renders an instrument one sample at a time in the plainest way, as a yardstick for exact
 * comparison. For each sample it reads both tables, clamps, applies envelopes, mixes, smooths,
 * pinches, slides, clamps again, attenuates and stores. The phase counter, synchroniser gain,
 * previous value and sliding frequency carry over from sample to sample. The points where a value
 * is rounded to 6 bytes are part of the result, so merging or reordering expressions can change
 * bits or the place of a fault.
 */
#include "render_reference.h"

#include "core/errors.h"
#include "dsp/real48.h"

#include <array>

namespace tph::reference {

namespace {

long double X(Real48 r) { return ToExtended(r); }

void ClampTo32766(Real48& v)
{
    if (X(v) > 32766.0L)
        v = ToReal48(32766.0L);
    if (X(v) < -32766.0L)
        v = ToReal48(-32766.0L);
}

// The % of C++ keeps the dividend's sign, which would index before the table. Mod(-15, 4410) gives
// 4395.
std::int32_t Mod(std::int32_t a, std::int32_t b)
{
    std::int32_t r = a % b;
    return r < 0 ? r + b : r;
}

} // namespace

long double EnvelopeGain(std::int32_t SampleIndex, std::int32_t AttackMs, std::int32_t DecayMs)
{
    // The product is taken unsigned because it may wrap, and signed overflow would be undefined.
    // An attack of 1 << 30 gives a length of 0.
    std::int32_t AttackLen = static_cast<std::int32_t>(static_cast<std::uint32_t>(AttackMs) * 44u);
    std::int32_t DecayLen = static_cast<std::int32_t>(static_cast<std::uint32_t>(DecayMs) * 44u);
    float AttackRate, DecayRate;
    // The test is on the milliseconds, not the length, so a length that wrapped to 0 still reaches
    // Divide and faults. The rates are rounded to single precision, and that shows in the result.
    if (AttackMs == 0)
        AttackRate = 1.0f;
    else
        AttackRate = static_cast<float>(Divide(1.0L, static_cast<long double>(AttackLen)));
    if (DecayMs == 0)
        DecayRate = 0.0f;
    else
        DecayRate = static_cast<float>(Divide(1.0L, static_cast<long double>(DecayLen)));
    Real48 result;
    // With an attack of 0, sample 0 still comes here and gets a gain of 0. Later samples take the
    // decay branches.
    if (SampleIndex <= AttackLen) {
        result = ToReal48(static_cast<long double>(SampleIndex) * AttackRate);
    } else if (static_cast<long double>(SampleIndex) * DecayRate > 1.0L) {
        result = ToReal48(0.0L);
    } else {
        // Decay is counted from sample 0, not from the end of the attack. With 10 ms and 200 ms
        // the gain drops from 1 at sample 440 to about 0.95 at sample 441.
        result = ToReal48(1.0L - static_cast<long double>(SampleIndex) * DecayRate);
    }
    return X(result);
}

long double SmoothFilter(Real48 Xv, Real48 Prev, Real48 Power)
{
    // A power of 1 returns the previous value, and a larger one stays nearer the new value. From
    // 32766 to 0 with power 2.1 the result is about 15602.9.
    return X(ToReal48(X(Xv) - Divide(X(Xv) - X(Prev), X(Power))));
}

long double PinchFilter(Real48 Xv, Real48 Power, Real48 Threshold)
{
    if (X(Power) == 0.0L)
        Power = ToReal48(0.00001L);
    // A threshold over 100 counts as 100 and one of 0 or less as 0.1, so the level lies between
    // about 33 and 32760.
    if (X(Threshold) > 100.0L)
        Threshold = ToReal48(100.0L);
    if (X(Threshold) <= 0.0L)
        Threshold = ToReal48(0.1L);
    Real48 PinchLevel = ToReal48((X(Threshold) * 0.01L) * 32760.0L);
    long double level = X(PinchLevel);
    if (X(Xv) > level || X(Xv) < -level) {
        long double x = X(Xv);
        long double mag = x < 0 ? -x : x;
        Xv = ToReal48(x - x * ((32760.0L - mag) / X(Power)));
    }
    // This tests the value as just changed, so one sample can go through both steps. With power
    // 100 and threshold 60 the level is 19656: 32700 first becomes 13080, then about 2587224.
    if (-level < X(Xv) && X(Xv) < level) {
        long double x = X(Xv);
        long double mag = x < 0 ? -x : x;
        Xv = ToReal48(x + x * ((32760.0L - mag) / X(Power)));
    }
    return X(Xv);
}

Rendering RenderSample(TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                       const WaveTable& WaveTable2, bool DeltaCoded)
{
    Rendering out;
    std::array<std::uint16_t, 16384> SampleBuffer{};
    unsigned BufPos = 0;
    // A fault between two flushes drops the values still in the buffer, so after an error the
    // output holds whole blocks only.
    auto flush = [&](unsigned count) {
        out.written.insert(out.written.end(), SampleBuffer.begin(), SampleBuffer.begin() + count);
        out.blockSizes.push_back(2u * count);
    };
    TInstrumentRec copy;
    // The setup below can fault before the copy exists. The flag keeps an unfilled copy from being
    // written over the caller's record.
    bool copied = false;
    try {
        std::int32_t N = Round(X(Instrument.SampleLength) * 44100.0L);
        std::int32_t SampleIndex = 0;
        std::int32_t PhaseCounter = 0;
        // The period is worked out again in the loop before it is used. What counts here is the
        // checked division, which stops a frequency of 0 before the plain division further down.
        std::int32_t SyncPeriod = Round(Divide(44100.0L, X(Instrument.Osc2Freq)));
        Real48 SyncGain = ToReal48(1.0L);
        // The step is 1 / (44100 / f), in two divisions. Writing it as f / 44100 could round
        // differently.
        Real48 SyncStep = ToReal48(Divide(1.0L, Divide(44100.0L, X(Instrument.Osc2Freq))));
        Real48 PrevValue = ToReal48(0.0L);
        std::uint16_t previous = 0;
        copy = Instrument;
        copied = true;
        TInstrumentRec& I = Instrument;
        // The 64-bit counter lets the loop end when N is 2^31 - 1. The end is included, so N + 1
        // values come out, and none when N is negative.
        for (std::int64_t s = 0; s <= N; ++s) {
            SampleIndex = static_cast<std::int32_t>(s);
            // Round faults once the product leaves 32 bits, which a long upward slide can bring
            // about. Oscillator 1 steps by its frequency in entries per sample, oscillator 2 by a
            // tenth of it.
            std::int32_t i1 = Mod(Round(X(I.Osc1Freq) * PhaseCounter), 4410);
            Real48 Osc1Value = ToReal48(WaveTable1[i1] * X(I.Osc1Ampl));
            ClampTo32766(Osc1Value);
            if (I.Osc1EnvOn)
                Osc1Value = ToReal48(X(Osc1Value) * EnvelopeGain(SampleIndex, I.Osc1Attack, I.Osc1Decay));
            std::int32_t i2 = Mod(Round(X(I.Osc2Freq) * PhaseCounter * 0.1L), 4410);
            Real48 Osc2Value = ToReal48(WaveTable2[i2] * X(I.Osc2Ampl));
            ClampTo32766(Osc2Value);
            if (I.Osc2EnvOn)
                Osc2Value = ToReal48(X(Osc2Value) * EnvelopeGain(SampleIndex, I.Osc2Attack, I.Osc2Decay));
            long double A = X(Osc1Value), B = X(Osc2Value), S = X(SyncGain);
            // The terms stay in extended precision until MixValue is stored. With A and B at
            // 16380, S 1, IntMul 2.2 and DivFact 1.1, t1 is about 14890.9, t2 0.5, t3 1.1 and t4
            // 8190, so the mix is 8190.
            long double t1 = Divide(B, X(I.DivFact));
            long double t2 = (A * S) / 32760.0L;
            long double t3 = X(I.IntMul) * t2;
            long double t4 = (B / 32760.0L) * t3 * t1;
            Real48 MixValue = ToReal48(X(I.OverDrive) * (B - t4));
            SyncPeriod = Round(44100.0L / X(I.Osc2Freq));
            // Both tables have been read by now, and the counter still goes up by one below. The
            // next sample therefore reads at counter 1, and counter 0 is read at sample 0 only.
            if (PhaseCounter == SyncPeriod) {
                PhaseCounter = 0;
                SyncGain = ToReal48(1.0L);
            }
            if (I.SmoothOn)
                MixValue = ToReal48(SmoothFilter(MixValue, PrevValue, I.SmoothPower));
            if (I.PinchOn)
                MixValue = ToReal48(PinchFilter(MixValue, I.PinchPower, I.PinchThreshold));
            if (I.AutoSync)
                SyncGain = ToReal48(X(SyncGain) - X(SyncStep));
            // The slide acts after oscillator 1 was read, so it is heard from the next sample on.
            // Downwards at 30 per sample, 40 becomes 15 because 10 is less than 30, and 15 then
            // gives 15 again: the slide is at rest.
            if (I.SlideOn) {
                if (I.SlideUpDown)
                    I.Osc1Freq = ToReal48(X(I.Osc1Freq) + X(I.SlideRatio));
                else if (X(I.Osc1Freq) - X(I.SlideRatio) < X(I.SlideRatio))
                    I.Osc1Freq = ToReal48(X(I.SlideRatio) * 0.5L);
                else
                    I.Osc1Freq = ToReal48(X(I.Osc1Freq) - X(I.SlideRatio));
            }
            ClampTo32766(MixValue);
            std::int32_t value = Round(X(MixValue) * X(I.Attenuate));
            // Only the low 16 bits are kept: an attenuator of 3 turns 32766 into 98298, stored as
            // 32762.
            auto sample = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value));
            PhaseCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(PhaseCounter) + 1u);
            std::uint16_t coded = sample;
            if (DeltaCoded) {
                coded = static_cast<std::uint16_t>(sample - previous);
                previous = sample;
            }
            SampleBuffer[BufPos++] = coded;
            if (BufPos == 16384) {
                flush(BufPos);
                BufPos = 0;
            }
            // The next smoothing sees the clamped value before attenuation.
            PrevValue = MixValue;
        }
        if (BufPos != 0)
            flush(BufPos);
    } catch (const RuntimeError& e) {
        out.error = e.what();
    }
    // Undoes the slide's changes to Osc1Freq on the normal path and after an error alike.
    if (copied)
        Instrument = copy;
    return out;
}

} // namespace tph::reference

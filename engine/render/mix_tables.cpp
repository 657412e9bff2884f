#include "render/mix_tables.h"

namespace tph::render {

namespace {

// A period table costs a mix per counter position for every frequency and
// gain it is built for, and pays only when the stretch is longer than
// that; beyond about 1.5 s of period (oscillator 2 below 0.7 Hz) it seldom
// is, and each table would hold over half a megabyte.
constexpr std::int32_t MaxTablePeriod = 1 << 16;

void Scale(const std::int32_t* table, long double ampl, std::vector<long double>& v, std::vector<std::uint8_t>& fault)
{
    v.resize(WaveTableLength);
    fault.resize(WaveTableLength);
    for (int i = 0; i < WaveTableLength; ++i) {
        unsigned f = 0;
        v[i] = Scaled(table[i], ampl, f);
        fault[i] = f != 0;
    }
}

} // namespace

// The kernel's sources from the tables: the scaled entries with their
// fault bits, oscillator 2's index and the ramp by the counter where there
// are tables of them, and the envelopes' gains worked out per sample.
struct MixTables::Lookup {
    const MixTables& t;
    explicit Lookup(const MixTables& tables) : t(tables) {}
    long double Entry1(std::int32_t i, unsigned& f) const
    {
        f |= t.osc1Fault_[i];
        return t.osc1_[i];
    }
    long double Entry2(std::int32_t i, unsigned& f) const
    {
        f |= t.osc2Fault_[i];
        return t.osc2_[i];
    }
    std::int32_t Index2(std::uint32_t pc, long double phase, unsigned& f) const
    {
        return t.perPhase_ ? t.index2_[pc] : Osc2Index(t.p_, phase, f);
    }
    long double Gain1(std::uint32_t index, unsigned& f) const
    {
        return EnvelopeGainAt(static_cast<std::int32_t>(index), t.p_.Env1, f);
    }
    long double Gain2(std::uint32_t index, unsigned& f) const
    {
        return EnvelopeGainAt(static_cast<std::int32_t>(index), t.p_.Env2, f);
    }
    long double SyncGain(std::uint32_t pc, const long double& running) const
    {
        return t.perPhase_ ? t.gain_[pc] : running;
    }
};

// The same once the envelopes have settled: their gains no longer depend
// on the sample.
struct MixTables::SettledLookup : MixTables::Lookup {
    long double g1, g2;
    SettledLookup(const MixTables& t, long double gain1, long double gain2) : Lookup(t), g1(gain1), g2(gain2) {}
    long double Gain1(std::uint32_t, unsigned&) const { return g1; }
    long double Gain2(std::uint32_t, unsigned&) const { return g2; }
};

MixTables::MixTables(const Params& p) : p_(p)
{
    Scale(p.Table1, p.Osc1Ampl, osc1_, osc1Fault_);
    Scale(p.Table2, p.Osc2Ampl, osc2_, osc2Fault_);
    if (p.SyncPeriod < 1 || p.SyncPeriod > MaxTablePeriod)
        return;
    // The synchroniser ramp at the start of a sample is a function of the
    // counter too, since the period check resets both together.
    const auto size = static_cast<std::size_t>(p.SyncPeriod) + 1;
    index2_.resize(size);
    gain_.resize(size);
    unsigned faults = 0;
    long double g = 1.0L;
    for (std::size_t pc = 0; pc < size; ++pc) {
        index2_[pc] = Osc2Index(p, static_cast<long double>(pc), faults);
        gain_[pc] = p.AutoSync ? g : 1.0L;
        g = Ramp(p, g, faults);
    }
    perPhase_ = faults == 0;
}

const MixTable* MixTables::CanRepeat(const State& s)
{
    if (!perPhase_)
        return nullptr;
    if (p_.SlideOn) {
        unsigned f = 0;
        if (Slide(p_, s.Osc1Freq, f) != s.Osc1Freq || f)
            return nullptr;
    }
    const auto index = static_cast<std::int32_t>(s.SampleIndex);
    std::optional<long double> g1 = p_.Osc1EnvOn ? SettledEnvelopeGain(p_.Env1, index) : 1.0L;
    std::optional<long double> g2 = p_.Osc2EnvOn ? SettledEnvelopeGain(p_.Env2, index) : 1.0L;
    if (!g1 || !g2)
        return nullptr;
    for (const auto& t : mixes_)
        if (t->Freq == s.Osc1Freq && t->Gain1 == *g1 && t->Gain2 == *g2)
            return t.get();
    mixes_.push_back(BuildMix(s.Osc1Freq, *g1, *g2));
    return mixes_.back().get();
}

unsigned MixTables::Mixes(State& s, int count, double* mix) const
{
    const Lookup tables(*this);
    const bool ramp = p_.AutoSync && !perPhase_;
    unsigned faults = 0;
    for (int k = 0; k < count; ++k) {
        mix[k] = static_cast<double>(
            MixedValue(p_, tables, s.Osc1Freq, s.PhaseCounter, s.SampleIndex, s.SyncGain, faults, Collect{}));
        Step(p_, s, ramp, faults, Collect{});
    }
    if (perPhase_)
        s.SyncGain = gain_[s.PhaseCounter];
    return faults;
}

unsigned MixTables::Mixes(const MixTable& t, State& s, int count, double* mix) const
{
    const auto period = static_cast<std::uint32_t>(p_.SyncPeriod);
    unsigned faults = 0;
    std::uint32_t pc = s.PhaseCounter;
    for (int k = 0; k < count; ++k) {
        faults |= t.Fault[pc];
        mix[k] = t.Mix[pc];
        if (pc == period)
            pc = 0;
        ++pc;
    }
    s.PhaseCounter = pc;
    s.SampleIndex += static_cast<std::uint32_t>(count);
    s.SyncGain = gain_[pc];
    return faults;
}

std::unique_ptr<MixTable> MixTables::BuildMix(long double freq, long double g1, long double g2) const
{
    auto t = std::make_unique<MixTable>();
    t->Freq = freq;
    t->Gain1 = g1;
    t->Gain2 = g2;
    const SettledLookup tables(*this, g1, g2);
    const auto size = static_cast<std::size_t>(p_.SyncPeriod) + 1;
    t->Mix.resize(size);
    t->Fault.resize(size);
    for (std::size_t pc = 0; pc < size; ++pc) {
        unsigned f = 0;
        const auto counter = static_cast<std::uint32_t>(pc);
        // Neither the sample nor a running ramp matters here: the gains
        // are settled and the ramp is the counter's.
        t->Mix[pc] = static_cast<double>(MixedValue(p_, tables, freq, counter, 0, 1.0L, f, Collect{}));
        t->Fault[pc] = f != 0;
    }
    return t;
}

} // namespace tph::render

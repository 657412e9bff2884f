/*
 * Feeds raw MIDI bytes to ParseMidi and checks the event that comes back, then the helpers that
 * use such events: VelocityGain for loudness and ForChannel for filtering.
 */
#include "preview/midi_message.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tph;
using Kind = MidiEvent::Kind;

namespace {

MidiEvent Parse(std::vector<std::uint8_t> bytes) { return ParseMidi(bytes.data(), bytes.size()); }

} // namespace

TEST(MidiMessage, NotesPedalBendAndTheChannelMessages)
{
    // The low four bits of the status byte give the channel, so 0x9F is a note on for channel 15.
    // In rows of kind Ignored the last three numbers are not compared.
    struct Case {
        std::vector<std::uint8_t> bytes;
        Kind kind;
        int channel, note, velocity;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, Kind::NoteOn, 0, 60, 100},
        {{0x9F, 127, 1}, Kind::NoteOn, 15, 127, 1},
        {{0x93, 64, 0}, Kind::NoteOff, 3, 64, 0}, // velocity 0 is a note off
        {{0x85, 64, 99}, Kind::NoteOff, 5, 64, 0},
        {{0xB0, 64, 127}, Kind::Sustain, 0, 0, 0},
        {{0xB2, 120, 0}, Kind::AllSoundOff, 2, 0, 0},
        {{0xB2, 123, 0}, Kind::AllNotesOff, 2, 0, 0},
        {{0xB0, 7, 100}, Kind::Ignored, 0, 0, 0},      // volume: not the piano's
        {{0xC0, 5}, Kind::Ignored, 0, 0, 0},           // program change
        {{0xF8}, Kind::Ignored, 0, 0, 0},              // clock
        {{0xF0, 0x7E, 0x7F, 0xF7}, Kind::Ignored, 0, 0, 0},
        {{0x90, 60}, Kind::Ignored, 0, 0, 0},          // cut short
        {{0x90, 200, 100}, Kind::Ignored, 0, 0, 0},    // not a data byte
        {{60, 100}, Kind::Ignored, 0, 0, 0},           // no status
        {{}, Kind::Ignored, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MidiEvent e = Parse(c.bytes);
        EXPECT_EQ(e.kind, c.kind) << int(c.bytes.empty() ? 0 : c.bytes[0]);
        // An ignored message promises nothing about its other fields.
        if (e.kind == Kind::Ignored)
            continue;
        EXPECT_EQ(e.channel, c.channel);
        EXPECT_EQ(e.note, c.note);
        EXPECT_EQ(e.velocity, c.velocity);
    }
    // The pedal counts as down from 64 on, so 63 is the highest value that is up.
    EXPECT_TRUE(Parse({0xB0, 64, 64}).down);
    EXPECT_FALSE(Parse({0xB0, 64, 63}).down);
}

TEST(MidiMessage, BendCoversTwoSemitonesEitherWay)
{
    struct Case {
        std::uint8_t lsb, msb;
        double semitones;
    };
    // The bend is lsb + 128 * msb around the centre 8192. For msb 96 that is 12288, and (12288 -
    // 8192) / 8192 * 2 gives 1 semitone. The top value 16383 gives 1.99976, hence the tolerance.
    for (const Case& c : {Case{0, 64, 0}, Case{0x7F, 0x7F, 2}, Case{0, 0, -2}, Case{0, 96, 1}, Case{0, 32, -1}}) {
        const MidiEvent e = Parse({0xE4, c.lsb, c.msb});
        EXPECT_EQ(e.kind, Kind::Bend);
        EXPECT_EQ(e.channel, 4);
        EXPECT_NEAR(e.semitones, c.semitones, 1e-3) << int(c.msb);
    }
}

TEST(MidiMessage, VelocityCurveAndChannels)
{
    EXPECT_EQ(VelocityGain(127), 1.0f);
    EXPECT_EQ(VelocityGain(0), 0.0f);
    // The gain follows the square of velocity / 127, so 64 gives about 0.254 and not a half.
    EXPECT_NEAR(VelocityGain(32) / VelocityGain(127), (32.0 / 127) * (32.0 / 127), 1e-6);
    EXPECT_NEAR(VelocityGain(64), 0.2540, 1e-4);
    const MidiEvent e = Parse({0x92, 60, 100});
    // -1 lets an event through whatever its channel here; another number must equal the event's
    // channel, which is 2.
    EXPECT_TRUE(ForChannel(e, -1));
    EXPECT_TRUE(ForChannel(e, 2));
    EXPECT_FALSE(ForChannel(e, 0));
}

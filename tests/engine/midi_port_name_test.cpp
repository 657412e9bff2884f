/*
 * Checks how a MIDI port is found again by a remembered name although ALSA may have given it new
 * numbers. WithoutPortNumbers strips those numbers, and FindPort falls back on the stripped names
 * when the full name is not there.
 */
#include "preview/midi_port_name.h"

#include <gtest/gtest.h>

using namespace tph;

TEST(MidiPortName, OnlyTheTrailingAlsaNumbersAreCut)
{
    struct Case {
        const char* name;
        const char* without;
    };
    // The part cut is a space, digits, a colon and digits at the very end. If one of these is
    // missing, the name must come back unchanged.
    const Case cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"VMPK Output:out 128:0", "VMPK Output:out"},
        {"USB Keys:USB Keys MIDI 1 24:1", "USB Keys:USB Keys MIDI 1"},
        {"Synth 20:0 24:0", "Synth 20:0"}, // only the last pair
        {"tph-test-keys:keys", "tph-test-keys:keys"}, // JACK: no numbers
        {"a2jmidid:Port 3", "a2jmidid:Port 3"},
        {"Keys:out:0", "Keys:out:0"},  // no space before the client number
        {"Keys 24:", "Keys 24:"},      // no port number
        {"Keys :0", "Keys :0"},        // no client number
        {"Keys 24-0", "Keys 24-0"},
        {"24:0", "24:0"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithoutPortNumbers(c.name), c.without) << c.name;
}

TEST(MidiPortName, APortIsFoundByItsNameThenWithNewNumbers)
{
    // Two ports differ in their numbers only, and 28:0 stands first on purpose: a search for 24:0
    // that took the first loose match would give 1 instead of 2.
    const std::vector<std::string> names = {"Midi Through:Midi Through Port-0 14:0", "USB Keys:USB Keys MIDI 1 28:0",
                                            "USB Keys:USB Keys MIDI 1 24:0", "tph-test-keys:keys"};
    struct Case {
        const char* wanted;
        int index;
    };
    // For 32:0 no full name fits; stripped, it equals both USB ports, and the first one, index 1,
    // is taken.
    const Case cases[] = {
        {"USB Keys:USB Keys MIDI 1 24:0", 2}, // the very name wins over an earlier loose match
        {"USB Keys:USB Keys MIDI 1 32:0", 1}, // plugged in again under new numbers
        {"USB Keys:USB Keys MIDI 1", 1},
        {"tph-test-keys:keys", 3},
        {"tph-test-keys:keys 1:0", 3},
        {"USB Keys:USB Keys MIDI 2 24:0", -1},
        {"Midi Through:Midi Through Port-1 14:1", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPort(names, c.wanted), c.index) << c.wanted;
    EXPECT_EQ(FindPort({}, "tph-test-keys:keys"), -1);
}

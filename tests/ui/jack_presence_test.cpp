// Whether a JACK server may run is told from its socket, never by opening a
// JACK client: the MIDI input stays out of libjack where no server runs.
#include "midi/jack_presence.h"
#include "sound_test_util.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace soundtest;

namespace {

int Server(const char* command, const ScratchDir& dir, QString* name = nullptr)
{
    return RunTool(TPH_SOURCE_DIR "/scripts/jack-test-server", {command, QString::fromStdString(dir.path())}, name);
}

TEST(JackPresence, AServerIsSeenByItsNameAndNoneWithoutOne)
{
    if (RunTool("sh", {"-c", "command -v jackd"}) != 0)
        GTEST_SKIP() << "jackd is not installed (Debian: jackd2; scripts/test installs it)";
    if (std::strncmp(jack_get_version_string(), "1.9.", 4) != 0)
        GTEST_SKIP() << "not JACK 2's libjack: every server is asked for";
    ScratchDir dir;
    const std::string none = "tph-no-such-server-" + std::to_string(::getpid());
    {
        ScopedEnv server("JACK_DEFAULT_SERVER", none);
        EXPECT_FALSE(JackServerMayRun());
    }
    QString name;
    ASSERT_EQ(Server("start", dir, &name), 0);
    {
        ScopedEnv server("JACK_DEFAULT_SERVER", name.toStdString());
        EXPECT_TRUE(JackServerMayRun());
    }
    {
        ScopedEnv server("JACK_DEFAULT_SERVER", none);
        EXPECT_FALSE(JackServerMayRun()) << "another server's name";
    }
    ASSERT_EQ(Server("stop", dir), 0);
    ScopedEnv server("JACK_DEFAULT_SERVER", name.toStdString());
    EXPECT_FALSE(JackServerMayRun()) << "stopped";
}

} // namespace

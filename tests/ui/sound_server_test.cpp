// Asking the sound server before SDL connects: which driver settings lead to
// PulseAudio, what a running, stopped or missing server answers, and that an
// output never hands a silent server to SDL.
#include "audio/audio_output.h"
#include "audio/sound_server.h"

#include "sound_test_util.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace soundtest;
using namespace std::chrono_literals;

namespace {

// A PulseAudio server of the test's own; it runs again and goes at the end.
class OwnServer {
public:
    explicit OwnServer(const ScratchDir& dir) : dir_(dir / "server")
    {
        QString address;
        if (RunTool(kScript, {"start", QString::fromStdString(dir_)}, &address) != 0)
            return;
        address_ = address.toStdString();
        const std::vector<char> pid = ReadAll(dir_ + "/run/pid");
        pid_ = std::atoi(std::string(pid.begin(), pid.end()).c_str());
    }
    ~OwnServer()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        RunTool(kScript, {"stop", QString::fromStdString(dir_)});
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& address() const { return address_; }
    void Signal(int sig) const { ::kill(pid_, sig); }

private:
    static constexpr const char* kScript = TPH_SOURCE_DIR "/scripts/pulse-test-server";
    std::string dir_, address_;
    pid_t pid_ = 0;
};

class Nothing final : public AudioOutput::Source {
public:
    void Fill(std::uint8_t* out, int bytes) override { std::fill_n(out, bytes, std::uint8_t(0)); }
};

} // namespace

TEST(SoundServer, TheDriverHintDecidesWhetherPulseAudioIsAsked)
{
    const struct {
        std::optional<std::string> hint;
        bool asked;
    } cases[] = {
        {std::nullopt, true},
        {std::string(), true},
        {std::string("pulseaudio"), true},
        {std::string("PulseAudio"), true},
        {std::string("alsa,pulse"), true}, // SDL tries them in turn
        {std::string("disk"), false},
        {std::string("alsa"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.value_or("(unset)"));
        ScopedEnv driver("SDL_AUDIODRIVER", c.hint);
        EXPECT_EQ(SdlMayUsePulse(), c.asked);
    }
}

TEST(SoundServer, ARunningServerAnswersAStoppedOneIsSilentAMissingOneAbsent)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound servers here (scripts/test starts one)";
    ScratchDir scratch;
    OwnServer own(scratch);
    ASSERT_TRUE(own.ok());
    const std::string missing = "unix:" + (scratch / "no-such-server");
    const struct {
        const char* what;
        const std::string& server;
        int signal; // sent to the server first, 0 for none
        bool giveUp;
        ServerAnswer answer;
    } cases[] = {
        {"running", own.address(), 0, false, ServerAnswer::Answers},
        {"missing", missing, 0, false, ServerAnswer::Absent},
        {"stopped", own.address(), SIGSTOP, false, ServerAnswer::Silent},
        {"stopped, given up on", own.address(), SIGSTOP, true, ServerAnswer::Cancelled},
        {"running again", own.address(), SIGCONT, false, ServerAnswer::Answers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv server("PULSE_SERVER", c.server);
        if (c.signal)
            own.Signal(c.signal);
        const std::atomic<bool> giveUp{c.giveUp};
        EXPECT_EQ(AskPulseServer(300ms, &giveUp), c.answer);
    }
}

// SDL would sit on this server for half a minute, and abort the program should
// it come back and go again meanwhile: the output never lets SDL near it.
TEST(SoundServer, AnOutputOnAStoppedServerIsAMessageAndSdlNeverConnects)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound servers here (scripts/test starts one)";
    ScratchDir scratch;
    OwnServer own(scratch);
    ASSERT_TRUE(own.ok());
    ScopedEnv server("PULSE_SERVER", own.address());
    ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
    own.Signal(SIGSTOP);
    for (const bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "given up on" : "waited for");
        Nothing source;
        AudioOutput out;
        std::atomic<bool> stop{giveUp};
        std::string error = "(still opening)";
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread opener([&] {
            std::string e = out.Open(AudioOutput::Format{}, &source, &stop);
            std::lock_guard lock(m);
            error = std::move(e);
            done = true;
            cv.notify_all();
        });
        // Should the output wait for the server after all, the server goes
        // on after a while and the test fails instead of hanging.
        bool rescued = false;
        {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, 60s, [&] { return done; })) {
                rescued = true;
                own.Signal(SIGCONT);
            }
        }
        opener.join();
        EXPECT_FALSE(rescued) << "the output waited for the stopped server";
        EXPECT_EQ(error, AudioOutput::kNoAnswer);
        EXPECT_FALSE(out.IsOpen());
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    }
}

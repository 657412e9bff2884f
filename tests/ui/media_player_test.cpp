// The preview player on its own: opening files, playing them through SDL's
// disk output byte for byte, the mode, stopping, the buttons, and failures.
#include "audio/media_player.h"

#include "dialogs/error_box.h"
#include "sound_test_util.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace soundtest;
using namespace std::chrono_literals;

namespace {

// Polls like the preview does; a sound that never ends fails the test
// instead of hanging it.
bool PlaysToTheEnd(MediaPlayer& player, std::chrono::seconds limit = 60s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (player.Mode() == mpPlaying) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The stalled output is closed on a thread of its own, once it lets go; SDL's
// audio is then released on this one, from the event loop.
bool AudioReleasedOnceTheOutputReturns()
{
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (SDL_WasInit(SDL_INIT_AUDIO)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct ErrorBoxes {
    std::vector<std::string> texts;
    ErrorBoxHook old;
    ErrorBoxes() { old = SetErrorBoxHook([this](const std::string& t) { texts.push_back(t); }); }
    ~ErrorBoxes() { SetErrorBoxHook(old); }
};

std::string WriteTone(const ScratchDir& dir, const std::string& name, std::size_t n)
{
    const std::string path = dir / name;
    WriteAll(path, WaveFile(Bytes16(Tone(n)), 44100, 1, 16));
    return path;
}

} // namespace

TEST(MediaPlayer, StartsWithNoDeviceOpenAndRefusesCommands)
{
    MediaPlayer player;
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.Mode(), mpNotReady);
    EXPECT_THROW(player.Play(), EMCIDeviceError);
    EXPECT_THROW(player.Stop(), EMCIDeviceError);
    try {
        player.Stop();
    } catch (const EMCIDeviceError& e) {
        EXPECT_STREQ(e.what(), "The wave-audio device is not open");
    }
}

TEST(MediaPlayer, BadFilesRaiseTheDeviceErrorAndLeaveNothingOpen)
{
    ScratchDir dir;
    DiskOutput out(dir);
    const std::string good = WriteTone(dir, "good.wav", 4410);
    std::vector<char> riff = WaveFile(Bytes16(Tone(100)), 44100, 1, 16);
    std::vector<char> truncated(riff.begin(), riff.begin() + 30);
    std::vector<char> mp3 = riff;
    mp3[20] = 0x55; // format tag of MPEG layer 3
    std::vector<char> noData(riff.begin(), riff.begin() + 36);
    const std::string text = "this is not a sound\n";

    struct Case {
        const char* name;
        std::vector<char> content;
        enum { File, Missing, Folder, Pipe } kind = File;
    };
    const Case cases[] = {
        {"missing.wav", {}, Case::Missing},
        {"folder.wav", {}, Case::Folder},
        {"pipe.wav", {}, Case::Pipe}, // must not wait for a writer
        {"empty.wav", {}},
        {"text.wav", std::vector<char>(text.begin(), text.end())},
        {"truncated.wav", truncated},
        {"mp3.wav", mp3},
        {"nodata.wav", noData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (c.kind == Case::File)
            WriteAll(path, c.content);
        else if (c.kind == Case::Folder)
            fs::create_directory(path);
        else if (c.kind == Case::Pipe) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }

        MediaPlayer player;
        player.SetFileName(good);
        ASSERT_NO_THROW(player.Open());
        player.SetFileName(path);
        try {
            player.Open();
            ADD_FAILURE() << "opened";
        } catch (const EMCIDeviceError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // The device on the good file was closed first, and SDL's audio let go.
        EXPECT_FALSE(player.IsOpen());
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
        EXPECT_EQ(player.OpenFileName(), "");
        EXPECT_EQ(player.Mode(), mpNotReady);
        EXPECT_THROW(player.Play(), EMCIDeviceError);
    }
}

// What the disk output received, read when Mode first reports the end: the
// whole sound must be there by then, exactly, with silence around it.
TEST(MediaPlayer, PlaysEveryPcmLayoutExactlyAndIsPlayingUntilTheOutputHasItAll)
{
    struct Case {
        int rate, channels, bits;
        std::size_t frames;
    };
    const Case cases[] = {
        {44100, 1, 16, 22051}, // the layout of the program's own files
        {44100, 1, 16, 1},
        {22050, 2, 8, 5000},
        {48000, 2, 16, 9600},
        {8000, 1, 16, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " +
                     std::to_string(c.bits) + " bit, " + std::to_string(c.frames) + " frames");
        ScratchDir dir;
        DiskOutput out(dir);
        std::vector<char> data;
        if (c.bits == 16) {
            data = Bytes16(Tone(c.frames * c.channels, 440.0, c.rate));
        } else {
            for (std::size_t i = 0; i < c.frames * c.channels; ++i)
                data.push_back(static_cast<char>(0x80 + 100 * ((i / 7) % 2 ? 1 : -1)));
        }
        const std::string path = dir / "sound.wav";
        WriteAll(path, WaveFile(data, c.rate, c.channels, c.bits));

        MediaPlayer player;
        player.SetFileName(path);
        player.Open();
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(player.OpenFileName(), path);
        EXPECT_EQ(player.Mode(), mpStopped);
        player.Play();
        EXPECT_EQ(player.Mode(), mpPlaying);
        ASSERT_TRUE(PlaysToTheEnd(player));
        const std::vector<char> played = ReadAll(out.file());

        const std::size_t frame = static_cast<std::size_t>(c.channels * c.bits / 8);
        const auto at = FindExact(played, data, frame);
        ASSERT_TRUE(at.has_value()) << played.size() << " bytes played";
        const char silence = c.bits == 8 ? char(0x80) : char(0);
        EXPECT_TRUE(AllBytes(played, 0, *at, silence));
        EXPECT_TRUE(AllBytes(played, *at + data.size(), played.size(), silence));
        EXPECT_EQ(player.Mode(), mpStopped);
    }
}

TEST(MediaPlayer, EveryPlayStartsFromTheBeginning)
{
    ScratchDir dir;
    DiskOutput out(dir);
    const std::vector<char> data = Bytes16(Tone(3000));
    const std::string path = dir / "tone.wav";
    WriteAll(path, WaveFile(data, 44100, 1, 16));
    MediaPlayer player;
    player.SetFileName(path);
    player.Open();
    for (int i = 0; i < 2; ++i) {
        player.Play();
        ASSERT_TRUE(PlaysToTheEnd(player));
    }
    const std::vector<char> played = ReadAll(out.file());
    const auto first = FindExact(played, data, 2);
    ASSERT_TRUE(first.has_value());
    const std::vector<char> rest(played.begin() + static_cast<std::ptrdiff_t>(*first + data.size()),
                                 played.end());
    EXPECT_TRUE(FindExact(rest, data, 2).has_value());
}

// A long sound cut short by Stop, and one cut short by opening another file:
// the output goes silent at once.
TEST(MediaPlayer, StopAndReopeningEndTheSound)
{
    for (bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "Stop" : "Open");
        ScratchDir dir;
        DiskOutput out(dir);
        const std::string path = WriteTone(dir, "long.wav", 44100 * 20);
        const std::string other = WriteTone(dir, "other.wav", 100);

        MediaPlayer player;
        player.SetFileName(path);
        player.Open();
        player.Play();
        while (ReadAll(out.file()).size() < 8192)
            std::this_thread::sleep_for(1ms);
        if (byStop) {
            player.Stop();
        } else {
            player.SetFileName(other);
            player.Open();
            EXPECT_EQ(player.OpenFileName(), other);
        }
        EXPECT_EQ(player.Mode(), mpStopped);
        const std::size_t cut = ReadAll(out.file()).size();
        while (ReadAll(out.file()).size() < cut + 44100) // half a second more of output
            std::this_thread::sleep_for(10ms);
        const std::vector<char> played = ReadAll(out.file());
        // Only the buffer being filled at the cut may still hold the tone.
        EXPECT_FALSE(AllBytes(played, 0, cut, 0));
        EXPECT_TRUE(AllBytes(played, cut + 4096, played.size(), 0));
        EXPECT_EQ(player.Mode(), mpStopped);
    }
}

TEST(MediaPlayer, NoSoundServerIsADeviceErrorAtOpen)
{
    ScratchDir dir;
    const std::string sound = WriteTone(dir, "tone.wav", 4410);
    ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "no-server-here"));
    MediaPlayer player; // no sound output is needed to exist
    player.SetFileName(sound);
    try {
        player.Open();
        ADD_FAILURE() << "opened without a sound server";
    } catch (const EMCIDeviceError& e) {
        EXPECT_NE(std::string(e.what()).find("PulseAudio"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_THROW(player.Play(), EMCIDeviceError);
}

// An output that stops taking data (a sound server that hangs) ends the
// wait with the device error instead of freezing the program.
TEST(MediaPlayer, AnOutputThatStallsIsADeviceErrorNotAHang)
{
    ScratchDir dir;
    DiskOutput out(dir);
    ScopedEnv slow("SDL_DISKAUDIODELAY", std::string("6500"));
    const std::string sound = WriteTone(dir, "tone.wav", 44100);
    MediaPlayer player;
    player.SetFileName(sound);
    player.Open();
    player.Play();
    try {
        PlaysToTheEnd(player);
        ADD_FAILURE() << "the sound ended on a stalled output";
    } catch (const EMCIDeviceError& e) {
        EXPECT_STREQ(e.what(), "The sound output stopped taking data during playback");
    }
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(AudioReleasedOnceTheOutputReturns());
}

// The thread closing a stalled output is the player's to wait for, but only
// briefly: a player's end (the program's) comes within 2 s however long the
// output stays stuck, SDL's audio is kept meanwhile for the close still
// under way, and is let go once that close has returned.
TEST(MediaPlayer, AnOutputStuckWhileClosingHoldsUpThePlayersEndOnlyBriefly)
{
    ScratchDir dir;
    DiskOutput out(dir);
    // Each buffer takes 12 s: the close waits up to 7 s after the stall.
    ScopedEnv slow("SDL_DISKAUDIODELAY", std::string("12000"));
    const std::string sound = WriteTone(dir, "tone.wav", 44100);
    auto player = std::make_unique<MediaPlayer>();
    player->SetFileName(sound);
    player->Open();
    player->Play();
    try {
        PlaysToTheEnd(*player);
        ADD_FAILURE() << "the sound ended on a stalled output";
    } catch (const EMCIDeviceError& e) {
        EXPECT_STREQ(e.what(), "The sound output stopped taking data during playback");
    }
    const auto start = std::chrono::steady_clock::now();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO)) << "SDL's audio went while a device was still closing";
    EXPECT_FALSE(MediaPlayer::ReleaseStalledOutputs(0ms));
    EXPECT_TRUE(MediaPlayer::ReleaseStalledOutputs(30s));
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_TRUE(MediaPlayer::ReleaseStalledOutputs(0ms)); // nothing left
}

// A sound server that hangs in the middle of a sound (stopped, not gone) or
// dies there: the wait ends with the device error and the program goes on.
// After a hang SDL's audio thread stays stuck until the server runs again.
TEST(MediaPlayer, ASoundServerThatHangsOrDiesIsADeviceErrorNotAHang)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound server here (scripts/test starts one)";
    struct Case {
        int signal;
        const char* text;
    };
    const Case cases[] = {
        {SIGSTOP, "The sound output stopped taking data during playback"},
        {SIGKILL, "The sound output was lost during playback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDir dir;
        const std::string script = TPH_SOURCE_DIR "/scripts/pulse-test-server";
        const std::string serverDir = dir / "server";
        QString address;
        ASSERT_EQ(RunTool(QString::fromStdString(script), {"start", QString::fromStdString(serverDir)}, &address),
                  0);
        const std::vector<char> pidText = ReadAll(serverDir + "/run/pid");
        const pid_t pid = std::atoi(std::string(pidText.begin(), pidText.end()).c_str());
        ASSERT_GT(pid, 0);
        ScopedEnv server("PULSE_SERVER", address.toStdString());
        ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
        ScopedEnv sink("PULSE_SINK", std::nullopt);

        // Whatever happens below, the server runs again and goes away at the end.
        struct Server {
            std::string script, dir;
            pid_t pid;
            ~Server()
            {
                ::kill(pid, SIGCONT);
                RunTool(QString::fromStdString(script), {"stop", QString::fromStdString(dir)});
            }
        } cleanup{script, serverDir, pid};

        const std::string sound = WriteTone(dir, "tone.wav", 44100 * 10);
        MediaPlayer player;
        player.SetFileName(sound);
        player.Open();
        player.Play();
        std::this_thread::sleep_for(200ms);
        ASSERT_EQ(::kill(pid, c.signal), 0);
        // Should the player wait for the server after all, this lets the
        // server go on after a while and the test fails instead of hanging.
        std::mutex m;
        std::condition_variable cv;
        bool done = false, rescued = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, 60s, [&] { return done; })) {
                rescued = true;
                ::kill(pid, SIGCONT);
            }
        });
        try {
            PlaysToTheEnd(player, 30s);
            ADD_FAILURE() << "the sound ended without its server";
        } catch (const EMCIDeviceError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
        EXPECT_FALSE(rescued) << "the player waited for the stopped server";
        EXPECT_FALSE(player.IsOpen());
        EXPECT_THROW(player.Stop(), EMCIDeviceError);
        ::kill(pid, SIGCONT);
        EXPECT_TRUE(AudioReleasedOnceTheOutputReturns());
    }
}

TEST(MediaPlayer, OffersPlayAndStopOnly)
{
    MediaPlayer player;
    ASSERT_NE(player.Button(btPlay), nullptr);
    ASSERT_NE(player.Button(btStop), nullptr);
    EXPECT_TRUE(player.Button(btPlay)->isEnabled());
    EXPECT_TRUE(player.Button(btStop)->isEnabled());
    for (TMPBtnType b : {btPause, btNext, btPrev, btStep, btBack, btRecord, btEject})
        EXPECT_EQ(player.Button(b), nullptr);
    EXPECT_EQ(player.findChildren<QPushButton*>().size(), 2);
}

// The click event comes first with DoDefault true; the button's own action
// follows unless the handler cleared it or failed. Every error is shown once.
TEST(MediaPlayer, ButtonsRaiseClickThenTheirOwnAction)
{
    ScratchDir dir;
    DiskOutput out(dir);
    const std::vector<char> data = Bytes16(Tone(2000));
    const std::string sound = dir / "tone.wav";
    WriteAll(sound, WaveFile(data, 44100, 1, 16));

    enum class Handler { None, Observe, ClearDefault, Fail };
    struct Case {
        const char* name;
        Handler handler;
        TMPBtnType button;
        bool openFirst;
        std::vector<std::string> boxes;
        bool plays;
    };
    const Case cases[] = {
        {"play, no handler", Handler::None, btPlay, true, {}, true},
        {"play, observed", Handler::Observe, btPlay, true, {}, true},
        {"play, default cleared", Handler::ClearDefault, btPlay, true, {}, false},
        {"play, handler fails", Handler::Fail, btPlay, true, {"handler failed"}, false},
        {"stop before open", Handler::None, btStop, false, {"The wave-audio device is not open"}, false},
        {"stop before open, handler fails", Handler::Fail, btStop, false, {"handler failed"}, false},
        {"play before open", Handler::Observe, btPlay, false, {"The wave-audio device is not open"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxes boxes;
        MediaPlayer player;
        std::vector<std::pair<TMPBtnType, bool>> seen;
        if (c.handler != Handler::None) {
            QObject::connect(&player, &MediaPlayer::Click, &player,
                             [&](TMPBtnType b, bool& DoDefault) {
                                 Guarded([&] {
                                     seen.emplace_back(b, DoDefault);
                                     if (c.handler == Handler::ClearDefault)
                                         DoDefault = false;
                                     if (c.handler == Handler::Fail)
                                         throw tph::RuntimeError("handler failed");
                                 });
                             });
        }
        if (c.openFirst) {
            player.SetFileName(sound);
            player.Open();
        }
        const std::size_t before = ReadAll(out.file()).size();
        QTest::mouseClick(player.Button(c.button), Qt::LeftButton);

        if (c.handler != Handler::None) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].first, c.button);
            EXPECT_TRUE(seen[0].second);
        }
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(player.Mode() == mpPlaying, c.plays);
        if (c.plays) {
            ASSERT_TRUE(PlaysToTheEnd(player));
            const std::vector<char> played = ReadAll(out.file());
            EXPECT_TRUE(FindExact(std::vector<char>(played.begin() + static_cast<std::ptrdiff_t>(before),
                                                    played.end()),
                                  data, 2)
                            .has_value());
        }
    }
}

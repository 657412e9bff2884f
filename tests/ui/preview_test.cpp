// The "Sample Preview" player of the main window: Play and Stop pressed in the
// real window, the sound checked where it comes out.
#include "dsp/wave_kind.h"
#include "windows/main_window.h"
#include "windows/sample_preview.h"

#include "dialogs/error_box.h"
#include "audio/media_player.h"
#include "formats/sample_writers.h"
#include "sound_test_util.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace soundtest;

namespace {

const std::string kBuiltEmptyWav = TPH_EMPTY_WAV;

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        // The window reads (and may create) its configuration file here.
        oldCwd = fs::current_path();
        fs::current_path(dir.path());
        oldHook = SetErrorBoxHook([this](const std::string& t) { boxes.push_back(t); });
        form = std::make_unique<MainWindow>(prog);
        prog.Main = form.get();
        player = form->MediaPlayer1();
        prog.WorkDir = dir.path() + "/";
        fs::copy_file(kBuiltEmptyWav, dir / "EMPTY.WAV");
        // Both oscillators sound: a freshly started program renders silence.
        form->ChooseWave(1, tph::wkSine);
        form->ChooseWave(2, tph::wkTriangular);
        boxes.clear();
    }

    void TearDown() override
    {
        form.reset();
        SetErrorBoxHook(oldHook);
        fs::current_path(oldCwd);
    }

    // What the preview must play: the current settings rendered as the
    // program's WAVE file, without its header.
    std::vector<char> Rendered()
    {
        const std::string ref = dir / "reference.wav";
        tph::WriteWaveFile(ref, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
        std::vector<char> wav = ReadAll(ref);
        fs::remove(ref);
        return std::vector<char>(wav.begin() + 44, wav.end());
    }

    void Press(TMPBtnType button) { QTest::mouseClick(player->Button(button), Qt::LeftButton); }

    // The sound came out exactly once, with silence on either side.
    void ExpectPlayedExactly(const std::vector<char>& played, const std::vector<char>& sound)
    {
        const auto at = FindExact(played, sound, 2);
        ASSERT_TRUE(at.has_value()) << played.size() << " bytes played";
        EXPECT_TRUE(AllBytes(played, 0, *at, 0));
        EXPECT_TRUE(AllBytes(played, *at + sound.size(), played.size(), 0));
    }

    void ExpectParkedOnEmptyWav(const std::string& workDir)
    {
        EXPECT_TRUE(player->IsOpen());
        EXPECT_EQ(player->OpenFileName(), workDir + "EMPTY.WAV");
        EXPECT_FALSE(fs::exists(workDir + "~~TEMP.WAV"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    ScratchDir dir;
    fs::path oldCwd;
    ErrorBoxHook oldHook;
    std::vector<std::string> boxes;
    Program prog;
    std::unique_ptr<MainWindow> form;
    MediaPlayer* player = nullptr;
};

} // namespace

TEST(PreviewBuild, EmptyWavBesideTheProgramIsASilentWaveFile)
{
    const std::vector<char> wav = ReadAll(kBuiltEmptyWav);
    ASSERT_GT(wav.size(), 44u);
    const std::vector<char> silence(wav.size() - 44, 0);
    EXPECT_EQ(wav, WaveFile(silence, 44100, 1, 16));
}

TEST_F(PreviewTest, PlayIsHeardOnTheSoundServer)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to play to (scripts/test starts one)";
    NullSinkRecorder recorder(dir);
    ASSERT_TRUE(recorder.ok()) << "could not make a null sink on " << std::getenv("PULSE_SERVER");
    const std::vector<std::int16_t> sound = Samples16(Rendered());
    ASSERT_TRUE(recorder.StartRecording());

    Press(btPlay);
    // A quarter of a second more of the monitor: the recorder's own latency.
    ASSERT_TRUE(recorder.WaitForMore(44100 / 2));
    const std::vector<std::int16_t> rec = recorder.StopRecording();

    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    ASSERT_GT(PeakAbs(sound, 0, sound.size()), 1000.0);
    const Match m = BestAlignment(rec, sound);
    EXPECT_GE(m.correlation, 0.99);
    // The right duration: nothing of it before or after that window.
    EXPECT_LE(PeakAbs(rec, 0, m.offset), 64.0);
    EXPECT_LE(PeakAbs(rec, m.offset + sound.size(), rec.size()), 64.0);
    RecordProperty("correlation", std::to_string(m.correlation));
}

TEST_F(PreviewTest, PlayGivesTheRenderedSamplesExactly)
{
    DiskOutput out(dir);
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    ExpectPlayedExactly(ReadAll(out.file()), sound);

    // A second preview plays the settings as they are now.
    form->ChooseWave(1, tph::wkSquare);
    const std::vector<char> second = Rendered();
    ASSERT_NE(second, sound);
    const std::size_t before = ReadAll(out.file()).size();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    const std::vector<char> played = ReadAll(out.file());
    ExpectPlayedExactly(std::vector<char>(played.begin() + static_cast<std::ptrdiff_t>(before), played.end()),
                        second);
}

TEST_F(PreviewTest, StopAfterAFinishedPreviewReportsTheMissingTemporaryFile)
{
    DiskOutput out(dir);
    Press(btPlay);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    Press(btStop);
    EXPECT_EQ(boxes, std::vector<std::string>{"File not found"});
    ExpectParkedOnEmptyWav(prog.WorkDir);
}

TEST_F(PreviewTest, StopBeforeAnyPreviewIsTheDeviceErrorShownOnce)
{
    DiskOutput out(dir);
    Press(btStop);
    EXPECT_EQ(boxes, std::vector<std::string>{"The wave-audio device is not open"});
    EXPECT_FALSE(player->IsOpen());
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV"));
}

// A preview that fails after the sound was written still removes its file.
TEST_F(PreviewTest, WithoutEmptyWavTheSoundPlaysThenTheDeviceErrorAndNothingIsLeft)
{
    DiskOutput out(dir);
    fs::remove(dir / "EMPTY.WAV");
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    ExpectPlayedExactly(ReadAll(out.file()), sound);
    ASSERT_EQ(boxes.size(), 1u); // the player's own Play does not follow
    EXPECT_NE(boxes[0].find(dir / "EMPTY.WAV"), std::string::npos) << boxes[0];
    EXPECT_FALSE(player->IsOpen());
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    boxes.clear();
    fs::copy_file(kBuiltEmptyWav, dir / "EMPTY.WAV");
    Press(btStop); // nothing is open to stop
    EXPECT_EQ(boxes, std::vector<std::string>{"The wave-audio device is not open"});
}

// What a preview killed midway left is removed when the program ends; a
// folder of that name is no preview's and stays.
TEST_F(PreviewTest, ALeftoverTemporaryFileGoesWhenTheWindowDoes)
{
    WriteAll(dir / "~~TEMP.WAV", {'x'});
    form.reset();
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV"));

    form = std::make_unique<MainWindow>(prog);
    prog.Main = form.get();
    prog.WorkDir = dir.path() + "/";
    fs::create_directory(dir / "~~TEMP.WAV");
    form.reset();
    EXPECT_TRUE(fs::is_directory(dir / "~~TEMP.WAV"));
}

TEST_F(PreviewTest, AWorkingDirectoryWithoutSeparatorGluesTheNames)
{
    DiskOutput out(dir);
    prog.WorkDir = dir / "take";
    fs::copy_file(kBuiltEmptyWav, dir / "takeEMPTY.WAV");
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    EXPECT_EQ(player->OpenFileName(), dir / "takeEMPTY.WAV");
    ExpectPlayedExactly(ReadAll(out.file()), sound);
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV"));
    EXPECT_FALSE(fs::exists(dir / "take"));
}

TEST_F(PreviewTest, NoSoundServerIsADeviceErrorNotAHang)
{
    ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "no-server-here"));
    Press(btPlay);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("PulseAudio"), std::string::npos) << boxes[0];
    EXPECT_FALSE(player->IsOpen());
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV")); // rendered, then removed when the device failed
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The handler leaves DoDefault as the player set it and acts on Play and Stop
// only; the player's own action comes after it.
TEST_F(PreviewTest, TheHandlerNeverChangesDoDefaultAndIgnoresOtherButtons)
{
    DiskOutput out(dir);
    for (TMPBtnType button : {btPlay, btStop, btPause, btNext, btPrev, btStep, btBack, btRecord, btEject}) {
        for (bool initial : {true, false}) {
            SCOPED_TRACE(std::to_string(int(button)) + (initial ? " true" : " false"));
            if (button == btStop)
                WriteAll(dir / "~~TEMP.WAV", {}); // left by a failed preview
            bool DoDefault = initial;
            ASSERT_NO_THROW(form->Preview().Click(button, DoDefault));
            EXPECT_EQ(DoDefault, initial);
            ExpectParkedOnEmptyWav(prog.WorkDir);
            EXPECT_EQ(player->Mode(), mpStopped);
        }
    }
}

// The preview occupies the thread: an event already waiting (here a timer
// that is due) runs only after the whole preview, never during the wait.
TEST_F(PreviewTest, NoEventIsHandledWhileThePreviewPlays)
{
    DiskOutput out(dir);
    int fired = 0;
    bool tempThere = false;
    QTimer::singleShot(0, form.get(), [&] {
        ++fired;
        tempThere = fs::exists(dir / "~~TEMP.WAV");
    });
    player->Press(btPlay);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(tempThere);
}

// With a sounding "EMPTY.WAV" the player's own Play is heard: once, after
// the preview's sound.
TEST_F(PreviewTest, ThePlayersOwnPlayOfEmptyWavFollowsThePreview)
{
    DiskOutput out(dir);
    const std::vector<char> parked = Bytes16(Tone(4410, 1000.0));
    WriteAll(dir / "EMPTY.WAV", WaveFile(parked, 44100, 1, 16));
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player->Mode() == mpPlaying && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(player->Mode(), mpStopped);

    const std::vector<char> played = ReadAll(out.file());
    const auto at = FindExact(played, sound, 2);
    ASSERT_TRUE(at.has_value()) << played.size() << " bytes played";
    EXPECT_FALSE(FindExact(std::vector<char>(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(*at)),
                           parked, 2)
                     .has_value());
    const std::vector<char> after(played.begin() + static_cast<std::ptrdiff_t>(*at + sound.size()), played.end());
    const auto own = FindExact(after, parked, 2);
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(AllBytes(after, 0, *own, 0));
    EXPECT_TRUE(AllBytes(after, *own + parked.size(), after.size(), 0));
}

// An empty working directory (a configuration that could not be read): both
// files are taken from the current directory.
TEST_F(PreviewTest, AnEmptyWorkingDirectoryUsesTheCurrentDirectory)
{
    DiskOutput out(dir);
    prog.WorkDir.clear();
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav("");
    EXPECT_EQ(player->OpenFileName(), "EMPTY.WAV");
    EXPECT_FALSE(fs::exists(dir / "~~TEMP.WAV"));
    ExpectPlayedExactly(ReadAll(out.file()), sound);
}

TEST_F(PreviewTest, ATemporaryFileThatCannotBeWrittenPlaysNothing)
{
    DiskOutput out(dir);
    prog.WorkDir = dir / "no-such-folder/";
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{"File not found"});
    EXPECT_FALSE(player->IsOpen());
    EXPECT_FALSE(fs::exists(out.file()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A freshly made configuration names the program's folder, where the build
// put EMPTY.WAV: the preview works out of the box.
TEST_F(PreviewTest, WorksWithTheConfigurationTheProgramCreates)
{
    form.reset();
    fs::remove(dir / "TPHINIT.CFG");
    prog.WorkDir.clear();
    prog.Editor.Replace({}, "");
    form = std::make_unique<MainWindow>(prog);
    player = form->MediaPlayer1();
    ASSERT_EQ(boxes, std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(prog.WorkDir + "EMPTY.WAV")) << prog.WorkDir;
    form->ChooseWave(1, tph::wkSine);
    DiskOutput out(dir);
    const std::vector<char> sound = Rendered();
    Press(btPlay);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ExpectParkedOnEmptyWav(prog.WorkDir);
    ExpectPlayedExactly(ReadAll(out.file()), sound);
}

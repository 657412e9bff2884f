// The main window's file commands as a user meets them: the question before
// replacing a file, the error box for a custom wave that cannot be read, and
// error boxes that name the file and the reason.

#include "core/instrument.h"
#include "files/instrument_file.h"
#include "dsp/wave_kind.h"
#include "window_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

// Runs the file commands through their menu actions and checks both what the user is told and what
// ends up on disk. The helpers queue the file dialog's answer and then trigger the action, so a
// command has finished when its helper returns. Questions, errors and informative texts pile up in
// the base fixture across commands, which is why tests clear them before counting. Replace
// questions take their replies from replaceAnswers.
class FileCommands : public test::MainWindowFixture {
protected:
    void SetUp() override { StartMainWindow(); }

    std::string Dir() const { return dir_.path().toStdString(); }
    // The filter counts from 1 and supplies the extension when the name has none: "x" becomes
    // x.TPH with filter 1 here, and x.WAV with filter 3 when saving a sample.
    void SaveInstrumentAs(const std::string& name, int filter = 1)
    {
        Answer(Path(name), filter);
        u->SaveInstrumentAction->trigger();
    }
    void SaveSampleAs(const std::string& name, int filter = 1)
    {
        Answer(Path(name), filter);
        u->SaveSampleAction->trigger();
    }
    void OpenInstrument(const std::string& name)
    {
        Answer(Path(name));
        u->OpenInstrumentAction->trigger();
    }
    // Takes the bare file name, since the folder appears in the second part of the question.
    std::string Question(const std::string& name) const { return name + " already exists. Replace it?"; }
};

TEST_F(FileCommands, ReplacingAnotherFileAsksFirst)
{
    const test::Bytes old{1, 2, 3};
    struct Case {
        const char* what;
        std::function<void()> before; // sets the scene, answering yes
        std::function<void()> save;   // the save onto "x.*"
        const char* file;
        bool openInstrument = false; // the file is the instrument's own
    };
    // After Reset Synth the opened file no longer counts as the instrument's own, so that case
    // expects the plain wording. Saving a sample over the current instrument file gets the
    // stronger one.
    const Case cases[] = {
        {"Save Instrument", [] {}, [&] { SaveInstrumentAs("x.tph"); }, "x.tph"},
        {"Save Instrument, extension added", [] {}, [&] { SaveInstrumentAs("x"); }, "x.TPH"},
        {"Save As Sample", [] {}, [&] { SaveSampleAs("x.raw"); }, "x.raw"},
        {"Save As Sample, extension added", [] {}, [&] { SaveSampleAs("x", 3); }, "x.WAV"},
        {"after Reset Synth, the file opened before", [&] { OpenInstrument("x.tph"); u->ResetSynth1->trigger(); },
         [&] { SaveInstrumentAs("x.tph"); }, "x.tph"},
        {"a sample after the instrument file", [&] { SaveInstrumentAs("x.wav"); }, [&] { SaveSampleAs("x.wav"); },
         "x.wav", true},
        {"Save WaveForm", [] {}, [&] { Answer(Path("x.TWF")); u->Osc1SaveWaveformAction->trigger(); }, "x.TWF"},
        {"Save WaveForm as RAW", [] {}, [&] { Answer(Path("x.raw"), 2); u->Osc2SaveWaveformAction->trigger(); }, "x.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool replace : {false, true}) {
            // A valid instrument has to be there first, because one of the scenes opens it.
            SaveInstrument(Path(c.file), FreshInstrument());
            c.before();
            // The scene may have written or opened this file. Putting three known bytes in it
            // afterwards makes it a file changed by others, and gives a refusal something exact to
            // compare with.
            test::WriteBytes(Path(c.file), old);
            // Setting the scene can ask a question of its own, for example when the instrument is
            // saved as x.wav. Clearing here leaves just the one from the save under test.
            questions.clear();
            replaceAnswers = {replace};
            c.save();
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].first, Question(c.file));
            EXPECT_EQ(questions[0].second,
                      c.openInstrument ? "It is the instrument file that is open, in the folder " + Dir() +
                                             ". The sample would take its place."
                                       : "It is in the folder " + Dir() + ".");
            // The old content was 3 bytes, so a larger file proves it was replaced. After a
            // refusal the bytes must be the same.
            if (replace)
                EXPECT_GT(fs::file_size(Path(c.file)), 3u);
            else
                EXPECT_EQ(test::ReadBytes(Path(c.file)), old);
            // The next pass must not meet a file left by this one.
            fs::remove(Path(c.file));
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FileCommands, SavingAgainOntoTheOwnFileAsksNothing)
{
    // The second save onto a name just written or opened is silent, and so is the first save to a
    // new name. Where letter case counts, a.RAW is such a new name; elsewhere it is the file just
    // written.
    const std::function<void()> cases[] = {
        [&] { SaveInstrumentAs("a.tph"); SaveInstrumentAs("a.tph"); },
        [&] { SaveInstrument(Path("a.tph"), FreshInstrument()); OpenInstrument("a.tph"); SaveInstrumentAs("a.tph"); },
        [&] { SaveSampleAs("a.raw"); SaveSampleAs("a.raw"); SaveSampleAs("a.RAW"); },
        [&] { SaveSampleAs("new.wav", 3); },
        [&] { for (int i = 0; i < 2; ++i) { Answer(Path("w.TWF")); u->Osc1SaveWaveformAction->trigger(); } },
    };
    for (const auto& steps : cases) {
        steps();
        EXPECT_TRUE(questions.empty());
        // Prints the text of an unexpected question, which the check above does not show.
        for (const auto& q : questions)
            ADD_FAILURE() << q.first;
        questions.clear();
        // The cases share names such as a.tph, so the folder is emptied between them, apart from
        // the configuration file.
        for (const auto& f : fs::directory_iterator(Dir()))
            if (f.path().filename() != "TPHINIT.CFG")
                fs::remove(f.path());
    }
    // Written by someone else meanwhile, it is not the same file any more.
    SaveInstrumentAs("b.tph");
    // The name is unchanged but the content is not the program's, so the next save has to ask. The
    // first save to b.tph asked nothing, which makes one question in total.
    test::WriteBytes(Path("b.tph"), {9});
    SaveInstrumentAs("b.tph");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The instrument's own file is known by device and inode, not by its name.
TEST_F(FileCommands, ASampleOverTheOpenInstrumentFileAsksUnderAnyName)
{
    TInstrumentRec rec = FreshInstrument();
    rec.Osc1Freq = ToReal48(330);
    SaveInstrument(Path("bass.tph"), rec);
    OpenInstrument("bass.tph");
    // A hard link shares the inode of bass.tph, and a symbolic link leads to it. Comparing names
    // would miss both, and the sample would then overwrite the open instrument.
    ASSERT_EQ(::link(Path("bass.tph").c_str(), Path("other.raw").c_str()), 0);
    fs::create_symlink(Path("bass.tph"), Path("link.xi"));
    const test::Bytes image = test::ReadBytes(Path("bass.tph"));
    for (const char* name : {"bass.tph", "other.raw", "link.xi"}) {
        SCOPED_TRACE(name);
        questions.clear();
        replaceAnswers = {false};
        SaveSampleAs(name);
        ASSERT_EQ(questions.size(), 1u);
        // The question uses the name the user typed, even when it is a link to bass.tph.
        EXPECT_EQ(questions[0].first, Question(name));
        EXPECT_EQ(questions[0].second,
                  "It is the instrument file that is open, in the folder " + Dir() + ". The sample would take its place.");
        // All three names lead to the same content, so reading bass.tph is enough to prove that
        // the refusal held.
        EXPECT_EQ(test::ReadBytes(Path("bass.tph")), image);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FileCommands, AnUnreadableCustomWaveIsReportedAndChangesNothing)
{
    fs::create_directory(Path("folder.raw"));
    // Opening a pipe for reading normally waits for a writer. The load must recognise it without
    // waiting, or this test would hang.
    ASSERT_EQ(::mkfifo(Path("pipe.raw").c_str(), 0600), 0);
    test::WriteBytes(Path("empty.raw"), {});
    test::WriteBytes(Path("odd.raw"), {1, 2, 3});
    test::WriteBytes(Path("locked.raw"), {1, 2});
    ::chmod(Path("locked.raw").c_str(), 0);
    struct Case {
        const char* file;
        const char* text;
        const char* reason;
    };
    // The empty and the odd file give the same main text, and the reason line alone tells them
    // apart. Three bytes are one whole sample and half of another.
    std::vector<Case> cases = {
        {"gone.raw", "File not found", "No such file or directory"},
        {"folder.raw", "File access denied", "It is a folder"},
        {"pipe.raw", "File access denied", "It is not a regular file (a device or a pipe)"},
        {"empty.raw", "Read beyond end of file", "The file holds no whole 16-bit sample"},
        {"odd.raw", "Read beyond end of file", "The file's length is odd: 16-bit samples take two bytes each"},
    };
    // Root can read a file whatever its mode, so the locked file would load and the case would
    // fail.
    if (::geteuid() != 0)
        cases.push_back({"locked.raw", "File access denied", "Permission denied"});
    // Gives oscillator 1 a recognisable wave to lose. Oscillator 2 stays without one, so both
    // situations are covered.
    u->Square1->trigger();
    const WaveTable square = prog.Editor.Table(1);
    for (const Case& c : cases) {
        for (QAction* item : {u->Osc1CustomAction, u->Osc2CustomAction}) {
            SCOPED_TRACE(std::string(c.file) + " " + item->objectName().toStdString());
            const TInstrumentRec before = prog.Editor.Instrument();
            const WaveTable t1 = prog.Editor.Table(1), t2 = prog.Editor.Table(2);
            // The lists are compared whole below, so a message from an earlier pass would count as
            // an extra one.
            errors.clear();
            informative.clear();
            Answer(Path(c.file));
            item->trigger();
            EXPECT_EQ(errors, std::vector<std::string>{c.text});
            EXPECT_EQ(informative,
                      std::vector<std::string>{std::string("File: ") + c.file + "\nFolder: " + Dir() + "\nReason: " + c.reason});
            EXPECT_EQ(prog.Editor.Instrument(), before);
            EXPECT_EQ(prog.Editor.Table(1), t1);
            EXPECT_EQ(prog.Editor.Table(2), t2);
        }
    }
    // The snapshots in the loop cover single attempts. This one shows that nothing has drifted
    // over all of them, and the labels must still name the old waves.
    EXPECT_EQ(prog.Editor.Table(1), square);
    EXPECT_EQ(u->Osc1TextInfo->text().toStdString(), "Square");
    EXPECT_EQ(u->Osc2TextInfo->text().toStdString(), "None");
}

TEST_F(FileCommands, ErrorBoxesNameTheFileAndTheReason)
{
    fs::create_directory(Path("dir.tph"));
    test::WriteBytes(Path("short.tph"), {1, 2, 3});
    struct Case {
        const char* what;
        std::function<void()> command;
        const char* text;
        std::string informative;
    };
    // A typed name with a folder in it is split for the message: no/x.tph gives the file x.tph and
    // the folder ending in /no.
    const Case cases[] = {
        {"open a missing file", [&] { OpenInstrument("none.tph"); }, "File not found",
         "File: none.tph\nFolder: " + Dir() + "\nReason: No such file or directory"},
        {"open a short file", [&] { OpenInstrument("short.tph"); }, "Read beyond end of file",
         "File: short.tph\nFolder: " + Dir()},
        {"save into a missing folder", [&] { SaveInstrumentAs("no/x.tph"); }, "File not found",
         "File: x.tph\nFolder: " + Dir() + "/no\nReason: No such file or directory"},
        {"sample into a missing folder", [&] { SaveSampleAs("no/x.wav", 3); }, "File not found",
         "File: x.wav\nFolder: " + Dir() + "/no\nReason: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        informative.clear();
        c.command();
        EXPECT_EQ(errors, std::vector<std::string>{c.text});
        ASSERT_EQ(informative.size(), 1u);
        // The reason is the system's where the system gave one.
        EXPECT_EQ(informative[0].substr(0, c.informative.size()), c.informative);
    }
}

} // namespace

// The instrument file the window holds: its name and unsaved mark in the
// title, File > Save in place, and the question before unsaved changes go.
#include "desktop/current_file.h"
#include "desktop/last_session.h"
#include "desktop/recent_files.h"
#include "files/instrument_file.h"
#include "menus/edit_menu.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

using namespace tph;

namespace {

const QString kBase = QString::fromUtf8("Tessaphon 0.93\xC3\x9F");

class CurrentFileTest : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        QFile::remove(LastSession::FilePath());
        StartMainWindow();
        if (HasFatalFailure())
            return;
        form->show();
        bell_ = Path("bell.tph");
        std::filesystem::copy_file(std::string(TPH_SOURCE_DIR) + "/presets/bell.tph", bell_);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        QFile::remove(LastSession::FilePath());
    }

    void OpenBell()
    {
        Answer(bell_);
        u->OpenInstrumentAction->trigger();
        ASSERT_EQ(errors, std::vector<std::string>{});
    }

    void Edit() { Guarded([&] { u->O1AmplSB->setValue(u->O1AmplSB->value() + 7); }); }

    bool FileHoldsTheWindowsInstrument(const std::string& path)
    {
        TInstrumentRec back{};
        LoadInstrument(path, back);
        return back == prog.Editor.Instrument();
    }

    std::string bell_;
};

} // namespace

TEST_F(CurrentFileTest, TheTitleNamesTheFileAndMarksUnsavedChanges)
{
    EXPECT_EQ(form->windowTitle(), kBase);
    OpenBell();
    EXPECT_EQ(form->windowTitle(), kBase + " - bell.tph");
    EXPECT_FALSE(form->Current().Modified());

    Edit();
    EXPECT_EQ(form->windowTitle(), kBase + " - bell.tph*");
    form->Edit()->UndoAction()->trigger(); // back to what the file holds
    EXPECT_EQ(form->windowTitle(), kBase + " - bell.tph");

    // A random instrument is a new one, named by its seed.
    form->Edit()->Randomise(7);
    EXPECT_EQ(form->windowTitle(), kBase + " - seed 7");
    EXPECT_TRUE(form->Current().Modified());
    u->ResetSynth1->trigger();
    EXPECT_EQ(form->windowTitle(), kBase);
    EXPECT_FALSE(form->Current().Modified());
}

TEST_F(CurrentFileTest, SaveWritesTheOpenFileInPlaceAndAsksForANameOnlyWithoutOne)
{
    // No file yet: Save is Save Instrument, dialog and all.
    Cancel();
    u->SaveAction->trigger();
    EXPECT_EQ(requests.size(), 1u);
    const std::string named = Path("named.tph");
    Answer(named);
    u->SaveAction->trigger();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(FileHoldsTheWindowsInstrument(named));
    EXPECT_EQ(form->windowTitle(), kBase + " - named.tph");

    OpenBell();
    Edit();
    const std::size_t dialogs = requests.size();
    u->SaveAction->trigger();
    EXPECT_EQ(requests.size(), dialogs); // no dialog: the file it came from
    EXPECT_TRUE(FileHoldsTheWindowsInstrument(bell_));
    EXPECT_EQ(form->windowTitle(), kBase + " - bell.tph");
    EXPECT_EQ(questions.size(), 0u); // its own file, unchanged since: no replace question
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(CurrentFileTest, ClosingWithUnsavedChangesAsksSaveDiscardOrCancel)
{
    struct Case {
        const char* name;
        bool edit;
        std::optional<UnsavedAnswer> answer; // none: no question
        bool closes, saved;
    } cases[] = {
        {"unchanged", false, std::nullopt, true, false},
        {"cancel", true, UnsavedAnswer::Cancel, false, false},
        {"discard", true, UnsavedAnswer::Discard, true, false},
        {"save", true, UnsavedAnswer::Save, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LastSession::FilePath());
        form->show();
        OpenBell();
        const test::Bytes before = test::ReadBytes(bell_);
        if (c.edit)
            Edit();
        unsavedQuestions.clear();
        if (c.answer)
            unsavedAnswers.push_back(*c.answer);
        u->Exit1->trigger();
        EXPECT_EQ(unsavedQuestions.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(unsavedQuestions.front(), "Save the changes to bell.tph before closing?");
        }
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_EQ(test::ReadBytes(bell_) != before, c.saved);
        if (c.saved) {
            EXPECT_TRUE(FileHoldsTheWindowsInstrument(bell_));
        }
        // The last session is kept whichever way the window closes.
        EXPECT_EQ(QFileInfo::exists(LastSession::FilePath()), c.closes);
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A file the window cannot show (junk, as a user may pick by mistake) leaves
// the instrument, the controls, the title, the undo history and the recent
// list as they were, and the box says it is no instrument of the program's.
TEST_F(CurrentFileTest, AnOpenThatFailsChangesNothingAndSaysTheFileIsNoInstrument)
{
    OpenBell();
    Edit();
    const InstrumentState state = prog.Editor.State();
    const QString title = form->windowTitle();
    const QString undo = form->Edit()->UndoAction()->text();
    const QStringList recent = RecentFiles::Files();
    const int amplitude = u->O1AmplSB->value();
    const QString caption = u->Osc1TextInfo->text();

    std::mt19937 rng(20261224);
    int failed = 0;
    for (int k = 0; k < 60 && failed < 3; ++k) {
        const std::string junk = Path("junk" + std::to_string(k) + ".tph");
        test::Bytes bytes(1000);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        test::WriteBytes(junk, bytes);
        errors.clear();
        informative.clear();
        Answer(junk);
        u->OpenInstrumentAction->trigger();
        if (errors.empty()) { // it could be shown: back to where the test stands
            OpenBell();
            Edit();
            continue;
        }
        ++failed;
        SCOPED_TRACE(k);
        ASSERT_EQ(informative.size(), 1u);
        EXPECT_NE(informative[0].find("junk" + std::to_string(k) + ".tph"), std::string::npos) << informative[0];
        EXPECT_NE(informative[0].find("It is not a Tessaphon instrument: size 1000 bytes, not 456."),
                  std::string::npos)
            << informative[0];
        EXPECT_TRUE(SameState(prog.Editor.State(), state));
        EXPECT_EQ(u->O1AmplSB->value(), amplitude);
        EXPECT_EQ(u->Osc1TextInfo->text(), caption);
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->Edit()->UndoAction()->text(), undo);
        EXPECT_EQ(RecentFiles::Files(), recent);
    }
    EXPECT_GT(failed, 0) << "no junk file of these failed to open";
}

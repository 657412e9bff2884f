// The Edit menu on the real window: every kind of action is one step that
// undo takes back to the exact bytes and redo does again, the controls and
// the other windows follow, drags and typing fold into one step, the history
// keeps 200 steps, Randomise and Mutate, and the last session.

#include "edit/control_table.h"
#include "menus/edit_menu.h"
#include "windows/instrument_settings_window.h"
#include "files/instrument_file.h"
#include "model/instrument_editor.h"
#include "desktop/last_session.h"
#include "edit/randomise.h"
#include "desktop/recent_files.h"
#include "dsp/real48.h"
#include "windows/shape_editor.h"
#include "ui_instrument_settings_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tph;
using test::Bytes;
using test::Get;

namespace {

// Drives the main window through its own menus, sliders, boxes and keys, then compares captured
// instrument states with what undo and redo give back. SetUp hangs a shape editor and a settings
// window on the shared program object, and the tests reach the history through the edit pointer
// taken from the form. A typical check captures the state, acts, reads the step count and the menu
// texts, undoes and redoes, capturing again after each. The form has to be shown and active before
// keys are sent, so tests that open another window wait for the form to come back. The session
// file is removed before and after each test, so none sees what another left.
class EditMenuTest : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        // The test program's configuration folder is its own (qt_main.cpp).
        QFile::remove(LastSession::FilePath());
        StartMainWindow();
        // An ASSERT that fails inside a helper returns only from that helper, so SetUp has to look
        // for the failure itself before it uses the form.
        if (HasFatalFailure())
            return;
        // The fixture owns both windows and prog only gets raw pointers to them, so TearDown has
        // to clear those pointers once the windows are gone.
        settaggi1 = std::make_unique<ShapeEditor>(prog, form.get());
        prog.Shape = settaggi1.get();
        settings = std::make_unique<InstrumentSettingsWindow>(prog, form.get());
        prog.InstrumentSettings = settings.get();
        edit = form->Edit();
        form->show();
        // Typed keys and shortcuts depend on focus, which needs an active window. A failure here
        // is fatal in SetUp, so GoogleTest skips the test body.
        ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    }

    // GoogleTest calls this even when SetUp stopped early; resetting an empty unique_ptr does
    // nothing, so a half-built fixture is taken down the same way.
    void TearDown() override
    {
        // The two windows were built on the form, so they go before the base fixture takes the
        // main window down.
        settings.reset();
        settaggi1.reset();
        prog.Shape = nullptr;
        prog.InstrumentSettings = nullptr;
        MainWindowFixture::TearDown();
        QFile::remove(LastSession::FilePath());
        // rmdir removes a folder only when it is empty, so anything else kept beside the session
        // file stays.
        QDir().rmdir(QFileInfo(LastSession::FilePath()).absolutePath());
    }

    std::string UndoText() const { return edit->UndoAction()->text().toStdString(); }
    std::string RedoText() const { return edit->RedoAction()->text().toStdString(); }
    // Counts the steps that can be undone: undo lowers it by one and redo raises it again, so it
    // is not a total of all actions so far.
    std::size_t Steps() const { return edit->History().Done; }

    // Every slider and check box of the window shows the record.
    void ExpectControlsShow(const TInstrumentRec& r, const std::string& what)
    {
        for (const ControlEntry& c : ControlTable()) {
            if (c.Type == FieldType::Real || c.Type == FieldType::Milliseconds) {
                auto* bar = form->findChild<QScrollBar*>(c.Control);
                // A record can hold a value beyond what its slider can show, and a scroll bar
                // keeps its value within its range. The expected position is therefore clamped to
                // the table's limits before the two are compared.
                const long long p = std::clamp<long long>(SliderPosition(c, r), c.Minimum, c.Maximum);
                EXPECT_EQ(bar->value(), p) << what << ": " << c.Control;
            } else if (c.Type == FieldType::Flag) {
                auto* box = form->findChild<QCheckBox*>(c.Control);
                // Any byte other than zero counts as on, so the record need not hold exactly 1.
                EXPECT_EQ(box->isChecked(), *FieldBytes(c, r) != 0) << what << ": " << c.Control;
            }
        }
    }

    // Replaces the whole text and commits it: with everything selected the first key overwrites
    // the old entry, and Return ends the entry, so what follows starts a new step.
    void Type(QLineEdit* box, const char* text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Saves through the window's own action and returns the bytes written. The answer has to be
    // given before the trigger, which runs the save before it returns. Saving adds no step, so
    // tests can save between an undo and a redo.
    Bytes Saved(const std::string& name)
    {
        Answer(Path(name));
        u->SaveInstrumentAction->trigger();
        return test::ReadBytes(Path(name));
    }

    std::unique_ptr<ShapeEditor> settaggi1;
    std::unique_ptr<InstrumentSettingsWindow> settings;
    // Borrowed from the form in SetUp; the fixture never frees it.
    EditMenu* edit = nullptr;
};

TEST_F(EditMenuTest, TheMenuSitsAfterFileAndIsGreyedWithNothingToDo)
{
    const QList<QAction*> menus = u->MainMenu1->actions();
    // Fatal, because the lines below index into the list.
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus[0]->text().toStdString(), "&File");
    EXPECT_EQ(menus[1]->text().toStdString(), "&Edit");
    EXPECT_LT(menus.indexOf(edit->Menu()->menuAction()), menus.indexOf(u->Oscillator1->menuAction()));
    std::vector<std::string> items;
    for (QAction* a : edit->Menu()->actions())
        items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"&Undo", "&Redo", "-", "Ra&ndomise", "&Mutate"}));
    EXPECT_FALSE(edit->UndoAction()->isEnabled());
    EXPECT_FALSE(edit->RedoAction()->isEnabled());
    EXPECT_EQ(edit->UndoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    // Lists compare in order, so this also fixes Ctrl+Shift+Z as the first shortcut, the one Qt
    // shows in the menu.
    EXPECT_EQ(edit->RedoAction()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
    EXPECT_EQ(edit->RandomiseAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(edit->MutateAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
}

TEST_F(EditMenuTest, EachActionIsOneStepThatUndoesToTheExactBytesAndRedoes)
{
    TInstrumentRec opened = FreshInstrument();
    opened.Osc1Freq = ToReal48(333.25L); // off the slider's steps: kept exactly
    opened.Osc2Kind = 3;
    opened.PinchOn = 1;
    SaveInstrument(Path("opened.tph"), opened);
    // The second file has to differ from the first: it is opened right after it, and a case that
    // leaves the state unchanged fails.
    opened.Osc2Freq = ToReal48(77);
    SaveInstrument(Path("recent.tph"), opened);
    // A session kept from a state the window never had.
    InstrumentState session;
    session.Instrument = FreshInstrument();
    session.Instrument.OverDrive = ToReal48(2.5L);
    session.WaveTable1[10] = 1234;
    session.WaveTable2.fill(-7);
    {
        // The block closes and destroys the second window before the cases run. Closing it leaves
        // the session file that the last case reopens. The window is declared after the program it
        // refers to, so it is destroyed first.
        Program other;
        other.Editor.Replace(session, "");
        // What the program keeps at its end is what Reopen brings back.
        MainWindow w(other);
        other.Main = &w;
        other.Editor.Replace(session, "");
        w.close();
    }

    struct Case {
        // The text expected after "&Undo " and "&Redo " once the action is done.
        const char* name;
        std::function<void()> act;
    };
    // The cases run in this order on one window, each from the state the one before it left by its
    // redo. The second drag, for instance, starts at 240, where the first ended, so a case added
    // or moved must still change something at its place.
    const std::vector<Case> cases = {
        {"Oscillator 1 Amplitude",
         [&] {
             // While the slider is held down its values belong to one drag: 150, 170 and 240 make
             // one step, and undo goes back to the value before 150.
             u->O1AmplSB->setSliderDown(true);
             for (int v : {150, 170, 240})
                 u->O1AmplSB->setValue(v);
             u->O1AmplSB->setSliderDown(false);
         }},
        {"Oscillator 1 Amplitude",
         [&] { // a second drag of the same slider is a step of its own
             u->O1AmplSB->setSliderDown(true);
             u->O1AmplSB->setValue(260);
             u->O1AmplSB->setValue(280);
             u->O1AmplSB->setSliderDown(false);
         }},
        {"Oscillator 2 Frequency", [&] { u->Osc2FreqSB->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"Oscillator 2 Frequency",
         [&] { // an arrow held down repeats its step until released
             QTest::mousePress(u->Osc2FreqSB, Qt::LeftButton, {}, QPoint(4, 8));
             // Qt's scroll bar waits about half a second before a held arrow repeats, so 700 ms
             // covers the first move and some repeats.
             QTest::qWait(700);
             QTest::mouseRelease(u->Osc2FreqSB, Qt::LeftButton, {}, QPoint(4, 8));
             EXPECT_LT(u->Osc2FreqSB->value(), 119) << "the arrow repeated";
         }},
        {"Oscillator 2 Frequency", [&] { // a click on the bar after it
             QTest::mouseClick(u->Osc2FreqSB, Qt::LeftButton, {}, QPoint(4, 8));
         }},
        {"Pinch/Punch", [&] { u->PPCBox->click(); }},
        {"Oscillator 1 Waveform", [&] { u->Square1->trigger(); }},
        {"Oscillator 2 Waveform", [&] { u->Triangular2->trigger(); }},
        {"Internal Multiplier", [&] { Type(u->IntMul, "3.5"); }},
        {"Oscillator 2 Frequency", [&] { Type(u->Osc2EBFreq, "440"); }},
        {"Swap Oscillators", [&] { u->SwapOscil->click(); }},
        {"Copy Oscillator 1 to 2", [&] { u->Copy1to2->click(); }},
        {"Oscillator 1 Shape",
         [&] {
             u->Osc1Options->click();
             // A failed ASSERT leaves only this lambda; the loop below still goes on to its own
             // checks.
             ASSERT_TRUE(test::ActivateAndWait(settaggi1.get(), 20));
             Get<QPushButton>(settaggi1.get(), "MirrorButton")->click();
             Get<QPushButton>(settaggi1.get(), "BellButton")->click();
             Get<QPushButton>(settaggi1.get(), "DoneButton")->click();
             ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
         }},
        {"Sample Length", [&] { settings->form()->B150->click(); }},
        {"Instrument Name", [&] { Type(settings->form()->InstrName, "Bell"); }},
        {"Open Instrument",
         [&] {
             Answer(Path("opened.tph"));
             u->OpenInstrumentAction->trigger();
         }},
        {"Open Instrument", [&] { emit form->findChild<RecentFiles*>()->Chosen(Path("recent.tph")); }},
        {"Reset Synth", [&] { u->ResetSynth1->trigger(); }},
        {"Randomise", [&] { edit->Randomise(7); }},
        {"Mutate", [&] { edit->Mutate(3); }},
        {"Reopen Last Session", [&] { form->findChild<QAction*>("ReopenLastSession1")->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstrumentState before = CaptureState(prog);
        const std::size_t steps = Steps();
        c.act();
        ASSERT_TRUE(errors.empty()) << errors.front();
        const InstrumentState after = CaptureState(prog);
        // Without a real change the undo check below would pass even if undo did nothing.
        ASSERT_FALSE(SameState(before, after));
        // No new step would mean the action was not recorded, and more than one that its parts
        // were not folded together.
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(UndoText(), std::string("&Undo ") + c.name);
        EXPECT_TRUE(edit->UndoAction()->isEnabled());
        // The captions are label texts, which ExpectControlsShow does not look at, so they are
        // kept here and compared after redo.
        const QString caption1 = u->Osc1TextInfo->text(), caption2 = u->Osc2TextInfo->text();

        edit->UndoAction()->trigger();
        EXPECT_TRUE(SameState(CaptureState(prog), before));
        EXPECT_TRUE(SameState(prog.Editor.Told(), before)) << "the watch has seen it";
        EXPECT_EQ(RedoText(), std::string("&Redo ") + c.name);
        ExpectControlsShow(before.Instrument, "after undo");

        edit->RedoAction()->trigger();
        EXPECT_TRUE(SameState(CaptureState(prog), after));
        ExpectControlsShow(after.Instrument, "after redo");
        EXPECT_EQ(u->Osc1TextInfo->text(), caption1);
        EXPECT_EQ(u->Osc2TextInfo->text(), caption2);
        EXPECT_EQ(Steps(), steps + 1);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // Open kept the loaded fraction; undo and redo give it back as loaded.
    EXPECT_TRUE(SameState(CaptureState(prog), session));
}

TEST_F(EditMenuTest, TheSettingsWindowFollowsUndo)
{
    settings->show();
    settings->form()->BGUS1->click(); // a length off the bar's steps
    const std::string shown = settings->form()->Label5->text().toStdString();
    settings->form()->B300->click();
    edit->UndoAction()->trigger();
    EXPECT_EQ(settings->form()->Label5->text().toStdString(), shown);
    // The bar rests only on whole positions, so 15 does not prove that the exact length came back.
    // The record is compared as well: a length set again from the bar would lose the fraction.
    EXPECT_EQ(settings->form()->ISLenSB->value(), 15);
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(0.742970522L));
}

TEST_F(EditMenuTest, TypingInABoxIsOneStepWhenCommitted)
{
    const Real48 start = prog.Editor.Instrument().DivFact;
    u->DivFact->setFocus();
    u->DivFact->selectAll();
    QTest::keyClicks(u->DivFact, "12.75");
    EXPECT_EQ(Steps(), 1u) << "one step for five keys";
    // Return closes the entry, so the "4" typed next becomes a second step although the box never
    // lost focus.
    QTest::keyClick(u->DivFact, Qt::Key_Return);
    const Real48 first = prog.Editor.Instrument().DivFact;
    u->DivFact->selectAll();
    QTest::keyClicks(u->DivFact, "4");
    QTest::keyClick(u->DivFact, Qt::Key_Enter);
    EXPECT_EQ(Steps(), 2u) << "a new entry after Enter";
    u->PPCBox->click();
    EXPECT_EQ(Steps(), 3u);
    // The first undo takes back the check box and the second the "4", which leaves 12.75 in the
    // record.
    edit->UndoAction()->trigger();
    edit->UndoAction()->trigger();
    EXPECT_EQ(prog.Editor.Instrument().DivFact, first);
    EXPECT_EQ(first, ToReal48(RoundReal48(12.75L)));
    // Ctrl+Z in the box undoes the instrument, not the box's own text.
    ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    u->DivFact->setFocus();
    QTest::keyClick(u->DivFact, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(prog.Editor.Instrument().DivFact, start);
    EXPECT_FALSE(edit->UndoAction()->isEnabled());
    // Three steps now wait to be redone: 12.75, 4 and the check box. One Ctrl+Y brings back only
    // the oldest, 12.75.
    QTest::keyClick(u->DivFact, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(prog.Editor.Instrument().DivFact, first);
}

TEST_F(EditMenuTest, AnEntryEndsAtEnterOrWhenTheBoxLosesFocus)
{
    ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    Type(u->Osc2EBFreq, "300");
    // The typed 300 is the first step and this the second. Sharing a field is not enough to fold
    // them together.
    u->Osc2FreqSB->triggerAction(QAbstractSlider::SliderSingleStepAdd); // same field, not typed
    EXPECT_EQ(Steps(), 2u);
    edit->UndoAction()->trigger();
    EXPECT_EQ(Steps(), 1u) << "the typed entry is still there to undo";
    edit->RedoAction()->trigger();

    u->IntMul->setFocus();
    u->IntMul->selectAll();
    QTest::keyClicks(u->IntMul, "5");
    u->DivFact->setFocus(); // leaving the box ends the entry
    // Lets the event loop handle whatever the change of focus left pending before the next keys
    // arrive.
    QTest::qWait(1);
    u->DivFact->selectAll();
    QTest::keyClicks(u->DivFact, "7");
    // The four are the typed 300, the slider step, the 5 and the 7; neither of the last two was
    // ended with Return.
    EXPECT_EQ(Steps(), 4u);
    EXPECT_EQ(UndoText(), "&Undo Division Factor");
    edit->UndoAction()->trigger();
    EXPECT_EQ(UndoText(), "&Undo Internal Multiplier");
}

TEST_F(EditMenuTest, TheHistoryKeeps200Steps)
{
    std::vector<InstrumentState> states{CaptureState(prog)};
    for (int i = 1; i <= 230; ++i) {
        // The slider is not held down here, so each value is a step of its own, unlike in a drag.
        u->O2AmplSB->setValue(100 + i);
        states.push_back(CaptureState(prog));
    }
    int undone = 0;
    while (edit->UndoAction()->isEnabled()) {
        edit->UndoAction()->trigger();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // states[0] is the start and states[i] follows the i-th change. Of 230 steps the oldest 30 are
    // dropped, so 200 undos stop at states[30], where the slider stands at 100 + 30 = 130.
    EXPECT_TRUE(SameState(CaptureState(prog), states[30]));
    EXPECT_EQ(u->O2AmplSB->value(), 130);
}

// The check of the whole: the bell preset, Ctrl+R, Ctrl+Z and Save give the
// bell back byte for byte; Ctrl+Shift+Z and Save the random instrument.
TEST_F(EditMenuTest, BellRandomiseUndoRedoWithTheKeys)
{
    const std::string bell = std::string(TPH_SOURCE_DIR) + "/presets/bell.tph";
    Answer(bell);
    u->OpenInstrumentAction->trigger();
    ASSERT_TRUE(errors.empty());
    ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(UndoText(), "&Undo Randomise");
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("seed ")));
    const Bytes random = Saved("random.tph");
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    // Compared with the preset file itself, so this also shows that opening and saving lose
    // nothing.
    EXPECT_EQ(Saved("bell.tph"), test::ReadBytes(bell));
    EXPECT_FALSE(form->windowTitle().contains(QStringLiteral("seed ")));
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Saved("again.tph"), random);
    // Guards the comparisons around it: they would also hold if Randomise had left the bell as it
    // was.
    EXPECT_NE(random, test::ReadBytes(bell));
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Saved("third.tph"), random);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EditMenuTest, RandomInstrumentsReloadThroughOpenUnchanged)
{
    for (std::uint64_t seed = 100; seed < 130; ++seed) {
        SCOPED_TRACE(seed);
        edit->Randomise(seed);
        // The two escaped bytes are the UTF-8 form of ß. The space after them is no hex digit, so
        // the second escape ends there.
        EXPECT_EQ(form->windowTitle().toStdString(), "Tessaphon 0.93\xC3\x9F - seed " + std::to_string(seed));
        const InstrumentState made = CaptureState(prog);
        // The instrument depends on the seed alone, not on what the window held before.
        EXPECT_TRUE(SameState(made, RandomInstrument(seed)));
        const Bytes file = Saved("r.tph");
        // Clears the instrument first, so that the match below can come only from the file and not
        // from the state still in the window.
        u->ResetSynth1->trigger();
        Answer(Path("r.tph"));
        u->OpenInstrumentAction->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_TRUE(SameState(CaptureState(prog), made));
    }
    // A mutation keeps the seed it came from; undo brings the plain seed back.
    edit->Randomise(5);
    edit->Mutate(1);
    EXPECT_EQ(form->windowTitle().toStdString(), "Tessaphon 0.93\xC3\x9F - seed 5 (mutated)");
    EXPECT_EQ(UndoText(), "&Undo Mutate");
    edit->UndoAction()->trigger();
    EXPECT_EQ(form->windowTitle().toStdString(), "Tessaphon 0.93\xC3\x9F - seed 5");
}

TEST_F(EditMenuTest, TheShapeEditorIsOneStepFromOpeningToOK)
{
    int heard = 0;
    QObject::connect(&prog.Editor, &InstrumentEditor::Changed, [&heard] { ++heard; });
    u->Pulse1->trigger();
    const InstrumentState before = CaptureState(prog);
    // Counted after the waveform was chosen, so that step is not taken for the editor's.
    const std::size_t steps = Steps();
    u->Osc1Options->click();
    ASSERT_TRUE(test::ActivateAndWait(settaggi1.get(), 20));
    EXPECT_FALSE(edit->UndoAction()->isEnabled()) << "the editor works on a copy meanwhile";
    EXPECT_FALSE(edit->RandomiseAction()->isEnabled());
    auto* r1 = Get<QScrollBar>(settaggi1.get(), "R1SB");
    // Two slider moves and a button make three changes in the editor, which Done turns into one
    // step.
    r1->setValue(r1->value() + 40);
    r1->setValue(r1->value() + 40);
    Get<QPushButton>(settaggi1.get(), "ReverseButton")->click();
    Get<QPushButton>(settaggi1.get(), "DoneButton")->click();
    QTest::qWait(1);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoText(), "&Undo Oscillator 1 Shape");
    const InstrumentState after = CaptureState(prog);
    ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    // The edits so far were heard too; starting again from zero leaves only the undo to count.
    heard = 0;
    edit->UndoAction()->trigger();
    EXPECT_TRUE(SameState(CaptureState(prog), before));
    EXPECT_EQ(heard, 1) << "the windows that follow the instrument hear of the undo";
    edit->RedoAction()->trigger();
    EXPECT_TRUE(SameState(CaptureState(prog), after));

    // Changes that Cancel takes back leave no step.
    u->Osc1Options->click();
    ASSERT_TRUE(test::ActivateAndWait(settaggi1.get(), 20));
    r1->setValue(r1->value() - 70);
    Get<QPushButton>(settaggi1.get(), "CancelButton")->click();
    QTest::qWait(1);
    // The state is still the one the redo brought back, and the count still includes only the one
    // step from Done.
    EXPECT_TRUE(SameState(CaptureState(prog), after));
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(EditMenuTest, ReopeningWithoutOrWithABadSessionSaysSo)
{
    QAction* reopen = form->findChild<QAction*>("ReopenLastSession1");
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->text().toStdString(), "Reopen &Last Session");
    // SetUp removed the session file, so there is nothing to reopen yet.
    reopen->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no last session"), std::string::npos) << errors[0];
    {
        // The folder may not be there, and QFile does not create missing folders. The block around
        // the writing closes the file, so its bytes are on disk before the next reopen.
        QDir().mkpath(QFileInfo(LastSession::FilePath()).absolutePath());
        QFile f(LastSession::FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TPHSESS1 but short");
    }
    const InstrumentState before = CaptureState(prog);
    reopen->trigger();
    // Messages add up over the test, so the new one is at index 1.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("not a Tessaphon session file"), std::string::npos) << errors[1];
    EXPECT_TRUE(SameState(CaptureState(prog), before));
    EXPECT_FALSE(edit->UndoAction()->isEnabled());
    errors.clear();
}

} // namespace

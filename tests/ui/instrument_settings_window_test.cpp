// The instrument/sample settings window driven headless.

#include "dialogs/error_box.h"
#include "windows/instrument_settings_window.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "edit/program.h"
#include "window_fixture.h"
#include "render/renderer.h"
#include "formats/sample_writers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tph;

namespace {

// Checks that the bar, the label and the name field of the settings window agree with the record
// held by prog.Editor. SetUp stores a fresh record but makes no window: each test calls Create
// itself, after changing the record if it needs to, because the window reads the record at
// creation. From then on bar moves, preset buttons and name edits write to the record. Error box
// texts land in errors, and TearDown fails a test that leaves one there, so a test that expects an
// error has to clear it.
struct SampleSettings : ::testing::Test {
    Program prog;
    std::unique_ptr<InstrumentSettingsWindow> win;
    std::vector<std::string> errors;
    // The hook that was in place before the test, given back in TearDown.
    ErrorBoxHook oldHook;

    void SetUp() override
    {
        oldHook = SetErrorBoxHook([this](const std::string& text) { errors.push_back(text); });
        prog.Editor.SetRecord(FreshInstrument());
    }

    void Create()
    {
        // On a repeated call the new window is built before the old one is destroyed; the next
        // line then moves prog's raw pointer to the new one.
        win = std::make_unique<InstrumentSettingsWindow>(prog);
        prog.InstrumentSettings = win.get();
    }

    void TearDown() override
    {
        // Destroyed while the hook is still set, so an error raised on the way out is collected
        // too.
        win.reset();
        // The test's hook captures this and must not outlive the fixture.
        SetErrorBoxHook(oldHook);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // Looks a child up by type and object name. A miss is recorded as a failure and gives null, so
    // callers that use the result at once depend on the name being right.
    template <class T>
    T* Get(const char* name)
    {
        T* c = win->findChild<T*>(name);
        if (!c)
            ADD_FAILURE() << "no control " << name;
        return c;
    }
    QScrollBar* Bar() { return Get<QScrollBar>("ISLenSB"); }
    QLineEdit* Name() { return Get<QLineEdit>("InstrName"); }
    QString Label() { return Get<QLabel>("Label5")->text(); }
    void Click(const char* button) { Get<QPushButton>(button)->click(); }
};

TEST_F(SampleSettings, CreationLoadsTheControlsFromTheRecord)
{
    Create();
    // 19 characters and 20 spaces make 39, one below the limit of 40.
    EXPECT_EQ(Name()->text(), "Default Sample Name" + QString(20, ' '));
    EXPECT_EQ(Bar()->value(), 10);
    EXPECT_EQ(Label(), "Length: 0.50000 sec");
    // Loading the controls must not write anything back.
    EXPECT_EQ(prog.Editor.Instrument(), FreshInstrument());
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "Instrument/Sample settings");
    EXPECT_EQ(win->size(), QSize(309, 212));
}

TEST_F(SampleSettings, CreationMovesTheBarToTheRoundedLength)
{
    struct Case {
        long double length;
        int position;
        long double stored; // what the bar's change handler leaves, or the length
        const char* label;
    };
    // The position is the length divided by 0.05, rounded and held within 1 to 10000. For example
    // 0.742970522 / 0.05 is about 14.86, so the bar goes to 15 and its handler stores 0.75; 900 /
    // 0.05 is 18000, held at 10000. A new window's bar stands at 10, so a length that rounds to 10
    // causes no move and is kept as it is.
    const Case cases[] = {
        {2.0L, 40, 2.0L, "Length: 2.00000 sec"},
        // Off the 0.05 s steps: the move runs the bar's handler.
        {0.742970522L, 15, 15 * 0.05L, "Length: 0.75000 sec"},
        {0.0125L, 1, 0.05L, "Length: 0.05000 sec"}, // 0.25 rounds to 0, held at 1
        {900.0L, 10000, 10000 * 0.05L, "Length: 500.00000 sec"},
        {0.51L, 10, 0.51L, "Length: 0.51000 sec"},  // 10.2: the bar stays, no handler
        {0.625L, 12, 12 * 0.05L, "Length: 0.60000 sec"}, // 12.5 exactly: ties to even
        {0.875L, 18, 18 * 0.05L, "Length: 0.90000 sec"}, // 17.5 exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.length));
        // Must come before Create, which is when the window reads the length.
        test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(c.length); });
        Create();
        EXPECT_EQ(Bar()->value(), c.position);
        EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(c.stored));
        EXPECT_EQ(Label(), c.label);
    }
}

TEST_F(SampleSettings, ALengthBeyondThe32BitPositionsShowsTheErrorBox)
{
    // 1.0e12 / 0.05 is 2e13, far above the largest 32-bit integer, about 2.1e9.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(1.0e12L); });
    const TInstrumentRec rec = prog.Editor.Instrument();
    Create();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid floating point operation");
    // The error was expected; left in the list it would fail TearDown.
    errors.clear();
    // The handler stopped there: the bar and label keep their design.
    EXPECT_EQ(Bar()->value(), 10);
    EXPECT_EQ(Label(), "Length: 0.50000 sec");
    EXPECT_EQ(prog.Editor.Instrument(), rec);
    // The window still works after the error: a preset replaces the length that could not be
    // shown.
    Click("B100");
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(1.0L));
}

TEST_F(SampleSettings, TheBarSetsTheLengthInSteps)
{
    Create();
    struct Case {
        int position;
        const char* label;
    };
    // 0 and 10001 lie just outside the range and are held at 1 and 10000. Each comes after a
    // different held position, so the bar really moves and its handler runs.
    const Case cases[] = {
        {1, "Length: 0.05000 sec"},     {10000, "Length: 500.00000 sec"},
        {2, "Length: 0.10000 sec"},     {9999, "Length: 499.95000 sec"},
        {0, "Length: 0.05000 sec"},     {10001, "Length: 500.00000 sec"},
        {333, "Length: 16.65000 sec"},
    };
    for (const Case& c : cases) { // each a move from the one before
        SCOPED_TRACE(c.position);
        Bar()->setValue(c.position);
        const int held = std::clamp(c.position, 1, 10000);
        EXPECT_EQ(Bar()->value(), held);
        // The product is taken in long double and rounded once to Real48, so the comparison can be
        // exact.
        EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(held * 0.05L));
        EXPECT_EQ(Label(), c.label);
    }
    EXPECT_EQ(ToExtended(prog.Editor.Instrument().SampleLength), ToExtended(ToReal48(333 * 0.05L)));
    Bar()->setValue(10000);
    // 500 is a whole number that Real48 holds exactly, so no tolerance is needed.
    EXPECT_EQ(ToExtended(prog.Editor.Instrument().SampleLength), 500.0L);
    Bar()->setValue(1);
    // 0.05 has no exact binary form; the tolerance leaves room for the rounding to Real48.
    EXPECT_NEAR(static_cast<double>(ToExtended(prog.Editor.Instrument().SampleLength)), 0.05, 1e-12);
}

TEST_F(SampleSettings, ANameLongerThanFortyCharactersIsDroppedWhole)
{
    Create();
    QLineEdit* edit = Name();
    edit->setFocus();
    edit->clear();
    // Clearing the field writes an empty name at once, without waiting for the focus to leave.
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), "");
    const QString forty = "ABCDEFGHIJ" "KLMNOPQRST" "abcdefghij" "klmnopqrs!";
    QTest::keyClicks(edit, forty);
    EXPECT_EQ(edit->text(), forty);
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), forty.toStdString());

    QTest::keyClick(edit, Qt::Key_X); // the 41st
    EXPECT_EQ(edit->text(), forty);
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), forty.toStdString());

    // A shorter name, then a paste far over the limit.
    edit->setText("Bell");
    // The whole edit is refused: the field goes back to Bell and does not keep the first 40
    // letters.
    edit->setText(QString(50, 'Z'));
    EXPECT_EQ(edit->text(), "Bell");
    EXPECT_EQ(prog.Editor.Instrument().InstrName.size(), 4u);
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), "Bell");

    // One byte per character in the record.
    edit->setText(QString::fromUtf8("Caf\u00e9"));
    // The accented letter is the single byte E9, which gives four bytes in all; UTF-8 would need
    // five.
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), std::string("Caf\xe9"));
}

TEST_F(SampleSettings, PresetsSetTheirExactLength)
{
    struct Case {
        const char* button;
        long double length;
        int position;
        const char* label;
    };
    // The length is exact while the bar can only come close: 2.971882088 / 0.05 is about 59.44, so
    // the bar stands at 59, which by itself would mean 2.95. Record and label must keep the
    // preset's figure.
    const Case cases[] = {
        {"B025", 0.25L, 5, "Length: 0.25000 sec"},
        {"B050", 0.5L, 10, "Length: 0.50000 sec"},
        {"B100", 1.0L, 20, "Length: 1.00000 sec"},
        {"B150", 1.5L, 30, "Length: 1.50000 sec"},
        {"B200", 2.0L, 40, "Length: 2.00000 sec"},
        {"B300", 3.0L, 60, "Length: 3.00000 sec"},
        {"BGUS1", 0.742970522L, 15, "Length: 0.74297 sec"},
        {"BGUS2", 1.485941044L, 30, "Length: 1.48594 sec"},
        {"BGUS3", 2.971882088L, 59, "Length: 2.97188 sec"},
    };
    Create();
    // From 10 or 1234 the bar usually has to move, and its handler must not leave the rounded
    // length behind. From the preset's own position there is no move and no handler, so the button
    // has to store the length itself.
    for (int from : {10, 1234, -1}) { // -1: from the preset's own position
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(from));
            Bar()->setValue(from < 0 ? c.position : from);
            Click(c.button);
            EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(c.length));
            EXPECT_EQ(Bar()->value(), c.position);
            EXPECT_EQ(Label(), c.label);
        }
    }
}

TEST_F(SampleSettings, Bgus2KeepsItsLengthWhereverTheBarWas)
{
    Create();
    // Puts the bar at 30, the position BGUS2 rounds to, so the next click does not move it.
    Click("B150");
    ASSERT_EQ(Bar()->value(), 30);
    Click("BGUS2");
    EXPECT_EQ(Bar()->value(), 30);
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(1.485941044L));

    Bar()->setValue(77);
    Click("BGUS2");
    EXPECT_EQ(Bar()->value(), 30);
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(1.485941044L));
    // 1.5 is what the bar's handler stores for position 30.
    EXPECT_NE(prog.Editor.Instrument().SampleLength, ToReal48(1.5L));
}

TEST_F(SampleSettings, AStepAfterAPresetGoesBackToTheBarsLength)
{
    Create();
    Click("BGUS1");
    // The step counts from the bar's position, 15 to 16, which gives 0.80. Adding a step to the
    // preset's length would give about 0.79297.
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Bar()->value(), 16);
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(16 * 0.05L));
    EXPECT_NEAR(static_cast<double>(ToExtended(prog.Editor.Instrument().SampleLength)), 0.8, 1e-11);
    EXPECT_EQ(Label(), "Length: 0.80000 sec");

    Click("BGUS3");
    // A page is 10 positions: 59 goes to 49, a length of 2.45.
    Bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(Bar()->value(), 49);
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(49 * 0.05L));
}

TEST_F(SampleSettings, OpeningAnInstrumentDoesNotReloadTheWindow)
{
    Create();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("LONG.TPH").toStdString();
    TInstrumentRec saved = FreshInstrument();
    saved.SampleLength = ToReal48(2.0L);
    saved.InstrName.assign("Loaded");
    SaveInstrument(path, saved);

    // Changes the record behind the window's back.
    test::WithRecord(prog, [&](TInstrumentRec& r) { LoadInstrument(path, r); });
    win->show();
    // Lets the events of showing be handled, so a reload on show would be seen by the checks
    // below.
    QApplication::processEvents();
    win->hide();
    EXPECT_EQ(Label(), "Length: 0.50000 sec");
    EXPECT_EQ(Bar()->value(), 10);
    EXPECT_EQ(Name()->text(), "Default Sample Name" + QString(20, ' '));
    // Showing and hiding must not write the old control values over the loaded record.
    EXPECT_EQ(prog.Editor.Instrument(), saved);

    // Any change made in the window writes the window's value.
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The step starts from the bar's 10, not from the loaded 2.0 seconds, which would be position
    // 40.
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(11 * 0.05L));
    // The cursor has to be at the end, so that Backspace takes one trailing space. The whole text
    // of the field then replaces the loaded name.
    QTest::keyClick(Name(), Qt::Key_End);
    QTest::keyClick(Name(), Qt::Key_Backspace);
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), "Default Sample Name" + std::string(19, ' '));
}

TEST_F(SampleSettings, ASampleAfterAPresetHasThePresetsLength)
{
    Create();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* button;
        std::int32_t values; // Round(length x 44100) + 1
    };
    // 0.742970522 x 44100 is about 32765, and one more makes 32766. The bar's rounded 0.75 would
    // give 33076 instead, so the count shows which length was used.
    const Case cases[] = {{"BGUS1", 32766}, {"BGUS2", 65531}, {"BGUS3", 131061}, {"B025", 11026}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        EXPECT_EQ(RenderedSampleCount(prog.Editor.Instrument()), c.values);
        const std::string path = dir.filePath(QString(c.button) + ".RAW").toStdString();
        WriteRawFile(path, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
        // Two bytes for each value and no header: 32766 values make 65532 bytes.
        EXPECT_EQ(std::filesystem::file_size(path), 2u * static_cast<std::uintmax_t>(c.values));
    }
}

TEST_F(SampleSettings, DoneHidesAndShowingAgainKeepsTheControls)
{
    Create();
    win->show();
    Click("B300");
    Click("Done");
    EXPECT_FALSE(win->isVisible());
    // Changed while the window is hidden, so a reload on showing would turn the label to 7
    // seconds.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(7.0L); });
    win->show();
    EXPECT_EQ(Label(), "Length: 3.00000 sec");
    // The reverse direction: the 3 seconds on show must not overwrite the 7 in the record.
    EXPECT_EQ(ToExtended(prog.Editor.Instrument().SampleLength), ToExtended(ToReal48(7.0L)));
    EXPECT_TRUE(win->close()) << "the title bar hides it too";
    EXPECT_FALSE(win->isVisible());
}

} // namespace

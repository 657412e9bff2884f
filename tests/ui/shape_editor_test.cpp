// The shape editor driven headless, with a plain window standing in for the
// main window so activation can leave the dialog and come back.

#include "dialogs/error_box.h"
#include "core/instrument.h"
#include "dsp/modifiers.h"
#include "edit/program.h"
#include "render/renderer.h"
#include "windows/shape_editor.h"
#include "view/wave_box.h"
#include "dsp/wave_kind.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tph;

namespace {

WaveTable Ramp(int scale = 1)
{
    WaveTable t{};
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = i * scale;
    return t;
}

// Taken by value, so the caller's table stays as it was and can still serve as the reference. This
// is the result expected from one press of Mirror.
WaveTable Negated(WaveTable t)
{
    for (auto& v : t)
        v = -v;
    return t;
}

// Activates the window and waits until the application has taken it, with
// the activation events delivered.
bool Active(QWidget* w) { return test::ActivateAndWait(w, 10); }

// The dialog's controls by their design names.
struct Controls {
    // Looks each control up once by object name. The pointers belong to the dialog, so this must
    // be built after the dialog and not used once the dialog is destroyed.
    explicit Controls(QWidget* w)
        : R1SB(test::Get<QScrollBar>(w, "R1SB")), R2SB(test::Get<QScrollBar>(w, "R2SB")),
          PropStretchSB(test::Get<QScrollBar>(w, "PropStretchSB")),
          CustStretchSB(test::Get<QScrollBar>(w, "CustStretchSB")),
          Bool1CB(test::Get<QCheckBox>(w, "Bool1CB")), Bool2CB(test::Get<QCheckBox>(w, "Bool2CB")),
          ResetB(test::Get<QPushButton>(w, "ResetB")), MirrorButton(test::Get<QPushButton>(w, "MirrorButton")),
          ReverseButton(test::Get<QPushButton>(w, "ReverseButton")),
          BellButton(test::Get<QPushButton>(w, "BellButton")), DoneButton(test::Get<QPushButton>(w, "DoneButton")),
          CancelButton(test::Get<QPushButton>(w, "CancelButton"))
    {
    }
    QScrollBar *R1SB, *R2SB, *PropStretchSB, *CustStretchSB;
    QCheckBox *Bool1CB, *Bool2CB;
    QPushButton *ResetB, *MirrorButton, *ReverseButton, *BellButton, *DoneButton, *CancelButton;
};

// Collects the rendered bytes instead of writing a file.
struct MemorySink : SampleSink {
    std::vector<unsigned char> bytes;
    // Appends, so output that arrives in several calls ends up as one run of bytes in the order it
    // was written.
    void Write(const void* data, std::size_t size) override
    {
        auto p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

std::vector<unsigned char> Render(const TInstrumentRec& rec, const WaveTable& t1, const WaveTable& t2)
{
    MemorySink sink;
    RenderSample(rec, t1, t2, false, sink);
    return sink.bytes;
}

// Every test gets its own program, dialog and error list, so no bar position or check box state
// carries over from one test to the next. Within a test the one dialog is reused, and several
// tests depend on what an earlier opening left in it.
struct ShapeEditorTest : ::testing::Test {
    Program prog;
    QWidget main; // the main window's stand-in
    std::unique_ptr<ShapeEditor> dlg;
    std::unique_ptr<Controls> controls;
    std::vector<std::string> errors;
    ErrorBoxHook oldHook;

    void SetUp() override
    {
        // The hook captures this fixture, so TearDown has to put the old one back before the
        // fixture goes away.
        oldHook = SetErrorBoxHook([this](const std::string& text) { errors.push_back(text); });
        prog.Editor.SetRecord(FreshInstrument());
        // In table 1 a value names the entry it came from, which lets the stretch tests read
        // positions straight from the copy. Table 2 holds -3 times the index, so the two differ
        // everywhere but at entry 0 and a copy taken from the wrong oscillator shows up.
        prog.Editor.SetTable(1, Ramp(1));
        prog.Editor.SetTable(2, Ramp(-3));
        main.resize(200, 100);
        main.show();
        // A fatal failure here skips the test body, but TearDown still runs; resetting the empty
        // dialog pointer there does nothing.
        ASSERT_TRUE(Active(&main));
        dlg = std::make_unique<ShapeEditor>(prog);
        prog.Shape = dlg.get();
        controls = std::make_unique<Controls>(dlg.get());
    }

    void TearDown() override
    {
        // The dialog goes while the hook is still in place, so an error raised during its
        // destruction is collected too.
        dlg.reset();
        SetErrorBoxHook(oldHook);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    Controls& ui() { return *controls; }

    // A click on a main window button: the main window is active, then the
    // dialog comes to the front and takes the activation.
    void OpenFromMain(int osc)
    {
        // Going to the main window first makes the dialog's activation a real change even when the
        // dialog was already in front. A fatal failure in this helper returns only from the
        // helper, not from the calling test.
        ASSERT_TRUE(Active(&main));
        dlg->OpenFor(osc);
        ASSERT_TRUE(Active(dlg.get()));
    }

    // Gives a reference to the dialog's own copy, not a snapshot, so call it again after each
    // step. With no working copy it records a failure and hands back a table of zeros, so the test
    // goes on instead of dereferencing null.
    const WaveTable& Work()
    {
        static const WaveTable none{};
        EXPECT_NE(dlg->WorkTable(), nullptr);
        return dlg->WorkTable() ? *dlg->WorkTable() : none;
    }
};

TEST_F(ShapeEditorTest, OpeningShowsACopyOfTheOscillatorsTableWithTheFixedCaption)
{
    EXPECT_FALSE(dlg->isVisible());
    // The working copy exists only while the dialog is shown; later tests use null here as the
    // sign that it was given up on closing.
    EXPECT_EQ(dlg->WorkTable(), nullptr);
    OpenFromMain(2);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->EditOsc(), 2);
    EXPECT_EQ(dlg->EditKind(), wkSine);
    EXPECT_EQ(Work(), prog.Editor.Table(2));
    // The caption names oscillator 1 although oscillator 2 was opened. The text is the same for
    // both, so it cannot be used to tell which one is being edited.
    EXPECT_EQ(dlg->windowTitle(), "Oscillator 1 - More Settings...");
    EXPECT_EQ(dlg->size(), QSize(427, 323));
    // With 85 rows, numbered 0 to 84, the centre is row 42. The drawing tests build on that row
    // and on the 409 columns.
    EXPECT_EQ(dlg->SettingPBox()->picture().size(), QSize(409, 85));
    // Only the group's title is in Arial; what it holds keeps the window's font.
    auto* label3 = dlg->findChild<QLabel*>("Label3");
    ASSERT_NE(label3, nullptr);
    EXPECT_EQ(label3->text(), "Proportional Stretch:");
    EXPECT_TRUE(label3->font().bold());
    EXPECT_FALSE(label3->font().italic());
    EXPECT_EQ(label3->font().family(), dlg->font().family());
}

TEST_F(ShapeEditorTest, PulseOpeningChecksUpperOnlyWhenTheBoxWasUnchecked)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkPulse; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Upper = 0; });
    OpenFromMain(1);
    EXPECT_TRUE(ui().Bool1CB->isChecked());
    EXPECT_EQ(prog.Editor.Instrument().Osc1Upper, 1) << "checking the box runs its click handling";
    ui().CancelButton->click();
    EXPECT_EQ(prog.Editor.Instrument().Osc1Upper, 0) << "Cancel puts back the value saved before the show";

    // The box stays checked from the last use: the flag keeps its value,
    // even False.
    OpenFromMain(1);
    // Cancel restored the record but not the box. Checking a box that is already checked signals
    // nothing, so the click handling does not run this time and the flag stays 0 beside a checked
    // box.
    EXPECT_TRUE(ui().Bool1CB->isChecked());
    EXPECT_EQ(prog.Editor.Instrument().Osc1Upper, 0);
}

TEST_F(ShapeEditorTest, ControlsAreSetUpByTheKind)
{
    struct Case {
        std::uint8_t kind;
        bool r1;
        float scale; // 0: keeps the previous factor
        bool bools;
    };
    const Case cases[] = {
        {wkSine, false, 0, false},          {wkSquare, false, 0, false},
        {wkSawTooth, false, 0, false},      {wkTriangular, false, 0, false},
        {wkExponentialTooth, false, 0, false}, {wkSineSign, false, 0, false},
        {wkParabolicTooth, false, 0, false}, {wkRampTooth, false, 0, false},
        {wkLogarithmicTooth, true, 0.02f, false}, {wkSquareDutyCycle, true, 0.01998f, false},
        {wkPulse, true, 0.009995f, true},   {wkCircular, true, 0.1998f, false},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(c.kind));
        // Read before the opening, because rows with scale 0 expect exactly this value afterwards.
        // Zero can serve as the marker since no kind in the list has it as a factor.
        float before = dlg->Param1Scale();
        test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = c.kind; });
        OpenFromMain(1);
        EXPECT_EQ(ui().R1SB->isEnabled(), c.r1);
        EXPECT_FALSE(ui().R2SB->isEnabled());
        EXPECT_EQ(ui().Bool1CB->isEnabled(), c.bools);
        EXPECT_EQ(ui().Bool2CB->isEnabled(), c.bools);
        EXPECT_EQ(dlg->Param1Scale(), c.scale != 0 ? c.scale : before);
        // Hides the dialog so that the next case is a new show. Opening it while it is still
        // visible would skip the set-up being tested.
        ui().CancelButton->click();
    }
}

TEST_F(ShapeEditorTest, CustomNoneAndUnknownCodesKeepWhatTheLastOpeningSetUp)
{
    // The very first opening: the designed states, all enabled.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkCustom; });
    OpenFromMain(1);
    EXPECT_TRUE(ui().R1SB->isEnabled());
    EXPECT_TRUE(ui().R2SB->isEnabled());
    EXPECT_TRUE(ui().Bool1CB->isEnabled());
    EXPECT_TRUE(ui().Bool2CB->isEnabled());
    // R1SB changes nothing in the record; the boxes still set the flags.
    const Real48 param1 = prog.Editor.Instrument().Osc1Param1;
    ui().R1SB->setValue(777);
    EXPECT_EQ(prog.Editor.Instrument().Osc1Param1, param1);
    // Flipping the present state guarantees a change, and with it a signal, whatever state the box
    // was in.
    ui().Bool2CB->setChecked(!ui().Bool2CB->isChecked());
    EXPECT_EQ(prog.Editor.Instrument().Osc1Lower, ui().Bool2CB->isChecked() ? 1 : 0);
    ui().DoneButton->click();

    const std::uint8_t keepers[] = {wkNone, wkCustom, 13, 200};
    // The two predecessors leave opposite states: sine disables the bar and the boxes, pulse
    // enables them. A kind that set either state itself would fail after one of the two.
    for (std::uint8_t previous : {wkSine, wkPulse}) {
        for (std::uint8_t kind : keepers) {
            SCOPED_TRACE(std::to_string(previous) + " then " + std::to_string(kind));
            test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = previous; });
            OpenFromMain(1);
            ui().DoneButton->click();
            const float scale = dlg->Param1Scale();
            test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = kind; });
            OpenFromMain(1);
            EXPECT_EQ(ui().R1SB->isEnabled(), previous == wkPulse);
            EXPECT_FALSE(ui().R2SB->isEnabled());
            EXPECT_EQ(ui().Bool1CB->isEnabled(), previous == wkPulse);
            EXPECT_EQ(ui().Bool2CB->isEnabled(), previous == wkPulse);
            EXPECT_EQ(dlg->Param1Scale(), scale);
            ui().DoneButton->click();
        }
    }
}

TEST_F(ShapeEditorTest, Parameter1FollowsTheBarForFourKindsButNotThePicture)
{
    struct Case {
        std::uint8_t kind;
        float scale;
        long double offset;
        // Position times factor plus offset. For wkCircular that is 5000 x 0.1998 + 1 = 1000; for
        // wkPulse it is 5000 x 0.009995 = 49.975.
        long double atTop; // position 5000
    };
    const Case cases[] = {
        {wkLogarithmicTooth, 0.02f, 0, 100.0L},
        {wkSquareDutyCycle, 0.01998f, 0, 99.9L},
        {wkPulse, 0.009995f, 0, 49.975L},
        {wkCircular, 0.1998f, 1, 1000.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Kind = c.kind; });
        OpenFromMain(2);
        for (int p : {2, 5000, 2500}) { // each a change from the last
            ui().R1SB->setValue(p);
            // The factor is single precision: p x 0.02f is not p x 0.02.
            EXPECT_EQ(prog.Editor.Instrument().Osc2Param1, ToReal48(p * static_cast<long double>(c.scale) + c.offset)) << p;
            EXPECT_EQ(Work(), prog.Editor.Table(2)) << "the table is not rebuilt here";
        }
        ui().R1SB->setValue(5000);
        // The tolerance leaves room for the factor's single precision: a relative error of up to
        // about 6e-8 is about 6e-5 at a value of 1000.
        EXPECT_NEAR(static_cast<double>(ToExtended(prog.Editor.Instrument().Osc2Param1)), static_cast<double>(c.atTop), 1e-4);
        ui().DoneButton->click();
    }
    // Shows that the exact comparison above can tell the precisions apart: 5000 x 0.02f is about
    // 99.9999978, and a Real48 keeps that distinct from 100.
    EXPECT_NE(ToReal48(5000 * static_cast<long double>(0.02f)), ToReal48(100.0L));

    // Other kinds: the bar, even moved by the program, leaves the record.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Kind = wkSawTooth; });
    OpenFromMain(2);
    const TInstrumentRec rec = prog.Editor.Instrument();
    ui().R1SB->setValue(123);
    ui().R2SB->setValue(4000); // no handler at all
    EXPECT_EQ(prog.Editor.Instrument(), rec);
}

TEST_F(ShapeEditorTest, CancelPutsBackTheThreeSettingsOfTheLastClick)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Kind = wkPulse; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Param1 = ToReal48(3.25L); });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Upper = 0; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Lower = 1; });
    const TInstrumentRec start = prog.Editor.Instrument();
    const WaveTable table = prog.Editor.Table(2);

    // Opening a pulse checks the upper box, which may already change the flag from 0 to 1. Cancel
    // must therefore return to the values from before the show, not to those the controls first
    // display.
    OpenFromMain(2);
    ui().R1SB->setValue(4321);
    // Each box is set both ways, so the last call is a change whatever the box held before. Upper
    // ends at 1 and Lower at 0, both the opposite of their starting values.
    ui().Bool1CB->setChecked(false);
    ui().Bool1CB->setChecked(true);
    ui().Bool2CB->setChecked(true);
    ui().Bool2CB->setChecked(false);
    ui().MirrorButton->click();
    EXPECT_EQ(prog.Editor.Instrument().Osc2Lower, 0);
    EXPECT_NE(prog.Editor.Instrument(), start);
    ui().CancelButton->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->WorkTable(), nullptr);
    EXPECT_EQ(prog.Editor.Instrument(), start);
    EXPECT_EQ(prog.Editor.Table(2), table);

    // A second click while shown takes a new copy of the settings.
    OpenFromMain(2);
    // For a pulse, position 100 stores about 0.9995 and position 200 about 1.999. Cancel has to
    // return to the first, the value at the second click, and not to the one from before the
    // dialog was shown.
    ui().R1SB->setValue(100);
    const Real48 atClick = prog.Editor.Instrument().Osc2Param1;
    OpenFromMain(2);
    ui().R1SB->setValue(200);
    ui().CancelButton->click();
    EXPECT_EQ(prog.Editor.Instrument().Osc2Param1, atClick);
}

TEST_F(ShapeEditorTest, OkWritesTheWorkingCopyAndTheNextRenderingCarriesIt)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkCircular; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(0.05L); });
    // The tables are filled with sines although oscillator 1's kind is wkCircular. The kind is
    // there only so that the bar changes parameter 1; the rendering gets its waves from the tables
    // passed in.
    test::WithTable(prog, 1, [&](WaveTable& t) { BuildWaveTable(prog.Editor.Instrument(), 1, wkSine, t); });
    test::WithTable(prog, 2, [&](WaveTable& t) { BuildWaveTable(prog.Editor.Instrument(), 2, wkSine, t); });
    const WaveTable original = prog.Editor.Table(1);
    const auto before = Render(prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));

    OpenFromMain(1);
    ui().R1SB->setValue(10);
    const Real48 param1 = prog.Editor.Instrument().Osc1Param1;
    ui().MirrorButton->click();
    EXPECT_EQ(prog.Editor.Table(1), original) << "the modifiers act on the copy only";
    ui().DoneButton->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->WorkTable(), nullptr);
    EXPECT_EQ(prog.Editor.Table(1), Negated(original));
    EXPECT_EQ(prog.Editor.Instrument().Osc1Param1, param1) << "the record keeps the change";

    const auto after = Render(prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    // Differing from the earlier bytes is not enough, since parameter 1 changed as well. Rendering
    // the negated original with the present record gives the exact bytes that a correctly written
    // table must produce.
    EXPECT_EQ(after, Render(prog.Editor.Instrument(), Negated(original), prog.Editor.Table(2)));
}

TEST_F(ShapeEditorTest, StretchesStartAgainFromTheOscillatorsTable)
{
    const WaveTable& t = prog.Editor.Table(1); // entry i holds i
    OpenFromMain(1);

    ui().PropStretchSB->setValue(100);
    EXPECT_EQ(Work(), t) << "k = 1";
    ui().PropStretchSB->setValue(1);
    EXPECT_EQ(Work()[0], 0);
    EXPECT_EQ(Work()[WaveTableLength - 1], 371) << "the first 372 entries over the whole period";
    EXPECT_TRUE(std::is_sorted(Work().begin(), Work().end()));

    ui().CustStretchSB->setValue(100);
    EXPECT_EQ(Work()[0], 1);
    // Proves that this stretch did not build on the previous one: that left no value above 371, so
    // 898 can only come from the oscillator's own table.
    EXPECT_EQ(*std::max_element(Work().begin(), Work().end()), 898);
    ui().CustStretchSB->setValue(0);
    EXPECT_TRUE(std::all_of(Work().begin(), Work().end(), [](int v) { return v == 1; }))
        << "a flat line at entry 1";

    // Mirror followed by a stretch: the mirror is gone.
    ui().MirrorButton->click();
    EXPECT_EQ(Work()[5], -1);
    ui().PropStretchSB->setValue(250);
    WaveTable expected = t;
    // The bar counts hundredths, so 250 is a factor of 2.5, just as 100 was a factor of 1.
    ProportionalStretch(expected, ToReal48(2.5L));
    EXPECT_EQ(Work(), expected);

    // The rearrangements build on whatever the copy holds.
    ui().MirrorButton->click();
    ui().ReverseButton->click();
    ui().BellButton->click();
    // The same three steps in the same order on a table that already holds the stretch, since the
    // buttons work on the current copy while the bars start afresh.
    MirrorWave(expected);
    ReverseWave(expected);
    BellWave(expected);
    EXPECT_EQ(Work(), expected);
}

TEST_F(ShapeEditorTest, ResetShapeLowersBothBarsAndRefills)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkLogarithmicTooth; });
    OpenFromMain(1);
    ui().R1SB->setValue(300);
    // Taken after the parameter bar has moved, so the last check shows that the reset leaves that
    // change in the record.
    const TInstrumentRec rec = prog.Editor.Instrument();
    ui().CustStretchSB->setValue(40);
    ui().PropStretchSB->setValue(700);
    ui().BellButton->click();
    ui().ResetB->click();
    EXPECT_EQ(ui().CustStretchSB->value(), 0);
    EXPECT_EQ(ui().PropStretchSB->value(), 1);
    // The custom stretch at 0 would by itself leave a flat line at entry 1, so the refill has to
    // have the last word over anything the lowered bars trigger.
    EXPECT_EQ(Work(), prog.Editor.Table(1));
    EXPECT_EQ(prog.Editor.Instrument(), rec);
}

TEST_F(ShapeEditorTest, TheCopyIsRefilledWheneverTheDialogIsActivatedAgain)
{
    OpenFromMain(1);
    ui().MirrorButton->click();
    EXPECT_EQ(Work(), Negated(prog.Editor.Table(1)));

    // Over to the main window, which picks a new waveform meanwhile.
    ASSERT_TRUE(Active(&main));
    EXPECT_EQ(Work(), Negated(prog.Editor.Table(1))) << "leaving the dialog refills nothing";
    test::WithTable(prog, 1, [](WaveTable& t) { t.fill(0); });
    test::WithTable(prog, 1, [&](WaveTable& t) { t[0] = PeakAmplitude; });
    ASSERT_TRUE(Active(dlg.get()));
    EXPECT_EQ(Work(), prog.Editor.Table(1));
    // ... and drawn: the flat line at the centre row 42.
    const QImage& pic = dlg->SettingPBox()->picture();
    // The peak sits in entry 0, which only the leftmost columns read, so column 200 shows the
    // zeros of the new table. The ramp shown before would not be flat.
    EXPECT_EQ(pic.pixel(200, 42), qRgb(0, 0, 0));
    EXPECT_NE(pic.pixel(200, 2), qRgb(0, 0, 0));

    // A mirror, then a click on the main window and back: the mirror is gone
    // from the copy, and the oscillator's table never had it.
    ui().MirrorButton->click();
    ASSERT_TRUE(Active(&main));
    ASSERT_TRUE(Active(dlg.get()));
    EXPECT_EQ(Work(), prog.Editor.Table(1));
    EXPECT_EQ(prog.Editor.Table(1)[0], PeakAmplitude);
}

TEST_F(ShapeEditorTest, TheDrawingShowsTheWorkingCopy)
{
    test::WithTable(prog, 1, [](WaveTable& t) { t.fill(0); });
    // Entry 1 falls between the entries the box reads, so the peak is in the copy but the first
    // drawing is still a flat centre line.
    test::WithTable(prog, 1, [&](WaveTable& t) { t[1] = PeakAmplitude; });
    OpenFromMain(1);
    // Bound once and read after every later change, so these checks depend on picture() handing
    // out the live image.
    const QImage& pic = dlg->SettingPBox()->picture();
    EXPECT_EQ(pic.pixel(200, 42), qRgb(0, 0, 0));
    // Moving to 1 first makes the step to 0 a change; a bar set to the value it already has
    // signals nothing.
    ui().CustStretchSB->setValue(1);
    ui().CustStretchSB->setValue(0);
    EXPECT_EQ(pic.pixel(200, 2), qRgb(0, 0, 0)) << "entry 1 everywhere: full scale on row 2";
    EXPECT_NE(pic.pixel(200, 42), qRgb(0, 0, 0));
    ui().MirrorButton->click();
    // Full scale is 40 rows either side of the centre: 42 - 40 = 2 for the positive peak and 42 +
    // 40 = 82 once mirrored.
    EXPECT_EQ(pic.pixel(200, 82), qRgb(0, 0, 0));
    EXPECT_NE(pic.pixel(200, 2), qRgb(0, 0, 0));
}

TEST_F(ShapeEditorTest, TheBoxReadsAboutEveryEleventhEntryAndNoneAfter4398)
{
    // 409 columns read entries 0, 0, 11, 22, 32, ..., 4387, 4398.
    struct Case {
        int entry;
        bool shown;
    };
    // The entries read fit a step of about 10.8 per column: 10.8, 21.6 and 32.4 round to 11, 22
    // and 32. Neighbours such as 10, 12 and 33 are therefore passed over.
    const Case cases[] = {{0, true},     {11, true},    {22, true},    {32, true},    {4387, true},
                          {4398, true},  {1, false},    {10, false},   {12, false},   {33, false},
                          {4388, false}, {4399, false}, {4405, false}, {4409, false}};
    test::WithTable(prog, 1, [](WaveTable& t) { t.fill(0); });
    OpenFromMain(1);
    // A copy, not a reference, so it stays the baseline while the box is redrawn for each case.
    const QImage flat = dlg->SettingPBox()->picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        test::WithTable(prog, 1, [](WaveTable& t) { t.fill(0); });
        test::WithTable(prog, 1, [&](WaveTable& t) { t[c.entry] = PeakAmplitude; });
        ui().ResetB->click(); // refill and draw
        const QImage& pic = dlg->SettingPBox()->picture();
        int topColumns = 0;
        for (int x = 0; x < pic.width(); ++x)
            topColumns += pic.pixel(x, 2) == qRgb(0, 0, 0);
        // Tests for more than none rather than exactly one, because entry 0 is read by two
        // columns.
        EXPECT_EQ(topColumns > 0, c.shown);
        EXPECT_EQ(pic == flat, !c.shown);
    }
}

TEST_F(ShapeEditorTest, SwitchingOscillatorsWhileShownSkipsTheSetUp)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkPulse; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Kind = wkSine; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Upper = 0; });
    // From the main window, and (no activation in between) from the dialog
    // itself being active: either way the copy comes from the new table.
    for (bool fromMain : {true, false}) {
        SCOPED_TRACE(fromMain);
        // Set anew in each pass so both start from the same value, which the bar must then leave
        // alone.
        test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Param1 = ToReal48(7.0L); });
        OpenFromMain(1);
        ui().Bool1CB->setChecked(false); // FormShow would check it again
        ui().MirrorButton->click();
        // Taken after oscillator 1's flag was changed. The second opening saves oscillator 2's
        // settings, so Cancel undoes only those and this record, oscillator 1's change included,
        // must come back whole.
        const TInstrumentRec osc1Done = prog.Editor.Instrument();
        if (fromMain) {
            OpenFromMain(2);
        } else {
            ASSERT_TRUE(dlg->isActiveWindow());
            dlg->OpenFor(2);
        }
        EXPECT_EQ(dlg->EditOsc(), 2);
        EXPECT_EQ(dlg->EditKind(), wkSine);
        EXPECT_EQ(Work(), prog.Editor.Table(2));
        EXPECT_FALSE(ui().Bool1CB->isChecked());
        EXPECT_TRUE(ui().R1SB->isEnabled()) << "the set-up stays that of oscillator 1's kind";
        EXPECT_TRUE(ui().Bool1CB->isEnabled());
        EXPECT_EQ(dlg->Param1Scale(), 0.009995f);
        EXPECT_EQ(dlg->windowTitle(), "Oscillator 1 - More Settings...");

        ui().R1SB->setValue(ui().R1SB->value() + 1);
        EXPECT_EQ(prog.Editor.Instrument().Osc2Param1, ToReal48(7.0L)) << "EditKind is sine";
        ui().Bool1CB->setChecked(true);
        // The box handler writes to whichever oscillator is being edited and does not look at the
        // kind, unlike the bar, which does nothing for a sine.
        EXPECT_EQ(prog.Editor.Instrument().Osc2Upper, 1);
        EXPECT_EQ(prog.Editor.Instrument().Osc1Upper, osc1Done.Osc1Upper);
        ui().CancelButton->click();
        EXPECT_EQ(prog.Editor.Instrument(), osc1Done);
        EXPECT_EQ(prog.Editor.Table(1), Ramp(1)) << "the mirror went with the first copy";
    }
}

TEST_F(ShapeEditorTest, ReopeningForTheOtherOscillatorRefillsBeforeAnyActivationArrives)
{
    // The window system may delay the activation, or refuse it (a minimised
    // dialog, focus-stealing rules): OK must still write the new
    // oscillator's copy, never the old one's.
    OpenFromMain(1);
    ui().MirrorButton->click();
    ASSERT_TRUE(Active(&main));
    dlg->OpenFor(2); // no events delivered from here on
    EXPECT_EQ(dlg->EditOsc(), 2);
    EXPECT_EQ(Work(), prog.Editor.Table(2));
    ui().DoneButton->click();
    // A stale copy would be caught here: it would hold the mirrored ramp, -5 at entry 5, where
    // table 2 has -15.
    EXPECT_EQ(prog.Editor.Table(2), Ramp(-3));
    EXPECT_EQ(prog.Editor.Table(1), Ramp(1));
}

TEST_F(ShapeEditorTest, TheTitleBarCloseHidesWithNeitherButtonsEffect)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Kind = wkPulse; });
    OpenFromMain(1);
    ui().R1SB->setValue(2000);
    ui().MirrorButton->click();
    const TInstrumentRec rec = prog.Editor.Instrument();
    EXPECT_TRUE(dlg->close());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->WorkTable(), nullptr);
    // The parameter set by the bar stays in the record, as after OK, while the mirror never
    // reaches the table, as after Cancel.
    EXPECT_EQ(prog.Editor.Instrument(), rec);
    EXPECT_EQ(prog.Editor.Table(1), Ramp(1));

    // The next opening is a new show, with a new copy and a new set-up.
    ui().Bool1CB->setChecked(false);
    OpenFromMain(1);
    // The box was unchecked while the dialog was hidden, so finding it checked shows that the
    // set-up ran again.
    EXPECT_TRUE(ui().Bool1CB->isChecked());
    EXPECT_EQ(Work(), prog.Editor.Table(1));
}

} // namespace

// The main window driven headless: start-up, every control's mapping, the
// edit box rules, loading and saving, the waveform menus, copy and swap, the
// displays and the error box.

#include "files/config.h"
#include "dialogs/error_box.h"
#include "dialogs/file_dialog.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "edit/program.h"
#include "dsp/real48.h"
#include "render/renderer.h"
#include "windows/main_window.h"
#include "ui_main_window.h"
#include "view/wave_box.h"
#include "dsp/wave_kind.h"
#include "edit/set_control.h"
#include "../engine/record_image.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

using test::Bytes;
using test::Image;

// Gives the six bytes a value takes as a Real48, in the order they are stored, so an expectation
// compares bit patterns and not rounded numbers.
Bytes R48(long double x)
{
    Real48 r = ToReal48(x);
    return Bytes(r.b.begin(), r.b.end());
}

// The image with the bytes after each string's text cleared: a shorter text
// stored into a string leaves them as they were.
Bytes Settings(TInstrumentRec rec)
{
    // size() is the length of the text now held and chars is the whole fixed buffer, so the fill
    // runs from the first unused character to the buffer's end. The record came in by value, so
    // the editor's own strings keep their bytes.
    auto clear = [](auto& str) { std::fill(str.chars.begin() + static_cast<long>(str.size()), str.chars.end(), 0); };
    clear(rec.InstrName);
    clear(rec.Osc1CustomFile);
    clear(rec.Osc2CustomFile);
    return Image(rec);
}

// For a field that is already a Real48: converting it through a long double first could hide a
// difference in the stored bits.
Bytes Raw(Real48 r) { return Bytes(r.b.begin(), r.b.end()); }

// Both overloads return UTF-8 std::strings, so a mismatch prints as readable text in the test's
// output.
std::string Text(QLineEdit* e) { return e->text().toStdString(); }
std::string Text(QLabel* l) { return l->text().toStdString(); }

// Runs the whole window in a fresh current directory, with the error box and
// the file dialogs answered by the test.
class MainWindowTest : public test::MainWindowFixture {
protected:
    // Derived fixtures that need a prepared configuration file override this and call Start with
    // their own arguments, so the window is started once per test.
    void SetUp() override { Start(); }

    // Hands StartMainWindow a step that puts the configuration in place. With neither argument
    // given the step does nothing, and the program finds no TPHINIT.CFG. When configIsDirectory is
    // set, config is ignored.
    void Start(const std::optional<Bytes>& config = std::nullopt, bool configIsDirectory = false)
    {
        StartMainWindow([&] {
            if (configIsDirectory)
                fs::create_directory("TPHINIT.CFG");
            else if (config)
                test::WriteBytes("TPHINIT.CFG", *config);
        });
    }

    // Loads a record through "Open Instrument...".
    void Load(const TInstrumentRec& rec, const std::string& name = "load.tph")
    {
        // The file must exist and the answer must be queued before the action is triggered,
        // because the dialog asks for its answer inside trigger(). The load has finished, or
        // reported its error, when this method returns.
        SaveInstrument(Path(name), rec);
        Answer(Path(name));
        u->OpenInstrumentAction->trigger();
    }
};

// ------------------------------------------------------------- start-up

TEST_F(MainWindowTest, StartsWithDefaultsSilentTablesAndDesignLabels)
{
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Image(prog.Editor.Instrument()), Image(FreshInstrument()));
    // The record says sine for both oscillators although no table has been built yet. That is why
    // the tables are compared with an all-zero WaveTable and the labels still read "None".
    EXPECT_EQ(prog.Editor.Instrument().Osc1Kind, wkSine);
    EXPECT_EQ(prog.Editor.Instrument().Osc2Kind, wkSine);
    EXPECT_EQ(prog.Editor.Table(1), WaveTable{});
    EXPECT_EQ(prog.Editor.Table(2), WaveTable{});
    EXPECT_EQ(Text(u->Osc1TextInfo), "None");
    EXPECT_EQ(Text(u->Osc2TextInfo), "None");

    struct Bar {
        QScrollBar* bar;
        int position;
    };
    // These positions are what the default record comes to on each bar's scale. For example
    // SmoPower 550 stands for 550 * 0.002 + 1 = 2.1, and SliRatio 233 is 0.007 / 0.00003 = 233.3
    // rounded.
    for (const Bar& b : {Bar{u->Osc1FreqSB, 220}, Bar{u->Osc2FreqSB, 110}, Bar{u->O1AmplSB, 100},
                         Bar{u->O2AmplSB, 100}, Bar{u->O1AttackSB, 0}, Bar{u->O1DecaySB, 0},
                         Bar{u->O2AttackSB, 0}, Bar{u->O2DecaySB, 0}, Bar{u->SmoPower, 550},
                         Bar{u->PPPowSB, 10}, Bar{u->PinchThresholdSlider, 10}, Bar{u->SliRatio, 233},
                         Bar{u->OverDriveSB, 1}, Bar{u->AttenuateSB, 1}})
        EXPECT_EQ(b.bar->value(), b.position) << b.bar->objectName().toStdString();
    EXPECT_EQ(Text(u->Osc1EBFreq), "220.0");
    EXPECT_EQ(Text(u->Osc2EBFreq), "110.0");
    EXPECT_EQ(Text(u->IntMul), "2.2");
    EXPECT_EQ(Text(u->DivFact), "1.1");
    // The sliders that moved from their design positions relabelled
    // themselves; OverDrive and Attenuator did not move.
    EXPECT_EQ(Text(u->SmText), "2.100");
    // The label shows the value of the position, 233 * 0.00003 = 0.00699, and not the 0.007 that
    // led to it.
    EXPECT_EQ(Text(u->SText), "0.00699");
    EXPECT_EQ(Text(u->OText), "1.00");
    EXPECT_EQ(Text(u->AText), "1.000");
    EXPECT_EQ(Text(u->O1AmpText), "Amp: 1.00x");
    EXPECT_EQ(Text(u->O1AText), "0.000 sec");
    EXPECT_TRUE(u->SmoCBox->isChecked());
    EXPECT_TRUE(u->SlideEnabledBox->isChecked());
    EXPECT_TRUE(u->AAutoSync->isChecked());
    EXPECT_FALSE(u->PPCBox->isChecked());
    EXPECT_FALSE(u->O1EnvCBox->isChecked());
}

TEST_F(MainWindowTest, WindowIsFixedSizeWithTheDesignedClientAreaAndMenus)
{
    // The two escaped bytes are the UTF-8 form of one character, the sharp s, so the expected
    // title has to go through fromUtf8 to become a single QChar.
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Tessaphon 0.93\xC3\x9F"));
    EXPECT_EQ(u->centralwidget->size(), QSize(592, 519));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window; the
    // missing maximize button in the next check closes the other way to do it.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(u->PaintBox1->size(), QSize(220, 106));
    EXPECT_EQ(u->PaintBox2->size(), QSize(220, 106));
    EXPECT_EQ(u->Panel3->geometry(), QRect(6, 24, 232, 118));
    EXPECT_EQ(u->Panel4->geometry(), QRect(354, 24, 232, 118));
    EXPECT_EQ(u->SwapOscil->toolTip().toStdString(), "Il salame e' buono se mangiato con il pane!");

    std::vector<std::string> osc1;
    // Separators have no text of their own, so they are written as "-" to let one list check both
    // the items and the grouping. The ampersands of the shortcuts are part of the text compared.
    for (QAction* a : u->Oscillator1->actions())
        osc1.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    const std::vector<std::string> expected = {
        "Sine", "Square", "Saw Tooth", "Triangular", "Exponential Tooth", "Logarithmic Tooth",
        "Square + DutyCycle", "Pulse", "Parabolic Tooth", "Circular", "Ramp Tooth", "None",
        "Custom...", "-", "Save &WaveForm..."};
    EXPECT_EQ(osc1, expected);
    std::vector<std::string> file;
    for (QAction* a : u->File1->actions())
        file.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(file, (std::vector<std::string>{"&Reset Synth", "&Presets", "&Open Instrument...", "Open Rece&nt",
                                              "Reopen &Last Session", "Sa&ve", "&Save Instrument...", "-",
                                              "Save &As Sample...", "Expor&t Variations...",
                                              "&Export Options...", "-",
                                              "&Instrument/Sample Settings...", "-",
                                              "E&xit Tessaphon"}));
}

TEST_F(MainWindowTest, SavingRightAfterStartUpWritesTheDefaultsFile)
{
    // The name is given without an extension. The dialog's rule completes it, so the file to read
    // back is fresh.TPH.
    Answer(Path("fresh"));
    u->SaveInstrumentAction->trigger();
    ASSERT_TRUE(errors.empty());
    const Bytes file = test::ReadBytes(Path("fresh.TPH"));
    // An ASSERT, because the checks below index up to byte 455 and would read past the end of a
    // shorter file.
    ASSERT_EQ(file.size(), 456u);
    // These are the bytes the slider test finds in SlideRatio at position 233: the saved file
    // holds the value the slider wrote at start-up, 0.00699, and not 0.007.
    EXPECT_EQ(Bytes(file.begin() + 420, file.begin() + 426), (Bytes{0x79, 0x14, 0xB3, 0x5E, 0x0C, 0x65}));
    EXPECT_EQ(Bytes(file.begin() + 58, file.begin() + 64), (Bytes{0x88, 0, 0, 0, 0, 0x5C}));
    EXPECT_EQ(Bytes(file.begin() + 442, file.begin() + 448), (Bytes{0x82, 0xCD, 0xCC, 0xCC, 0xCC, 0x0C}));
    EXPECT_EQ(file[0], 0x56);
    EXPECT_EQ(file[1], 0x01);
    EXPECT_EQ(file[10], 39);
    // Checked one by one so that a failure names its offset. The comparison of the whole image at
    // the end would also fail, but with 456 bytes to search through.
    for (int gap : {50, 51, 83, 385, 386, 387, 397, 405, 419, 427, 441, 454, 455})
        EXPECT_EQ(file[gap], 0) << "byte " << gap;
    for (int i = 101; i < 229; ++i)
        ASSERT_EQ(file[i], 0) << "byte " << i;
    EXPECT_EQ(file, Image(FreshInstrument()));
}

// ------------------------------------------------------------- configuration

TEST_F(MainWindowTest, MissingConfigurationIsCreatedWithTheProgramFolder)
{
    // The program has to write this file itself, since SetUp put none there. Its content is the
    // bare folder name, with no line end after it.
    const Bytes cfg = test::ReadBytes(Path("TPHINIT.CFG"));
    const std::string text(cfg.begin(), cfg.end());
    EXPECT_EQ(text, ProgramDir());
    // back() on an empty string is undefined, so the test must stop here if nothing was written.
    // The closing slash matters because WorkDir is expected to be the same text, slash included.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '/');
    EXPECT_EQ(prog.WorkDir, text);
}

// One configuration file and the working directory it should give. The content is a std::string so
// that it can carry control characters and line ends exactly as they lie in the file.
struct ConfigCase {
    const char* name;
    std::string content;
    std::string workDir;
};

// The case's name stands for it in test listings; CTest takes it as the
// test's name, where the struct would show as a dump of its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class Configuration : public MainWindowTest, public ::testing::WithParamInterface<ConfigCase> {
protected:
    // Runs in place of the base SetUp, so the parameter's bytes are on disk as TPHINIT.CFG for the
    // one start of the window.
    void SetUp() override { Start(Bytes(GetParam().content.begin(), GetParam().content.end())); }
};

TEST_P(Configuration, FirstLineIsTheWorkingDirectory)
{
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(prog.WorkDir, GetParam().workDir);
    const Bytes after = test::ReadBytes(Path("TPHINIT.CFG"));
    // An existing file must come through the start unchanged, even when it is empty. Only a
    // missing one is created.
    EXPECT_EQ(std::string(after.begin(), after.end()), GetParam().content) << "the file is only read";
}

// The line ends at CR or at the character 0x1A, and a line feed alone does not end it:
// "/snd/\nmore\n" is taken whole as the directory. In the CtrlZ case the slash after \x1A also
// ends the escape, since a hex digit there would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Configuration,
    ::testing::Values(ConfigCase{"CrLf", "D:\\Samples\\\r\nsecond line\r\n", "D:\\Samples\\"},
                      ConfigCase{"Empty", "", ""},
                      ConfigCase{"LineFeedsOnly", "/snd/\nmore\n", "/snd/\nmore\n"},
                      ConfigCase{"CtrlZ", std::string("/a/\x1A/b/"), "/a/"},
                      ConfigCase{"NoLineEnd", "/work/dir/", "/work/dir/"}));

class UnreadableConfiguration : public MainWindowTest {
protected:
    // A directory bearing the configuration's name exists but cannot be read as a file, which
    // gives a read error where a missing file would simply be created.
    void SetUp() override { Start(std::nullopt, true); }
};

TEST_F(UnreadableConfiguration, ShowsTheErrorAndStartsWithAnEmptyWorkingDirectory)
{
    // The error is shown once and the start goes on: the record, the sliders and their labels must
    // be as complete as after a normal start, with just the working directory left empty.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    EXPECT_EQ(prog.WorkDir, "");
    EXPECT_EQ(Image(prog.Editor.Instrument()), Image(FreshInstrument()));
    EXPECT_EQ(Text(u->SText), "0.00699");
}

// ------------------------------------------------------------- sliders

struct SliderCase {
    // The bar and the label are object names looked up in the window, so a control renamed in the
    // form fails at the lookup. The field is a predicate because the fields have different types,
    // integers for the times and Real48 for the rest.
    const char* bar;
    int position;
    const char* label;   // nullptr: no label
    std::string shown;
    std::function<bool(const TInstrumentRec&)> field;
};

TEST_F(MainWindowTest, SlidersWriteTheirFieldsAndLabels)
{
    // Makes a predicate that demands the exact Real48 of v. The formulas in the table are computed
    // in long double, so they are rounded once, on the way to Real48.
    auto r48 = [](long double v) { return [v](Real48 f) { return f == ToReal48(v); }; };
    // Attack is position * 2 ms (1234 gives 2468) and decay position * 8 ms (30000 gives 240000).
    // OverDrive and Attenuate count from position 1: 1000 gives 999 * 0.01 + 1 = 10.99 and 1 - 999
    // * 0.001 = 0.001. Every row has to move its bar away from where it stands, because setValue
    // with the current value emits no signal and writes nothing.
    const std::vector<SliderCase> cases = {
        {"O1AttackSB", 1234, "O1AText", "2.468 sec", [](auto& r) { return r.Osc1Attack == 2468; }},
        {"O1DecaySB", 30000, "O1DText", "240.000 sec", [](auto& r) { return r.Osc1Decay == 240000; }},
        {"O2AttackSB", 15000, "O2AText", "30.000 sec", [](auto& r) { return r.Osc2Attack == 30000; }},
        {"O2DecaySB", 1, "O2DText", "0.008 sec", [](auto& r) { return r.Osc2Decay == 8; }},
        {"SmoPower", 1, "SmText", "1.002", [=](auto& r) { return r48(1 * 0.002L + 1)(r.SmoothPower); }},
        {"SmoPower", 10000, "SmText", "21.000", [=](auto& r) { return r48(21)(r.SmoothPower); }},
        {"SliRatio", 1, "SText", "0.00003", [=](auto& r) { return r48(0.00003L)(r.SlideRatio); }},
        {"SliRatio", 10000, "SText", "0.30000", [=](auto& r) { return r48(10000 * 0.00003L)(r.SlideRatio); }},
        {"OverDriveSB", 1000, "OText", "10.99", [=](auto& r) { return r48(999 * 0.01L + 1)(r.OverDrive); }},
        {"AttenuateSB", 1000, "AText", "0.001", [=](auto& r) { return r48(1 - 999 * 0.001L)(r.Attenuate); }},
        {"AttenuateSB", 2, "AText", "0.999", [=](auto& r) { return r48(1 - 0.001L)(r.Attenuate); }},
        {"O1AmplSB", 1000, "O1AmpText", "Amp: 10.00x", [=](auto& r) { return r48(10)(r.Osc1Ampl); }},
        {"O1AmplSB", 0, "O1AmpText", "Amp: 0.00x", [](auto& r) { return ToExtended(r.Osc1Ampl) == 0; }},
        {"O2AmplSB", 333, "O2AmpText", "Amp: 3.33x", [=](auto& r) { return r48(333 * 0.01L)(r.Osc2Ampl); }},
        {"Osc1FreqSB", 440, "Osc1EBFreq", "440.0", [=](auto& r) { return r48(440)(r.Osc1Freq); }},
        {"Osc2FreqSB", 32000, "Osc2EBFreq", "32000.0", [=](auto& r) { return r48(32000)(r.Osc2Freq); }},
        {"Osc2FreqSB", 1, "Osc2EBFreq", "1.0", [=](auto& r) { return r48(1)(r.Osc2Freq); }},
        {"PPPowSB", 100, nullptr, "", [=](auto& r) { return r48(100)(r.PinchPower); }},
        {"PinchThresholdSlider", 0, nullptr, "", [](auto& r) { return ToExtended(r.PinchThreshold) == 0; }},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(std::string(c.bar) + " at " + std::to_string(c.position));
        // findChild returns null for an unknown name or another type, hence the ASSERT before the
        // pointer is used.
        auto* bar = form->findChild<QScrollBar*>(c.bar);
        ASSERT_NE(bar, nullptr);
        bar->setValue(c.position);
        EXPECT_TRUE(c.field(prog.Editor.Instrument()));
        if (c.label) {
            QObject* o = form->findChild<QObject*>(c.label);
            ASSERT_NE(o, nullptr);
            // Some of the labels are QLabels and some are edit boxes. Both have a "text" property,
            // so the check reads that and needs no cast.
            EXPECT_EQ(o->property("text").toString().toStdString(), c.shown);
        }
    }
    // SliRatio still stands at 10000 from the table, so the rows after it must not have touched
    // its field.
    EXPECT_EQ(Raw(prog.Editor.Instrument().SlideRatio), R48(10000 * 0.00003L));
    // Going back to 233 rounds to the same bytes as at start-up: a position determines its field
    // value, whatever path led there.
    u->SliRatio->setValue(233);
    EXPECT_EQ(Raw(prog.Editor.Instrument().SlideRatio), (Bytes{0x79, 0x14, 0xB3, 0x5E, 0x0C, 0x65}));
    EXPECT_EQ(Text(u->SText), "0.00699");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, SliderPositionsAreClampedToTheirRanges)
{
    // The bar clamps before it emits its signal, so the record receives 32000 and not the 40000
    // asked for.
    u->Osc1FreqSB->setValue(40000);
    EXPECT_EQ(u->Osc1FreqSB->value(), 32000);
    EXPECT_EQ(ToExtended(prog.Editor.Instrument().Osc1Freq), 32000);
    // Starting from 0 also fixes the arithmetic of the steps that follow: one page of ten gives
    // 0.10 and one more single step 0.11.
    u->O1AmplSB->setValue(-5);
    EXPECT_EQ(u->O1AmplSB->value(), 0);
    EXPECT_EQ(Text(u->O1AmpText), "Amp: 0.00x");
    // A key press moves by one, a page by ten.
    u->O1AmplSB->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Text(u->O1AmpText), "Amp: 0.10x");
    u->O1AmplSB->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Text(u->O1AmpText), "Amp: 0.11x");
}

TEST_F(MainWindowTest, CheckBoxesWriteTheirFlags)
{
    // Pairs a box with the record byte it controls through a pointer to member, so the same checks
    // run on both sides without a switch.
    struct Box {
        QCheckBox* box;
        Boolean TInstrumentRec::*field;
    };
    for (const Box& b : {Box{u->O1EnvCBox, &TInstrumentRec::Osc1EnvOn}, Box{u->O2EnvCBox, &TInstrumentRec::Osc2EnvOn},
                         Box{u->SmoCBox, &TInstrumentRec::SmoothOn}, Box{u->PPCBox, &TInstrumentRec::PinchOn},
                         Box{u->SlideEnabledBox, &TInstrumentRec::SlideOn}, Box{u->SliMode, &TInstrumentRec::SlideUpDown},
                         Box{u->AAutoSync, &TInstrumentRec::AutoSync}}) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        // The boxes start in different states, so the expectations are built from the state found.
        // A checked box is stored as exactly 1 and a cleared one as 0.
        const bool was = b.box->isChecked();
        EXPECT_EQ(prog.Editor.Instrument().*b.field, was ? 1 : 0);
        b.box->click();
        EXPECT_EQ(prog.Editor.Instrument().*b.field, was ? 0 : 1);
        // The way back goes through setChecked and not a click, so a change made by the program
        // has to reach the record as well. It also leaves the box as the next round expects it.
        b.box->setChecked(was);
        EXPECT_EQ(prog.Editor.Instrument().*b.field, was ? 1 : 0);
    }
}

// ------------------------------------------------------------- frequency rule

struct PasteCase {
    // sliderBefore decides which branch of the rule runs: whether the new text makes the slider
    // move. The remaining members are the state expected after the text has gone in.
    int sliderBefore;
    const char* text;
    int slider;
    std::string shown;
    long double field;
};

TEST_F(MainWindowTest, FrequencyRuleForPastedTexts)
{
    // A text that is not a number, or a value of 0 or less, becomes 32000. Otherwise the slider
    // takes the rounded value and the field the exact one: "220.4" from position 100 gives slider
    // 220, field 220.4, and a box showing "220.0" because the moving slider rewrote it. Leading
    // blanks are accepted, a trailing blank is not.
    const PasteCase cases[] = {
        {100, "440", 440, "440.0", 440},
        {100, "220.4", 220, "220.0", 220.4L},
        {220, "220.4", 220, "220.4", 220.4L}, // the slider does not move: the text stays
        {300, "  +.5e1", 5, "5.0", 5},
        {300, "e5", 32000, "32000.0", 32000},      // the value 0
        {300, "0", 32000, "32000.0", 32000},
        {300, "-5", 32000, "32000.0", 32000},
        {300, "32000", 32000, "32000.0", 32000},
        {300, "31999.9", 32000, "32000.0", 31999.9L}, // the slider rounds up, the field keeps v
        {300, "abc", 32000, "32000.0", 32000},
        {300, "5.", 32000, "32000.0", 32000},
        {300, "", 32000, "32000.0", 32000},
        {300, "5 ", 32000, "32000.0", 32000},
        {300, "0.4", 1, "1.0", 0.4L}, // position 0 clamps to 1: the slider moves
    };
    for (const PasteCase& c : cases) {
        for (int osc : {1, 2}) {
            SCOPED_TRACE(std::string("\"") + c.text + "\" into oscillator " + std::to_string(osc));
            QScrollBar* bar = osc == 1 ? u->Osc1FreqSB : u->Osc2FreqSB;
            QLineEdit* box = osc == 1 ? u->Osc1EBFreq : u->Osc2EBFreq;
            // A reference into the editor's record, bound before the change, so the comparison
            // below sees what the rule has written.
            const Real48& field = osc == 1 ? prog.Editor.Instrument().Osc1Freq : prog.Editor.Instrument().Osc2Freq;
            // The slider must be placed first, since it also rewrites the box and the field.
            // setText then delivers the whole text as one change, as a paste does.
            bar->setValue(c.sliderBefore);
            box->setText(c.text);
            EXPECT_EQ(bar->value(), c.slider);
            EXPECT_EQ(Text(box), c.shown);
            EXPECT_EQ(field, ToReal48(c.field));
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Typed key by key, the rule runs at every keystroke, but the box keeps the
// text as typed; Enter shows what the rule wrote for the last keystroke.
TEST_F(MainWindowTest, FrequencyRuleKeyByKey)
{
    // The steps share one box and build on each other: a step starts from the text, slider and
    // field the step before it left, so reordering or removing one changes the meaning of those
    // after it.
    struct Step {
        const char* keys; // "^" selects all first, "<" is backspace, "|" is Enter
        std::string shown;
        int slider;
        long double field;
    };
    // While "4.4" is being typed, "4." is no number and sends the slider to 32000. The next 4
    // brings it back to 4 with 4.4 in the field, and Enter then shows the slider's "4.0". In
    // "4.04" the slider already stands at 4 for the last key, so there is nothing for Enter to
    // show and the typed text remains.
    const Step steps[] = {
        {"^4", "4", 4, 4},            // the slider moves, the text stays
        {"4", "44", 44, 44},
        {"<", "4", 4, 4},
        {"<", "", 32000, 32000},      // emptied
        {"4.", "4.", 32000, 32000},   // ends in a point
        {"4", "4.4", 4, 4.4L},        // the typed fraction is the field
        {"|", "4.0", 4, 4.4L},        // the slider's text, as a paste would show
        {"^7", "7", 7, 7},
        {".", "7.", 32000, 32000},
        {"|", "32000.0", 32000, 32000},
        {"^<", "", 32000, 32000},
        {"|", "32000.0", 32000, 32000},
        {"^4.0", "4.0", 4, 4},
        {"4", "4.04", 4, 4.04L},      // the slider stays: the rule writes no text
        {"|", "4.04", 4, 4.04L},
    };
    u->Osc1EBFreq->setFocus();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        // The keys are sent singly, since the rule has to run for the texts in between as well.
        // The state is checked once, after the last key of the step.
        for (const char* k = s.keys; *k; ++k) {
            if (*k == '^')
                u->Osc1EBFreq->selectAll();
            else if (*k == '<')
                QTest::keyClick(u->Osc1EBFreq, Qt::Key_Backspace);
            else if (*k == '|')
                QTest::keyClick(u->Osc1EBFreq, Qt::Key_Return);
            else
                QTest::keyClicks(u->Osc1EBFreq, QString(QChar(*k)));
        }
        EXPECT_EQ(Text(u->Osc1EBFreq), s.shown);
        EXPECT_EQ(u->Osc1FreqSB->value(), s.slider);
        EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(s.field));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, FrequencyTooLargeForARealShowsOverflowAndKeepsTheField)
{
    // 500 gives the field a known value to keep. 1e40 is a valid number as text but lies beyond
    // the largest Real48, about 1.7e38, so the conversion fails before anything is stored.
    u->Osc1FreqSB->setValue(500);
    u->Osc1EBFreq->setText("1e40");
    ASSERT_EQ(errors, std::vector<std::string>{"Floating point overflow"});
    // Unlike a text that is no number, an overflow does not fall back to 32000: the box, the
    // slider and the field are all left alone.
    EXPECT_EQ(Text(u->Osc1EBFreq), "1e40");
    EXPECT_EQ(u->Osc1FreqSB->value(), 500);
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(500));
}

// ------------------------------------------------------------- factor rule

TEST_F(MainWindowTest, FactorRule)
{
    // The field is optional because a text that is not a number leaves the factor as it was, and
    // what that is depends on the row before.
    struct Case {
        const char* text;
        std::string shown;
        std::optional<long double> field; // nullopt: the previous value stays
    };
    // The bit pattern expected for 0.000001, the value that takes the place of zero in a factor.
    const Bytes tiny = {0x6D, 0xAF, 0x05, 0xBD, 0x37, 0x06};
    // Zero in any of these spellings is replaced by 0.000001, in the box too. "1e-50" belongs with
    // them because it is too small for a Real48 and becomes 0. Negative factors are accepted,
    // unlike negative frequencies, and an unreadable text stays in the box without effect.
    const Case cases[] = {
        {"0", "0.000001", 0.000001L}, {"-0", "0.000001", 0.000001L}, {"0e7", "0.000001", 0.000001L},
        {"abc", "abc", std::nullopt}, {"-3", "-3", -3.0L},           {"", "", std::nullopt},
        {"1.", "1.", std::nullopt},   {".25", ".25", 0.25L},         {"1e-50", "0.000001", 0.000001L},
        {"7", "7", 7.0L},
    };
    for (bool intMul : {true, false}) {
        QLineEdit* box = intMul ? u->IntMul : u->DivFact;
        const Real48& field = intMul ? prog.Editor.Instrument().IntMul : prog.Editor.Instrument().DivFact;
        for (const Case& c : cases) {
            SCOPED_TRACE(box->objectName().toStdString() + " \"" + c.text + "\"");
            // A copy on purpose: field is a reference, and comparing it with itself after the
            // change would hold whatever happened.
            const Real48 before = field;
            box->setText(c.text);
            EXPECT_EQ(Text(box), c.shown);
            EXPECT_EQ(field, c.field ? ToReal48(*c.field) : before);
        }
        // The last row left 7 in the factor, so this zero really changes the field before its
        // bytes are compared.
        box->setText("0");
        EXPECT_EQ(Raw(field), tiny);
    }
    EXPECT_TRUE(errors.empty());

    // A known value goes in first, so that the overflow of -1e39 can be seen to leave 2 in place.
    // The limit holds for the size of the number, whatever its sign.
    u->DivFact->setText("2");
    u->DivFact->setText("-1e39");
    EXPECT_EQ(errors, std::vector<std::string>{"Floating point overflow"});
    EXPECT_EQ(prog.Editor.Instrument().DivFact, ToReal48(2));
    EXPECT_EQ(Text(u->DivFact), "-1e39");
}

TEST_F(MainWindowTest, FactorRuleKeyByKey)
{
    // As in the frequency test, the steps form one continuous session in a single box. There is no
    // slider here, so the text and the factor are all there is to follow.
    struct Step {
        const char* keys; // "^" selects all first, "<" is backspace, "|" is Enter
        std::string shown;
        long double field;
    };
    // Typing "0.5" over a selection passes through "0", which stores 0.000001, and "0.", which is
    // no number and keeps that value, before 0.5 arrives. Had the rule rewritten the box at the
    // first key, the remaining keys would have landed behind "0.000001".
    const Step steps[] = {
        {"^-", "-", 1.1L},             // not a number yet: the factor stays
        {"3", "-3", -3},
        {"^1", "1", 1},
        {".", "1.", 1},                // ends in a point
        {"5", "1.5", 1.5L},
        {"|", "1.5", 1.5L},            // the rule wrote nothing: the text stays
        {"^0", "0", 0.000001L},        // replaced in the record, not under the typing
        {".", "0.", 0.000001L},
        {"5", "0.5", 0.5L},
        {"^0", "0", 0.000001L},
        {"|", "0.000001", 0.000001L},  // now the box shows it
        {"^", "0.000001", 0.000001L},
        {"<", "", 0.000001L},          // emptied
        {"e", "e", 0.000001L},
        {"5", "e5", 0.000001L},        // "e5" is 0
    };
    u->DivFact->setFocus();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        // One key at a time, so that half-typed texts such as "-" and "1." reach the rule too.
        for (const char* k = s.keys; *k; ++k) {
            if (*k == '^')
                u->DivFact->selectAll();
            else if (*k == '<')
                QTest::keyClick(u->DivFact, Qt::Key_Backspace);
            else if (*k == '|')
                QTest::keyClick(u->DivFact, Qt::Key_Return);
            else
                QTest::keyClicks(u->DivFact, QString(QChar(*k)));
        }
        EXPECT_EQ(Text(u->DivFact), s.shown);
        EXPECT_EQ(prog.Editor.Instrument().DivFact, ToReal48(s.field));
    }
    // All the typing went to DivFact, so the other factor must still hold its default.
    EXPECT_EQ(prog.Editor.Instrument().IntMul, ToReal48(2.2L));
    EXPECT_TRUE(errors.empty());
}

// ------------------------------------------------------------- reset and load

TEST_F(MainWindowTest, ResetSynthRestoresTheDefaultsButNotTablesOrNameLabels)
{
    // The changes below cover what the reset has to undo (sliders, edit boxes, a check box)
    // together with what it has to leave alone (the table and its label).
    u->Square1->trigger();
    u->SliRatio->setValue(500);
    u->SmoPower->setValue(550); // unchanged: SmText stays
    u->OverDriveSB->setValue(30);
    u->Osc1EBFreq->setText("123.25");
    u->IntMul->setText("9");
    u->O2EnvCBox->setChecked(true);
    // A copy of the built table, to compare with after the reset.
    const WaveTable square = prog.Editor.Table(1);

    u->ResetSynth1->trigger();
    // SliRatio was moved to 500, so the reset moves it back to 233, and that move overwrites the
    // default 0.007 with 233 * 0.00003 = 0.00699. The result is the same record as after start-up.
    EXPECT_EQ(Image(prog.Editor.Instrument()), Image(FreshInstrument()));
    EXPECT_EQ(prog.Editor.Table(1), square);
    // The label still says "Square" while the record says sine again, because the reset builds no
    // table and writes no caption.
    EXPECT_EQ(Text(u->Osc1TextInfo), "Square");
    EXPECT_EQ(Text(u->Osc1EBFreq), "220.0");
    EXPECT_EQ(Text(u->OText), "1.00");
    EXPECT_EQ(Text(u->IntMul), "2.2");

    // With the ratio slider already at 233 the reset keeps 0.007.
    u->ResetSynth1->trigger();
    // This time the slider does not move, so nothing writes over the 0.007 that the reset put into
    // the record. Two resets in a row therefore differ in this one field.
    EXPECT_EQ(prog.Editor.Instrument().SlideRatio, ToReal48(0.007L));
    TInstrumentRec expected = FreshInstrument();
    expected.SlideRatio = ToReal48(0.007L);
    EXPECT_EQ(Image(prog.Editor.Instrument()), Image(expected));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, LoadingAppliesTheRecordThroughTheControls)
{
    // A slider that moves while the record is applied writes back the value of its position, and
    // one that already stands there leaves the file's exact value in the record. The fields below
    // are chosen to take both ways, along with clamping and the rounding of the factor boxes.
    TInstrumentRec r = FreshInstrument();
    r.Osc1Kind = wkSquare;
    r.Osc2Kind = wkNone;
    r.Osc1Freq = ToReal48(220.4L);     // slider stays at 220: kept
    r.Osc2Freq = ToReal48(300.6L);     // slider moves: 301
    r.Osc1Ampl = ToReal48(2.504L);     // position 250: 2.50
    r.OverDrive = ToReal48(1.0L);      // slider already at 1: kept
    r.SmoothPower = ToReal48(0.5L);    // position -250 clamps to 1
    r.Osc1Attack = 40000;              // clamps to 15000: 30000 ms
    r.Osc2Decay = 1000;                // position 125
    r.Osc1EnvOn = 7;                   // any non-zero byte is checked
    r.PinchOn = 1;
    r.PinchPower = ToReal48(33.4L);
    r.SlideRatio = ToReal48(0.007L);   // still position 233: kept
    // Position (1 - 0.5) / 0.001 + 1 = 501, since this scale starts at position 1 for a factor of
    // 1.
    r.Attenuate = ToReal48(0.5L);
    r.AutoSync = 0;
    r.IntMul = ToReal48(2.25L);        // shown "2.3", read back
    r.DivFact = ToReal48(0.000001L);   // shown "0.0", back to 0.000001
    // A byte that no control shows. It must come through the load as it is, or saving the file
    // again would change it.
    r.Gap51 = 0xAB;

    Load(r);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // A reference, so it shows the live record for the rest of the test, including after any later
    // load.
    const TInstrumentRec& i = prog.Editor.Instrument();
    EXPECT_EQ(Text(u->Osc1TextInfo), "Square");
    EXPECT_EQ(Text(u->Osc2TextInfo), "None");
    // Built here with the generator itself, so the check does not depend on the window's own way
    // from a kind to a table.
    WaveTable square{};
    FillSquare(square);
    EXPECT_EQ(prog.Editor.Table(1), square);
    EXPECT_EQ(prog.Editor.Table(2), WaveTable{});
    EXPECT_EQ(i.Osc1Freq, ToReal48(220.4L));
    EXPECT_EQ(Text(u->Osc1EBFreq), "220.0");
    EXPECT_EQ(i.Osc2Freq, ToReal48(301));
    EXPECT_EQ(Text(u->Osc2EBFreq), "301.0");
    EXPECT_EQ(u->O1AmplSB->value(), 250);
    // The amplitude is rounded to hundredths by its slider: 2.504 went in, and the record now
    // holds 250 * 0.01.
    EXPECT_EQ(i.Osc1Ampl, ToReal48(250 * 0.01L));
    EXPECT_EQ(Text(u->O1AmpText), "Amp: 2.50x");
    EXPECT_EQ(i.OverDrive, ToReal48(1.0L));
    EXPECT_EQ(u->SmoPower->value(), 1);
    EXPECT_EQ(i.SmoothPower, ToReal48(1 * 0.002L + 1));
    EXPECT_EQ(Text(u->SmText), "1.002");
    EXPECT_EQ(u->O1AttackSB->value(), 15000);
    EXPECT_EQ(i.Osc1Attack, 30000);
    EXPECT_EQ(u->O2DecaySB->value(), 125);
    EXPECT_EQ(i.Osc2Decay, 1000);
    EXPECT_TRUE(u->O1EnvCBox->isChecked());
    // The 7 from the file has become 1, because the box moved from cleared to checked and wrote
    // its own value.
    EXPECT_EQ(i.Osc1EnvOn, 1);
    EXPECT_TRUE(u->PPCBox->isChecked());
    EXPECT_EQ(u->PPPowSB->value(), 33);
    EXPECT_EQ(i.PinchPower, ToReal48(33));
    // 0.007 is position 233.3, rounded to the 233 where the slider already stood, so the file's
    // value survived.
    EXPECT_EQ(i.SlideRatio, ToReal48(0.007L));
    EXPECT_EQ(u->AttenuateSB->value(), 501);
    EXPECT_EQ(Text(u->AText), "0.500");
    EXPECT_FALSE(u->AAutoSync->isChecked());
    EXPECT_EQ(i.AutoSync, 0);
    EXPECT_EQ(Text(u->IntMul), "2.3");
    EXPECT_EQ(i.IntMul, ToReal48(2.3L));
    // With one decimal the box gets "0.0", which the factor rule takes as zero and replaces, in
    // the box and in the record. The value survives by that detour.
    EXPECT_EQ(Text(u->DivFact), "0.000001");
    EXPECT_EQ(Raw(i.DivFact), (Bytes{0x6D, 0xAF, 0x05, 0xBD, 0x37, 0x06}));
    EXPECT_EQ(i.Gap51, 0xAB);

    // The factor box already shows "2.3": loading 2.25 again changes nothing.
    r.IntMul = ToReal48(2.25L);
    // Setting a box to the text it already has emits no signal, so the rule does not run and 2.25
    // stays in the record beside a box showing "2.3".
    Load(r, "again.tph");
    EXPECT_EQ(prog.Editor.Instrument().IntMul, ToReal48(2.25L));
}

TEST_F(MainWindowTest, LoadingKindsWithoutCaptionOrGenerator)
{
    // Both oscillators first get a table and a caption that differ from the start, so what is kept
    // and what is replaced can be told apart.
    u->Triangular1->trigger();
    u->Pulse2->trigger();
    const WaveTable pulse = prog.Editor.Table(2);
    TInstrumentRec r = FreshInstrument();
    r.Osc1Kind = wkSineSign; // built, label kept
    r.Osc2Kind = 13;         // nothing built, label kept
    // Loading an odd kind is not an error. wkSineSign has a generator but no caption, and 13 has
    // neither, yet the kind byte itself is stored for both.
    Load(r);
    EXPECT_TRUE(errors.empty());
    WaveTable sineSign{};
    FillSineSign(sineSign);
    EXPECT_EQ(prog.Editor.Table(1), sineSign);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Triangular");
    EXPECT_EQ(prog.Editor.Table(2), pulse);
    EXPECT_EQ(Text(u->Osc2TextInfo), "Pulse");
    // The record takes over the 13 even though table 2 still holds the pulse, so saving gives the
    // file's kind back.
    EXPECT_EQ(prog.Editor.Instrument().Osc2Kind, 13);
}

TEST_F(MainWindowTest, LoadErrorsStopWhereTheyArise)
{
    // Compared again after failed loads, to show that a refused file leaves no trace in the
    // record.
    const Bytes before = Image(prog.Editor.Instrument());

    // A short file: nothing is read.
    test::WriteBytes(Path("short.tph"), Bytes(100, 0x11));
    // 100 bytes is less than the 456 of an instrument. The read must fail as a whole and not fill
    // in the first fields with 0x11.
    Answer(Path("short.tph"));
    u->OpenInstrumentAction->trigger();
    EXPECT_EQ(errors, std::vector<std::string>{"Read beyond end of file"});
    EXPECT_EQ(Image(prog.Editor.Instrument()), before);

    Answer(Path("missing.tph"));
    u->OpenInstrumentAction->trigger();
    // The list of errors grows through this test, so its size is asserted before the newest entry
    // is indexed.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "File not found");

    // Circular with Parameter 1 below 1: the build fails, no control moves.
    TInstrumentRec r = FreshInstrument();
    r.Osc1Kind = wkCircular;
    r.Osc1Param1 = ToReal48(0.5L);
    // A frequency the slider could show without trouble. If it still stands at 220 afterwards, the
    // failed build stopped the load before the controls were reached.
    r.Osc1Freq = ToReal48(999);
    Load(r, "circular.tph");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2], "Invalid floating point operation");
    EXPECT_EQ(u->Osc1FreqSB->value(), 220);
    EXPECT_EQ(prog.Editor.Table(1), WaveTable{});

    // A frequency beyond a slider position: the tables could be built, the
    // first slider cannot show it, and the whole file is refused: no caption,
    // table, control or field keeps anything of it.
    const std::string caption = Text(u->Osc1TextInfo);
    // 1e30 fits into a Real48, so the file itself reads without error. It fails later, when the
    // value is to become an integer slider position.
    r = FreshInstrument();
    r.Osc1Kind = wkSquare;
    r.Osc1Freq = ToReal48(1e30L);
    // Another good value behind the bad one: it would move the second slider to 999 if the load
    // went on past the failure.
    r.Osc2Freq = ToReal48(999);
    Load(r, "huge.tph");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[3], "Invalid floating point operation");
    EXPECT_EQ(Text(u->Osc1TextInfo), caption);
    EXPECT_EQ(prog.Editor.Table(1), WaveTable{});
    EXPECT_EQ(u->Osc1FreqSB->value(), 220);
    EXPECT_EQ(u->Osc2FreqSB->value(), 110);
    EXPECT_EQ(Image(prog.Editor.Instrument()), before);
}

// ApplyInstrument sets the controls in a fixed order and stops at the first
// position it cannot form: every control before it has moved, none after it.
// Every control takes its value in turn, and a value that one of them cannot
// show refuses the whole file: every control stands as before it.
TEST_F(MainWindowTest, AValueNoControlCanShowRefusesTheWholeFile)
{
    // Every value set here differs from the default, so a control that was skipped shows up as not
    // applied.
    TInstrumentRec moved = FreshInstrument();
    moved.Osc1Freq = ToReal48(300);
    moved.Osc2Freq = ToReal48(400);
    moved.Osc1Ampl = ToReal48(2);
    moved.Osc2Ampl = ToReal48(3);
    moved.Osc1EnvOn = 1;
    moved.Osc1Attack = 1000;
    moved.Osc1Decay = 800;
    moved.Osc2EnvOn = 1;
    moved.Osc2Attack = 2000;
    moved.Osc2Decay = 1600;
    moved.SmoothOn = 0;
    moved.SmoothPower = ToReal48(3);
    moved.PinchOn = 1;
    moved.PinchPower = ToReal48(20);
    moved.PinchThreshold = ToReal48(30);
    moved.SlideOn = 0;
    moved.SlideRatio = ToReal48(0.03L);
    moved.SlideUpDown = 1;
    moved.OverDrive = ToReal48(2);
    moved.Attenuate = ToReal48(0.5L);
    moved.AutoSync = 0;
    moved.IntMul = ToReal48(4);
    moved.DivFact = ToReal48(5);

    // huge is null for the check boxes, the integer times and the factor boxes, which the refusal
    // rounds below leave out. applied tests whether the control shows its value from the record
    // named moved.
    struct Control {
        const char* name;
        Real48 TInstrumentRec::*huge; // a value of this field that no position can stand for
        std::function<bool()> applied;
    };
    // The positions follow from the scales: smoothing (3 - 1) / 0.002 = 1000, ratio 0.03 / 0.00003
    // = 1000, overdrive (2 - 1) / 0.01 + 1 = 101, and attack 1000 ms / 2 = 500.
    const Control order[] = {
        {"Osc1FreqSB", &TInstrumentRec::Osc1Freq, [&] { return u->Osc1FreqSB->value() == 300; }},
        {"Osc2FreqSB", &TInstrumentRec::Osc2Freq, [&] { return u->Osc2FreqSB->value() == 400; }},
        {"O1AmplSB", &TInstrumentRec::Osc1Ampl, [&] { return u->O1AmplSB->value() == 200; }},
        {"O2AmplSB", &TInstrumentRec::Osc2Ampl, [&] { return u->O2AmplSB->value() == 300; }},
        {"O1EnvCBox", nullptr, [&] { return u->O1EnvCBox->isChecked(); }},
        {"O1AttackSB", nullptr, [&] { return u->O1AttackSB->value() == 500; }},
        {"O1DecaySB", nullptr, [&] { return u->O1DecaySB->value() == 100; }},
        {"O2EnvCBox", nullptr, [&] { return u->O2EnvCBox->isChecked(); }},
        {"O2AttackSB", nullptr, [&] { return u->O2AttackSB->value() == 1000; }},
        {"O2DecaySB", nullptr, [&] { return u->O2DecaySB->value() == 200; }},
        {"SmoCBox", nullptr, [&] { return !u->SmoCBox->isChecked(); }},
        {"SmoPower", &TInstrumentRec::SmoothPower, [&] { return u->SmoPower->value() == 1000; }},
        {"PPCBox", nullptr, [&] { return u->PPCBox->isChecked(); }},
        {"PPPowSB", &TInstrumentRec::PinchPower, [&] { return u->PPPowSB->value() == 20; }},
        {"PinchThresholdSlider", &TInstrumentRec::PinchThreshold, [&] { return u->PinchThresholdSlider->value() == 30; }},
        {"SlideEnabledBox", nullptr, [&] { return !u->SlideEnabledBox->isChecked(); }},
        {"SliRatio", &TInstrumentRec::SlideRatio, [&] { return u->SliRatio->value() == 1000; }},
        {"SliMode", nullptr, [&] { return u->SliMode->isChecked(); }},
        {"OverDriveSB", &TInstrumentRec::OverDrive, [&] { return u->OverDriveSB->value() == 101; }},
        {"AttenuateSB", &TInstrumentRec::Attenuate, [&] { return u->AttenuateSB->value() == 501; }},
        {"AAutoSync", nullptr, [&] { return !u->AAutoSync->isChecked(); }},
        {"IntMul", nullptr, [&] { return Text(u->IntMul) == "4.0"; }},
        {"DivFact", nullptr, [&] { return Text(u->DivFact) == "5.0"; }},
    };

    // Without the bad value the record must load completely. Otherwise the rounds below would
    // prove nothing, as their expectation is that this state is kept.
    Load(moved, "moved.tph");
    ASSERT_TRUE(errors.empty());
    for (const Control& c : order)
        EXPECT_TRUE(c.applied()) << c.name;

    const std::size_t count = std::size(order);
    for (std::size_t k = 0; k < count; ++k) {
        if (!order[k].huge)
            continue;
        SCOPED_TRACE(order[k].name);
        // Puts the controls back into the known state before each round, so a failure in one round
        // does not carry over to the next.
        Load(moved, "moved.tph");
        // Differs from the loaded record in a single field, so the refusal can come from that
        // field alone.
        TInstrumentRec r = moved;
        r.*order[k].huge = ToReal48(1e30L);
        // Cleared after the good load and before the bad one, so the list must hold exactly the
        // error of the refused file.
        errors.clear();
        Load(r, "huge.tph");
        EXPECT_EQ(errors, std::vector<std::string>{"Invalid floating point operation"});
        // Looks at every control, those before the bad one in the order included: a control that
        // had already been set must stand as it did before the load.
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_TRUE(order[i].applied()) << order[i].name;
        EXPECT_EQ(Image(prog.Editor.Instrument()), Image(moved));
    }
}

TEST_F(MainWindowTest, LoadingASavedFileGivesBackItsBytes)
{
    // A half keeps the slider from representing the value: it stands at 124 while the field holds
    // 123.5. A load that took the frequency from the slider would lose the fraction.
    u->Osc1EBFreq->setText("123.5");
    u->SawTooth2->trigger();
    const Bytes image = Image(prog.Editor.Instrument());
    Answer(Path("round"));
    u->SaveInstrumentAction->trigger();
    // Read directly with LoadInstrument and not through the window, so this compares the file's
    // content without the controls taking part.
    TInstrumentRec read{};
    LoadInstrument(Path("round.TPH"), read);
    EXPECT_EQ(Image(read), image);
    // Now the same file goes back through the window. No slider has to move, so none of them
    // overwrites a field.
    Answer(Path("round.TPH"));
    u->OpenInstrumentAction->trigger();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(123.5L)); // its slider stood at 124 already
    EXPECT_EQ(Text(u->Osc2TextInfo), "Saw Tooth");
}

// ------------------------------------------------------------- file dialogs

TEST_F(MainWindowTest, InstrumentDialogsNameRulesAndMemory)
{
    // The dot in the folder's name is the point of this case: it counts as an extension already
    // present, so "My.Sounds/Bell" is saved without .TPH, while the plain "Bell" gets one.
    fs::create_directories(Path("My.Sounds"));
    Answer(Path("Bell"));
    u->SaveInstrumentAction->trigger();
    EXPECT_TRUE(fs::exists(Path("Bell.TPH")));
    // The dialog remembers the completed name and not the one typed.
    EXPECT_EQ(form->Files().InstrumentSave.FileName, Path("Bell.TPH"));
    Answer(Path("My.Sounds/Bell"));
    u->SaveInstrumentAction->trigger();
    EXPECT_TRUE(fs::exists(Path("My.Sounds/Bell")));
    EXPECT_FALSE(fs::exists(Path("My.Sounds/Bell.TPH")));

    // Cancel writes nothing, and the last confirmed name is offered again.
    fs::remove(Path("My.Sounds/Bell"));
    Cancel();
    u->SaveInstrumentAction->trigger();
    EXPECT_FALSE(fs::exists(Path("My.Sounds/Bell")));
    // Three requests were made, and each carries the name offered when it opened. requests[1]
    // therefore shows the result of the first save, and requests[2] that of the second.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].fileName, Path("Bell.TPH"));
    EXPECT_EQ(requests[2].fileName, Path("My.Sounds/Bell"));
    EXPECT_TRUE(requests[2].save);
    EXPECT_EQ(requests[2].filters, QStringList{"Tessaphon 1.0 Instrument (*.TPH)"});

    Cancel();
    u->OpenInstrumentAction->trigger();
    // The open dialog has a filter list of its own, with samples that carry a patch and all files
    // as further choices.
    EXPECT_FALSE(requests.back().save);
    EXPECT_EQ(requests.back().filters,
              (QStringList{"Tessaphon 1.0 Instrument (*.TPH)", "Sample with its patch (*.WAV *.FLAC *.OGG)", "All files (*)"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, SaveFailureIsReportedAndTheProgramGoesOn)
{
    // A plain file stands where the path needs a folder, so the save fails in another way than
    // with a missing folder. Its message is not compared, only that there is exactly one.
    test::WriteBytes(Path("afile"), Bytes{7});
    Answer(Path("afile/x.tph"));
    u->SaveInstrumentAction->trigger();
    ASSERT_EQ(errors.size(), 1u);
    Answer(Path("no/such/dir/x.tph"));
    u->SaveInstrumentAction->trigger();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "File not found");
    // A failed save must not create the missing folders, and the file used as a folder must keep
    // its one byte.
    EXPECT_FALSE(fs::exists(Path("no")));
    EXPECT_EQ(test::ReadBytes(Path("afile")), Bytes{7});
    // After two failures the controls still have to reach the record.
    u->Osc1FreqSB->setValue(300);
    EXPECT_EQ(ToExtended(prog.Editor.Instrument().Osc1Freq), 300);
}

// The real dialog, driven while it is open: both spellings of the extension
// are listed, and the confirmed name and filter come back.
TEST(FileDialogTest, ListsBothCasesAndReturnsTheChoice)
{
    // The folder holds three instruments whose extensions differ in case and one file the filter
    // must reject. It is deleted when the object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"bell.tph", "BELL.TPH", "Organ.Tph", "notes.txt"})
        test::WriteBytes(dir.filePath(name).toStdString(), Bytes(456, 0));
    FileDialogRequest request;
    request.filters = {"Tessaphon 1.0 Instrument (*.TPH)", "All files (*)"};
    request.fileName = dir.filePath("bell.tph").toStdString();

    // Filled in by the timer callback while the dialog is open and read after it has closed.
    QStringList listed;
    int tries = 0;
    // Runs inside the dialog's own event loop and schedules itself again until there is something
    // to look at. It has to be a std::function, since a plain lambda cannot name itself.
    std::function<void()> look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // At 10 ms a try, 500 tries bound the waiting to roughly five seconds. The counter is
            // shared by the wait for the dialog and the wait for its list.
            if (++tries < 500)
                QTimer::singleShot(10, look);
            return;
        }
        // Looks up the list by its object name inside Qt's own dialog. If it is not there, the
        // dialog is rejected, so that the test fails instead of hanging in a modal loop.
        auto* view = dialog->findChild<QListView*>("listView");
        if (!view) {
            dialog->reject();
            return;
        }
        // The directory is read in the background; names the filter rejects
        // are either hidden or shown disabled.
        const QModelIndex root = view->rootIndex();
        QStringList enabled;
        for (int i = 0; i < view->model()->rowCount(root); ++i) {
            const QModelIndex index = view->model()->index(i, 0, root);
            if (index.flags() & Qt::ItemIsEnabled)
                enabled << index.data().toString();
        }
        // Three names are expected, so a shorter list means the folder is still being read. When
        // the tries run out the test goes on with what is there, and the comparison below reports
        // it.
        if (enabled.size() < 3 && ++tries < 500) {
            QTimer::singleShot(10, look);
            return;
        }
        listed = enabled;
        // Chosen after the list was captured, because "All files (*)" would let notes.txt in as
        // well.
        dialog->selectNameFilter(request.filters[1]);
        // accept is a protected slot of QFileDialog, so it is invoked by name through the
        // meta-object system.
        QMetaObject::invokeMethod(dialog, "accept");
    };
    // Must be queued before the next call, which does not return until the dialog closes. The
    // timer fires once the dialog's event loop runs.
    QTimer::singleShot(0, look);
    std::optional<FileDialogChoice> choice = RunQtFileDialog(nullptr, request);
    // The order in the view does not matter here. The sort is case-sensitive, which puts the
    // capitals first.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"BELL.TPH", "Organ.Tph", "bell.tph"}));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->fileName, dir.filePath("bell.tph").toStdString());
    // Filters are counted from 1, so the second one is 2 and not 1.
    EXPECT_EQ(choice->filterIndex, 2);
}

// ------------------------------------------------------------- samples

TEST_F(MainWindowTest, SaveAsSampleFormatFollowsTheTypedExtensionElseTheFilter)
{
    // Samples are 16 bits wide, so the audio part of an uncompressed file takes two bytes for
    // each. The size of the container's header is then all that differs between the formats below.
    const std::int32_t count = RenderedSampleCount(prog.Editor.Instrument());
    const std::size_t data = 2u * static_cast<std::size_t>(count);
    fs::create_directories(Path("snd.old"));

    Answer(Path("bass"), 2);
    u->SaveSampleAction->trigger();
    Bytes xi = test::ReadBytes(Path("bass.XI"));
    // 338 bytes of header in front of the samples. The size is asserted first, as the next line
    // reads 21 bytes.
    ASSERT_EQ(xi.size(), 338 + data);
    EXPECT_EQ(std::string(xi.begin(), xi.begin() + 21), "Extended Instrument: ");
    EXPECT_EQ(form->Files().RAWSave.FileName, Path("bass.XI"));

    // A typed extension that names a container is that container, whatever
    // the filter; any other extension leaves the filter's container.
    struct Typed {
        const char* name;
        int filter;
        std::size_t header;
        const char* starts;
    } typed[] = {
        {"bass.wav", 1, 44, "RIFF"},
        {"Loud.WAV", 2, 44, "RIFF"},
        {"gui-decay.xi", 3, 338, "Extended Instrument: "},
        {"take.Raw", 3, 0, ""},
        {"notes.txt", 3, 44, "RIFF"},
        {"notes.v2", 2, 338, "Extended Instrument: "},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.name);
        Answer(Path(t.name), t.filter);
        u->SaveSampleAction->trigger();
        const Bytes b = test::ReadBytes(Path(t.name));
        ASSERT_EQ(b.size(), t.header + data);
        // Compares as many characters as the expected start has. For the headerless RAW file that
        // is none, and the size check above decides alone.
        EXPECT_EQ(std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::strlen(t.starts))), t.starts);
    }

    // The compressed containers, by filter and by typed extension.
    struct Compressed {
        const char* name;
        int filter;
        const char* saved;
        const char* starts;
    } compressed[] = {
        {"lossless", 5, "lossless.FLAC", "fLaC"},
        {"game", 6, "game.OGG", "OggS"},
        {"take.flac", 3, "take.flac", "fLaC"},
        {"take.Ogg", 1, "take.Ogg", "OggS"},
    };
    for (const Compressed& c : compressed) {
        SCOPED_TRACE(c.name);
        Answer(Path(c.name), c.filter);
        u->SaveSampleAction->trigger();
        const Bytes b = test::ReadBytes(Path(c.saved));
        ASSERT_GE(b.size(), 4u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), c.starts);
    }

    // The dot in the folder's name stops an extension from being added, as for instruments, but it
    // names no container. The filter still decides, and a RIFF file without an extension is the
    // result.
    Answer(Path("snd.old/bass"), 3);
    u->SaveSampleAction->trigger();
    Bytes wav = test::ReadBytes(Path("snd.old/bass"));
    ASSERT_EQ(wav.size(), 44 + data);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");

    Answer(Path("plain"), 1);
    u->SaveSampleAction->trigger();
    EXPECT_EQ(test::ReadBytes(Path("plain.RAW")).size(), data);

    // Cancel writes nothing; the completed name is offered again.
    fs::remove(Path("plain.RAW"));
    Cancel();
    u->SaveSampleAction->trigger();
    EXPECT_FALSE(fs::exists(Path("plain.RAW")));
    EXPECT_EQ(requests.back().fileName, Path("plain.RAW"));
    // The filter is remembered along with the name, so the next dialog opens on the RAW format
    // used last.
    EXPECT_EQ(requests.back().filterIndex, 1);
    EXPECT_EQ(requests.back().filters,
              (QStringList{"16 Bit Integer RAW Format (*.RAW)", "FastTracker Instrument (*.XI)", "Microsoft Wave (*.WAV)",
                           "Impulse Tracker Instrument (*.ITI)", "FLAC Lossless Audio (*.FLAC)", "Ogg Vorbis (*.OGG)",
                           "SFZ Instrument (*.SFZ)", "SoundFont 2 (*.SF2)"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, FailedSampleSaveRestoresTheCursorAndKeepsTheOldFile)
{
    // Three bytes that no sample file could consist of, so any write to the existing file would
    // show.
    test::WriteBytes(Path("keep.WAV"), Bytes{1, 2, 3});
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(1e10L); }); // too many samples to count
    Answer(Path("keep.WAV"), 3);
    u->SaveSampleAction->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid floating point operation");
    // A null override cursor means that none is in force. One left over from the failed save would
    // stay on the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(test::ReadBytes(Path("keep.WAV")), (Bytes{1, 2, 3}));

    // A short length that can be rendered, so the second failure has to come from the missing
    // folder and not from the sample count.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(0.05L); });
    Answer(Path("none/x.wav"), 3);
    u->SaveSampleAction->trigger();
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Saving onto a FIFO that nothing reads: an error naming it, at once,
// instead of a window frozen in the open.
TEST_F(MainWindowTest, SavingOntoAPipeThatNothingReadsFailsAtOnce)
{
    const std::string fifo = Path("pipe.WAV");
    // Opening a FIFO for writing normally blocks until a reader opens the other end, and this test
    // never opens one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Keeps the rendering short, so that the time limit below measures the save and not the sound.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(0.05L); });
    const auto start = std::chrono::steady_clock::now();
    Answer(fifo, 3);
    u->SaveSampleAction->trigger();
    Answer(fifo);
    u->SaveInstrumentAction->trigger();
    // One limit for both saves, the sample and the instrument. A blocking open would not fail this
    // line, it would never reach it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const std::string text = "Nothing is reading from the pipe \"" + fifo + "\"";
    EXPECT_EQ(errors, (std::vector<std::string>{text, text}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The path must still be the pipe itself: a failed save may not put an ordinary file in its
    // place.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// What the window saves is what the command-line renderer makes of the
// instrument saved beside it.
TEST_F(MainWindowTest, SampleMatchesTheCommandLineRenderer)
{
#ifndef TPH_RENDER_PROGRAM
    // The path of the renderer comes in as a macro from the build. Without it there is nothing to
    // compare with, so the test reports itself as skipped and not as passed.
    GTEST_SKIP() << "built without tessaphon-render";
#else
    const std::string render = TPH_RENDER_PROGRAM;
    // Moves the sound away from the defaults in as many places as possible: waveforms, a
    // fractional pitch, an envelope, pinch, slide direction, overdrive and a factor. A setting
    // that one of the two programs ignored would change the samples.
    u->SquareDutyCycle1->trigger();
    u->ExponentialTooth2->trigger();
    u->Osc1EBFreq->setText("261.63");
    u->O2AmplSB->setValue(70);
    u->O1EnvCBox->setChecked(true);
    u->O1DecaySB->setValue(40);
    u->PPCBox->setChecked(true);
    u->SliMode->setChecked(true);
    u->OverDriveSB->setValue(150);
    u->IntMul->setText("1.7");
    // The number serves as the dialog's filter and, less one, as the index of the renderer's
    // format name, so both lists have to stay in this order.
    for (int format = 1; format <= 3; ++format) {
        SCOPED_TRACE(format);
        const std::string base = "cmp" + std::to_string(format);
        Answer(Path(base + ".TPH"));
        u->SaveInstrumentAction->trigger();
        // ".smp" names no container, so the filter alone chooses the format.
        Answer(Path(base + ".smp"), format);
        u->SaveSampleAction->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        const char* names[] = {"raw", "xi", "wav"};
        const std::string cmd = render + " --format " + names[format - 1] + " " + Path(base + ".TPH") + " " +
                                Path(base + ".cli");
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const Bytes window = test::ReadBytes(Path(base + ".smp"));
        // Two empty files would compare as equal, so the window's result must have content before
        // the comparison means anything.
        ASSERT_FALSE(window.empty());
        // Compared inside EXPECT_TRUE, which reports a difference without printing both files byte
        // by byte.
        EXPECT_TRUE(window == test::ReadBytes(Path(base + ".cli")));
    }
#endif
}

// ------------------------------------------------------------- waveform menus

TEST_F(MainWindowTest, WaveformItemsBuildStoreDrawAndLabel)
{
    // The two menus have separate actions for the same waveform, so each kind is checked once per
    // oscillator.
    struct Item {
        QAction* a1;
        QAction* a2;
        std::uint8_t kind;
    };
    const Item items[] = {
        {u->Sine1, u->Sine2, wkSine},
        {u->Square1, u->Square2, wkSquare},
        {u->SawTooth1, u->SawTooth2, wkSawTooth},
        {u->Triangular1, u->Triangular2, wkTriangular},
        {u->ExponentialTooth1, u->ExponentialTooth2, wkExponentialTooth},
        {u->LogarithmicTooth1, u->LogarithmicTooth2, wkLogarithmicTooth},
        {u->SquareDutyCycle1, u->SquareDutyCycle2, wkSquareDutyCycle},
        {u->Pulse1, u->Pulse2, wkPulse},
        {u->ParabolicTooth1, u->ParabolicTooth2, wkParabolicTooth},
        {u->Circular1, u->Circular2, wkCircular},
        {u->RampTooth1, u->RampTooth2, wkRampTooth},
        {u->None1, u->None2, wkNone},
    };
    // Oscillator 2's Pulse reads oscillator 2's fields only.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Param1 = ToReal48(10); });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Lower = 1; });
    // The picture each box showed last. Both start as null images, so the first waveform counts as
    // redrawn as soon as it has a picture.
    QImage previous[2];
    for (const Item& it : items) {
        for (int osc : {1, 2}) {
            SCOPED_TRACE(std::string(LabelCaption(it.kind)) + " osc " + std::to_string(osc));
            (osc == 1 ? it.a1 : it.a2)->trigger();
            WaveTable expected{};
            // Builds the expected table from the record as it stands after the command, into a
            // table of its own, and so checks that the menu item used the right oscillator's
            // settings and stored the result.
            ASSERT_EQ(BuildWaveTable(prog.Editor.Instrument(), osc, it.kind, expected), BuildResult::Built);
            EXPECT_EQ(prog.Editor.Table(osc), expected);
            TInstrumentRec r = prog.Editor.Instrument();
            EXPECT_EQ(Osc(r, osc).Kind, it.kind);
            EXPECT_EQ(Text(osc == 1 ? u->Osc1TextInfo : u->Osc2TextInfo), LabelCaption(it.kind));
            const QImage& pic = (osc == 1 ? u->PaintBox1 : u->PaintBox2)->picture();
            ASSERT_FALSE(pic.isNull());
            // Neighbouring rows must therefore draw differently. A new row with the same picture
            // as the one before it would fail here although it was redrawn.
            EXPECT_NE(pic, previous[osc - 1]) << "redrawn";
            previous[osc - 1] = pic;
        }
    }
    // The loop checked the pulse against the window's own record. Here the generator gets its
    // arguments spelled out, with both flags on and 10 as the parameter, which proves that
    // oscillator 2's fields were read.
    WaveTable pulse{};
    FillPulse(pulse, true, true, ToReal48(10));
    u->Pulse2->trigger();
    EXPECT_EQ(prog.Editor.Table(2), pulse);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, CircularBelowOneShowsTheErrorAndChangesNothing)
{
    // A waveform other than the initial one, so that "unchanged" can be told from "reset to the
    // default".
    u->Square1->trigger();
    const WaveTable square = prog.Editor.Table(1);
    const QImage picture = u->PaintBox1->picture();
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Param1 = ToReal48(0.5L); });
    u->Circular1->trigger();
    EXPECT_EQ(errors, std::vector<std::string>{"Invalid floating point operation"});
    // The build fails before anything is stored, so the kind, the caption, the table and the
    // picture must still agree with each other on the square.
    EXPECT_EQ(prog.Editor.Instrument().Osc1Kind, wkSquare);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Square");
    EXPECT_EQ(prog.Editor.Table(1), square);
    EXPECT_EQ(u->PaintBox1->picture(), picture);
    // The program goes on.
    u->Sine1->trigger();
    EXPECT_EQ(Text(u->Osc1TextInfo), "Sine");
}

// Turns 16-bit values into the bytes of a headerless sample file, copied as they lie in memory.
Bytes Samples(const std::vector<std::int16_t>& s)
{
    Bytes b(2 * s.size());
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

TEST_F(MainWindowTest, CustomWaveformFiles)
{
    std::vector<std::int16_t> hundred(100);
    for (int i = 0; i < 100; ++i)
        hundred[i] = static_cast<std::int16_t>(i * 300 - 15000);
    // The two extreme values show that samples are taken over as they are, without scaling or
    // clipping.
    hundred[0] = -32768;
    hundred[1] = 32767;
    test::WriteBytes(Path("wave.raw"), Samples(hundred));

    Answer(Path("wave.raw"));
    u->Osc1CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Instrument().Osc1Kind, wkCustom);
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), Path("wave.raw"));
    EXPECT_EQ(Text(u->Osc1TextInfo), "Custom Wave Form");
    EXPECT_EQ(prog.Editor.Table(1)[0], -32768);
    EXPECT_EQ(prog.Editor.Table(1)[1], 32767);
    EXPECT_EQ(prog.Editor.Table(1)[99], hundred[99]);
    // A table has 4410 entries and the file just 100 samples: the last sample is repeated to the
    // end.
    EXPECT_EQ(prog.Editor.Table(1)[4409], hundred[99]);
    EXPECT_EQ(prog.Editor.Table(2), WaveTable{});
    EXPECT_EQ(requests.back().filters,
              (QStringList{"16 Bit Signed RAW Data (*.RAW)", "Tessaphon RAW Waveform (*.TWF)"}));

    // Cancel changes nothing, although a file was chosen before.
    const WaveTable before = prog.Editor.Table(1);
    // The table is changed without drawing it, so a redraw by the cancelled command can be seen in
    // the picture.
    test::WithTable(prog, 2, [&](WaveTable& t) { t[0] = 32760; }); // both displays are redrawn even so
    Cancel();
    u->Osc2CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Instrument().Osc2Kind, wkSine);
    EXPECT_EQ(Text(u->Osc2TextInfo), "None");
    EXPECT_EQ(prog.Editor.Table(1), before);
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), Path("wave.raw"));
    EXPECT_EQ(requests.back().fileName, Path("wave.raw")); // the one dialog serves both
    // A full-scale entry is drawn at row 2, so the black pixel proves that box 2 was redrawn with
    // the changed entry 0.
    EXPECT_EQ(u->PaintBox2->picture().pixelColor(0, 2), QColor(Qt::black));

    // An unreadable file is reported, and the oscillator stays as it was.
    Answer(Path("gone.raw"));
    u->Osc2CustomAction->trigger();
    EXPECT_EQ(errors, std::vector<std::string>{"File not found"});
    EXPECT_EQ(prog.Editor.Instrument().Osc2Kind, wkSine);
    EXPECT_EQ(prog.Editor.Instrument().Osc2CustomFile.str(), "");
    EXPECT_EQ(Text(u->Osc2TextInfo), "None");
    // Still the value planted above: the failed read has not cleared or partly filled the table.
    EXPECT_EQ(prog.Editor.Table(2)[0], 32760);
    errors.clear();

    // Only ".TWF" in upper case names a waveform file of the program's own.
    std::vector<std::int16_t> five(5000, 1234);
    five[4409] = -7;
    five[4410] = 99;
    test::WriteBytes(Path("loop.twf"), Samples(five));
    Answer(Path("loop.twf"));
    // The lower-case extension is read like any raw file, with the first sample in entry 0.
    u->Osc1CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Table(1)[0], 1234);
    EXPECT_EQ(prog.Editor.Table(1)[4409], -7);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Custom Wave Form");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, LongCustomFileNamesAreCutTo128Characters)
{
    // Builds a path of exactly 128 characters, the most that the record's file name can hold, and
    // fills it up with letters.
    const std::string dir = dir_.path().toStdString() + "/" + std::string(40, 'd');
    // Keeps the subtraction from 128 below positive. With an unsigned size a longer temporary path
    // would wrap around to a huge count.
    ASSERT_LT(dir.size(), 120u);
    fs::create_directories(dir);
    std::string file = dir + "/";
    file += std::string(128 - file.size(), 'f');
    ASSERT_EQ(file.size(), 128u);
    test::WriteBytes(file, Samples({4321}));
    // The name chosen is four characters longer than the record can hold, and the file on disk
    // bears the shortened one. A successful load shows that the file is opened by the name as it
    // was stored.
    Answer(file + ".raw");
    u->Osc1CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), file);
    EXPECT_EQ(prog.Editor.Table(1)[0], 4321);
    // A file of a single sample fills the whole table with it.
    EXPECT_EQ(prog.Editor.Table(1)[4409], 4321);
}

// ------------------------------------------------------------- copy and swap

TEST_F(MainWindowTest, CopyCarriesFrequencyAmplitudeAndWaveformButNotTheEnvelope)
{
    u->Square1->trigger();
    // An entry no generator would produce. The copy must carry the table itself, because
    // rebuilding it from the kind would lose this change.
    test::WithTable(prog, 1, [&](WaveTable& t) { t[17] = 12345; }); // as the shape editor may leave it
    // 220.5 rounds to the even 220, so the field holds a fraction that the slider does not show.
    u->Osc1EBFreq->setText("220.5"); // slider stays at 220
    u->O1AmplSB->setValue(250);
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Param1 = ToReal48(3.5L); });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Reserved = 9; });
    test::WithRecord(prog, [](TInstrumentRec& r) { r.Osc1CustomFile.assign("/x/custom.raw"); });
    // Gives oscillator 2 an envelope of its own, at 77 * 2 = 154 ms, which the copy must leave in
    // place.
    u->O2EnvCBox->setChecked(true);
    u->O2AttackSB->setValue(77);
    // Puts slider 2 far from 220, so that the copy has to move it. The moved slider then writes
    // its whole number over the copied 220.5.
    u->Osc2FreqSB->setValue(500);

    u->Copy1to2->click();
    // A reference to the live record, used after each of the copies in this test.
    const TInstrumentRec& r = prog.Editor.Instrument();
    EXPECT_EQ(prog.Editor.Table(2), prog.Editor.Table(1));
    EXPECT_EQ(r.Osc2Freq, ToReal48(220)); // the slider moved and took over
    EXPECT_EQ(Text(u->Osc2EBFreq), "220.0");
    EXPECT_EQ(r.Osc2Ampl, ToReal48(2.5L));
    EXPECT_EQ(Text(u->O2AmpText), "Amp: 2.50x");
    EXPECT_EQ(r.Osc2Kind, wkSquare);
    EXPECT_EQ(Text(u->Osc2TextInfo), "Square");
    EXPECT_EQ(r.Osc2Param1, ToReal48(3.5L));
    EXPECT_EQ(r.Osc2Reserved, 9);
    EXPECT_EQ(r.Osc2CustomFile.str(), "/x/custom.raw");
    EXPECT_EQ(r.Osc2EnvOn, 1);
    EXPECT_EQ(r.Osc2Attack, 154);
    EXPECT_EQ(u->PaintBox2->picture(), u->PaintBox1->picture());

    // Onto a slider already at 220 the fraction arrives, the box keeps its text.
    u->Osc2EBFreq->setText("220.25");
    // The precondition of this half: the slider must not move during the copy, or it would again
    // replace the fraction by 220.
    ASSERT_EQ(u->Osc2FreqSB->value(), 220);
    u->Copy1to2->click();
    EXPECT_EQ(r.Osc2Freq, ToReal48(220.5L));
    EXPECT_EQ(Text(u->Osc2EBFreq), "220.25");

    u->Sine2->trigger();
    u->Copy2to1->click();
    EXPECT_EQ(prog.Editor.Table(1), prog.Editor.Table(2));
    EXPECT_EQ(Text(u->Osc1TextInfo), "Sine");
    EXPECT_EQ(r.Osc1Kind, wkSine);
    // Oscillator 2's envelope is switched on and oscillator 1's is not. The way back has to leave
    // the envelope out as well.
    EXPECT_EQ(r.Osc1EnvOn, 0);
}

TEST_F(MainWindowTest, SwapTwiceGivesBackTheStart)
{
    u->Triangular1->trigger();
    // Marks the table as edited by hand, so the swap has to exchange the tables and not build them
    // anew from the kinds.
    test::WithTable(prog, 1, [&](WaveTable& t) { t[5] = -1; });
    u->Osc2CustomAction->trigger(); // cancelled: no answer queued
    u->RampTooth2->trigger();
    u->Osc1FreqSB->setValue(330);
    u->O2AmplSB->setValue(420);
    test::WithRecord(prog, [](TInstrumentRec& r) { r.Osc2CustomFile.assign("/some/file.raw"); });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Upper = 0; });
    u->O1DecaySB->setValue(10);

    // Settings and not Image, because the custom file name visits the other oscillator's string
    // and comes back. The bytes behind a shorter text may then differ although the text is the
    // same.
    const Bytes start = Settings(prog.Editor.Instrument());
    const WaveTable t1 = prog.Editor.Table(1);
    const WaveTable t2 = prog.Editor.Table(2);

    u->SwapOscil->click();
    EXPECT_EQ(prog.Editor.Table(1), t2);
    EXPECT_EQ(prog.Editor.Table(2), t1);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Ramp Tooth");
    EXPECT_EQ(Text(u->Osc2TextInfo), "Triangular");
    // Both frequencies are whole numbers, so the moving sliders write back the same values that
    // were swapped. With a fraction in one of them, the second swap could not restore the start.
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(110));
    EXPECT_EQ(prog.Editor.Instrument().Osc2Freq, ToReal48(330));
    EXPECT_EQ(u->O1AmplSB->value(), 420);
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), "/some/file.raw");
    EXPECT_EQ(prog.Editor.Instrument().Osc2Upper, 0);
    // 10 * 8 ms, still with oscillator 1: the envelope takes no part in a swap.
    EXPECT_EQ(prog.Editor.Instrument().Osc1Decay, 80); // the envelope stays

    u->SwapOscil->click();
    EXPECT_EQ(Settings(prog.Editor.Instrument()), start);
    EXPECT_EQ(prog.Editor.Table(1), t1);
    EXPECT_EQ(prog.Editor.Table(2), t2);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Triangular");
    EXPECT_EQ(Text(u->Osc2TextInfo), "Ramp Tooth");
    EXPECT_TRUE(errors.empty());
}

// ------------------------------------------------------------- displays

// The rows of one column of a box's picture that the pen blackened.
std::vector<int> BlackRows(const QImage& pic, int x)
{
    // The rows are collected from top to bottom and are therefore in ascending order, which Near
    // relies on.
    std::vector<int> rows;
    for (int y = 0; y < pic.height(); ++y)
        if (pic.pixelColor(x, y) == QColor(Qt::black))
            rows.push_back(y);
    return rows;
}

bool Near(const std::vector<int>& rows, int row)
{
    // A column without black pixels fails, so a missing line does not pass for one in the right
    // place.
    if (rows.empty())
        return false;
    // With the rows in order, the first and the last are enough to bound them all. One row of
    // slack on either side leaves room for the pen's width of two pixels.
    return rows.front() >= row - 1 && rows.back() <= row + 1;
}

TEST_F(MainWindowTest, DisplaysDrawTheRowsOfTheRule)
{
    form->TessaphonOnActivate();
    const QImage silent = u->PaintBox1->picture();
    ASSERT_EQ(silent.size(), QSize(220, 106));
    // An all-zero table is a straight line at row 53, half of the box's height of 106. The first
    // and the last column are included.
    for (int x : {0, 1, 50, 219})
        EXPECT_TRUE(Near(BlackRows(silent, x), 53)) << x;
    // Erased to the face of the panel behind the box, which has no colour of
    // its own: the window's face, not the box's white.
    const QColor face = u->Panel3->palette().color(u->Panel3->backgroundRole());
    EXPECT_EQ(face, form->palette().color(QPalette::Window));
    EXPECT_EQ(silent.pixelColor(100, 10), face);
    EXPECT_EQ(silent.pixelColor(0, 0), face);
    EXPECT_EQ(u->PaintBox2->picture().pixelColor(219, 105), face);

    u->Square1->trigger();
    const QImage sq = u->PaintBox1->picture();
    // The square's first half is drawn near the top at row 2 and its second half near the bottom
    // at row 104, so positive samples go up.
    EXPECT_TRUE(Near(BlackRows(sq, 40), 2));
    EXPECT_TRUE(Near(BlackRows(sq, 170), 104));
    // Entries after 4389 are never shown.
    WaveTable t = prog.Editor.Table(1);
    for (int i = 4390; i < 4410; ++i)
        t[i] = 0;
    // The new table is stored without a redraw, hence the explicit DrawWave1. The picture must be
    // identical to the one before, since only entries past the last one shown were changed.
    prog.Editor.SetTable(1, t);
    form->DrawWave1();
    EXPECT_EQ(u->PaintBox1->picture(), sq);
}

// Columns that show the full-scale entry of a table that is otherwise zero.
std::vector<int> PeakColumns(const QImage& pic)
{
    std::vector<int> columns;
    for (int x = 0; x < pic.width(); ++x)
        for (int y = 0; y <= 3; ++y)
            if (pic.pixelColor(x, y) == QColor(Qt::black)) {
                // Recorded once per column. The break keeps a pen that covers two rows from
                // entering the same column twice.
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(MainWindowTest, DisplaysShowEveryTwentiethEntryFromTheFirstTwoPoints)
{
    // Points x = 0 and 1 both show entry 0, point x entry Round((x - 1) * step):
    // 0, 0, 20, 40, ..., 4369, 4389 in a box 220 wide. The 2-pixel pen
    // blackens the top rows in the columns of the peak point and the one
    // before it.
    struct Spike {
        int entry;
        int first, last; // the columns that reach the top rows; -1: none
    };
    // Entry 2004 belongs to point 101 and so blackens columns 100 and 101. Entry 4389 belongs to
    // point 220, just past the right edge, which leaves column 219 alone to show it. Entries
    // between two points, such as 19 and 21, must not appear.
    const Spike spikes[] = {
        {0, 0, 1},      {20, 1, 2},       {40, 2, 3},       {60, 3, 4},     {2004, 100, 101},
        {4369, 218, 219}, {4389, 219, 219}, {1, -1, -1},    {10, -1, -1},   {19, -1, -1},
        {21, -1, -1},   {2005, -1, -1},   {4388, -1, -1},   {4390, -1, -1}, {4409, -1, -1},
    };
    form->DrawWave1();
    // The picture of the silent table, which is what an entry that is never sampled must leave
    // behind.
    const QImage flat = u->PaintBox1->picture();
    for (const Spike& s : spikes) {
        SCOPED_TRACE("entry " + std::to_string(s.entry));
        // Clears the spike of the row before, so the table has a single entry that is not zero.
        test::WithTable(prog, 1, [](WaveTable& t) { t.fill(0); });
        test::WithTable(prog, 1, [&](WaveTable& t) { t[static_cast<std::size_t>(s.entry)] = 32760; });
        form->DrawWave1();
        const QImage pic = u->PaintBox1->picture();
        if (s.first < 0) {
            EXPECT_EQ(pic, flat);
            continue;
        }
        std::vector<int> expected;
        for (int x = s.first; x <= s.last; ++x)
            expected.push_back(x);
        EXPECT_EQ(PeakColumns(pic), expected);
    }
}

// Whether a box shows what its table would draw now.
bool ShowsItsTable(WaveBox* box, const WaveTable& table)
{
    // The picture has to be kept before the next line, which draws over the box. The call leaves
    // the box showing its table, so a second call would say true in any case.
    const QImage shown = box->picture();
    DrawWaveTable(box, table);
    const bool same = box->picture() == shown;
    return same;
}

TEST_F(MainWindowTest, CommandsRedrawTheDisplaysTheyName)
{
    // redraws1 and redraws2 tell whether the command brings each box up to date with its table.
    struct Case {
        const char* name;
        std::function<void()> run;
        bool redraws1, redraws2;
    };
    // The dialog commands redraw both boxes even when cancelled. A waveform item or a copy redraws
    // only the box of the oscillator it writes to, and a reset or a slider redraws neither.
    const Case cases[] = {
        {"Open Instrument cancelled", [&] { Cancel(); u->OpenInstrumentAction->trigger(); }, true, true},
        {"Save Instrument cancelled", [&] { Cancel(); u->SaveInstrumentAction->trigger(); }, true, true},
        {"Save Instrument", [&] { Answer(Path("redraw")); u->SaveInstrumentAction->trigger(); }, true, true},
        {"Save As Sample cancelled", [&] { Cancel(); u->SaveSampleAction->trigger(); }, true, true},
        {"Save As Sample", [&] { Answer(Path("redraw"), 1); u->SaveSampleAction->trigger(); }, true, true},
        {"Custom... cancelled", [&] { Cancel(); u->Osc1CustomAction->trigger(); }, true, true},
        {"Custom... of oscillator 2 cancelled", [&] { Cancel(); u->Osc2CustomAction->trigger(); }, true, true},
        {"None of oscillator 1", [&] { u->None1->trigger(); }, true, false},
        {"Square of oscillator 2", [&] { u->Square2->trigger(); }, false, true},
        {">>>", [&] { u->Copy1to2->click(); }, false, true},
        {"<<<", [&] { u->Copy2to1->click(); }, true, false},
        {"<-->", [&] { u->SwapOscil->click(); }, true, true},
        {"Reset Synth", [&] { u->ResetSynth1->trigger(); }, false, false},
        {"a slider", [&] { u->O1AmplSB->setValue(7); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both boxes show a table that no command makes; then the tables
        // change behind them.
        test::WithTable(prog, 1, [](WaveTable& t) { t.fill(16000); });
        test::WithTable(prog, 2, [](WaveTable& t) { t.fill(16000); });
        // Draws the level of 16000 in both boxes. The tables then change without drawing, so a box
        // that the command leaves alone still shows the old level and cannot match its table.
        form->TessaphonOnActivate();
        test::WithTable(prog, 1, [](WaveTable& t) { t.fill(32760); });
        test::WithTable(prog, 2, [](WaveTable& t) { t.fill(-32760); });
        c.run();
        // The table is read after the command, which may have replaced it. What counts is whether
        // the box agrees with the table as it is now.
        EXPECT_EQ(ShowsItsTable(u->PaintBox1, prog.Editor.Table(1)), c.redraws1);
        EXPECT_EQ(ShowsItsTable(u->PaintBox2, prog.Editor.Table(2)), c.redraws2);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, ClickOnTheSurfaceRedrawsClickOnAControlDoesNot)
{
    form->show();
    form->TessaphonOnActivate();
    const QImage before = u->PaintBox1->picture();
    // The tables now differ from the pictures, so any redraw shows up as a change.
    test::WithTable(prog, 1, [](WaveTable& t) { t.fill(32760); });
    test::WithTable(prog, 2, [](WaveTable& t) { t.fill(-32760); });

    QTest::mouseClick(u->Label1, Qt::LeftButton);
    // A point inside the group box, which counts as a control here although nothing happens when
    // it is clicked.
    QTest::mouseClick(u->EnveBox, Qt::LeftButton, {}, QPoint(290, 80));
    EXPECT_EQ(u->PaintBox1->picture(), before);

    const QPoint empty(296, 130);
    // Guards the test against a changed layout: with a control at this point the click would no
    // longer land on the bare surface.
    ASSERT_EQ(u->centralwidget->childAt(empty), nullptr);
    QTest::mouseClick(u->centralwidget, Qt::LeftButton, {}, empty);
    // Opposite levels in the two tables, so the rows show that each box was drawn from its own
    // one.
    EXPECT_TRUE(Near(BlackRows(u->PaintBox1->picture(), 100), 2));
    EXPECT_TRUE(Near(BlackRows(u->PaintBox2->picture(), 100), 104));
}

TEST_F(MainWindowTest, ExitClosesTheWindow)
{
    form->show();
    bool closed = false;
    // Connected before the exit is triggered. The window must both announce its closing and be
    // hidden afterwards.
    QObject::connect(form.get(), &MainWindow::Closed, [&] { closed = true; });
    u->Exit1->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
}

// ------------------------------------------------------------- nested errors

TEST(GuardedTest, AnErrorStopsEveryHandlerThatSetItOffAndIsShownOnce)
{
    std::vector<std::string> shown;
    // Collects the messages in place of an error box. The hook that was set before is kept, to be
    // put back at the end.
    ErrorBoxHook old = SetErrorBoxHook([&](const std::string& t) { shown.push_back(t); });
    QScrollBar bar;
    bar.setRange(0, 10);
    // A handler with a guard of its own, as the window's controls have, which fails at one
    // position only.
    QObject::connect(&bar, &QScrollBar::valueChanged, [&](int v) {
        Guarded([&] {
            if (v == 5)
                throw FloatError(FpFault::Overflow);
        });
    });
    bool after = false;
    // The outer handler sets off the inner one through the slider's signal. The failure in there
    // has to end this handler too, so the line after SetPosition must not run, and the message
    // must not be shown a second time.
    Guarded([&] {
        SetPosition(&bar, 5);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(shown, std::vector<std::string>{"Floating point overflow"});
    // The same path without a failure: the error before must leave nothing behind that would stop
    // a later handler or show another message.
    Guarded([&] {
        SetPosition(&bar, 6);
        after = true;
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(shown.size(), 1u);
    // Other tests of the program use the error box as well, and the lambda refers to a local that
    // ends with this test.
    SetErrorBoxHook(old);
}

} // namespace

// The secondary windows inside the whole program, created as the program
// creates them and reached through the main window's buttons and menus.

#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "dialogs/error_box.h"
#include "dialogs/file_dialog.h"
#include "windows/instrument_settings_window.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "edit/program.h"
#include "render/renderer.h"
#include "formats/sample_writers.h"
#include "windows/shape_editor.h"
#include "windows/main_window.h"
#include "view/wave_box.h"
#include "window_fixture.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tph;
using test::Get;
namespace fs = std::filesystem;

namespace {

// Drives the secondary windows through the main window's actions and buttons, then checks what
// ends up in the shared editor state, on screen and in saved files. SetUp starts the main window
// first, builds the secondary windows around the same program object, and shows the main window.
// Tests then trigger actions by object name, push dialog answers beforehand where an action will
// ask for a file, and compare prog.Editor with the widgets. The raw window pointers borrow from
// the owning windows object, so they are valid only until TearDown resets it.
class Program5 : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindow();
        // A fatal assertion returns only from the function it stands in, so SetUp must stop by
        // itself here; otherwise the next lines would use a form that may not exist.
        if (HasFatalFailure())
            return;
        windows = std::make_unique<test::SecondaryWindows>(prog, form.get());
        about = windows->about.get();
        settaggi1 = windows->settaggi1.get();
        settings = windows->settings.get();
        form2 = windows->form2.get();
        form->show();
        ASSERT_TRUE(Activated(form.get()));
    }

    void TearDown() override
    {
        // The secondary windows were built on prog and the main form, so they go before the base
        // class takes those down. The errors are checked last, which also catches one raised
        // during the teardown. The front() call is evaluated only when the check fails, that is,
        // when there is an element.
        windows.reset();
        MainWindowFixture::TearDown();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    void Trigger(const char* action)
    {
        auto* a = form->findChild<QAction*>(action);
        // On an unknown name this returns from Trigger alone; the calling test is marked as failed
        // but runs on.
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    static bool Activated(QWidget* w) { return test::ActivateAndWait(w, 20); }

    // The picture the main window's first box would show of `table`.
    QImage Expected(const WaveTable& table)
    {
        // The palette, background role and size are taken from the real box and its parent, so
        // that a picture compared with this one differs only by the table drawn.
        QFrame panel;
        panel.setPalette(form->PaintBox1()->parentWidget()->palette());
        panel.setBackgroundRole(form->PaintBox1()->parentWidget()->backgroundRole());
        // Declared after the panel, so it is destroyed first and leaves its parent; in the other
        // order the panel would try to delete an object on the stack.
        WaveBox box(&panel);
        box.resize(form->PaintBox1()->size());
        DrawWaveTable(&box, table);
        return box.picture();
    }

    std::unique_ptr<test::SecondaryWindows> windows;
    AboutWindow* about = nullptr;
    ShapeEditor* settaggi1 = nullptr;
    InstrumentSettingsWindow* settings = nullptr;
    ContributorsWindow* form2 = nullptr;
};

TEST_F(Program5, AReshapedWaveformIsShownAndRendered)
{
    Trigger("SquareDutyCycle1");
    Trigger("Sine2"); // oscillator 2 carries the sound; 1 shapes it
    // Copies, not references: they keep the state from before the shape editor changes the table
    // and the parameter.
    const WaveTable built = prog.Editor.Table(1);
    const TInstrumentRec before = prog.Editor.Instrument();

    Get<QPushButton>(form.get(), "Osc1Options")->click();
    ASSERT_TRUE(Activated(settaggi1));
    ASSERT_NE(settaggi1->WorkTable(), nullptr);
    EXPECT_EQ(*settaggi1->WorkTable(), built);
    Get<QScrollBar>(settaggi1, "R1SB")->setValue(1000);
    // The bar position is scaled by a float constant widened to long double, about 19.98 for 1000.
    // Writing 0.01998L instead would drop the float rounding and could give another Real48 value.
    EXPECT_EQ(prog.Editor.Instrument().Osc1Param1, ToReal48(1000 * static_cast<long double>(0.01998f)));
    Get<QPushButton>(settaggi1, "MirrorButton")->click();
    Get<QPushButton>(settaggi1, "DoneButton")->click();
    EXPECT_FALSE(settaggi1->isVisible());

    WaveTable negated = built;
    for (auto& v : negated)
        v = -v;
    EXPECT_EQ(prog.Editor.Table(1), negated);
    // OK itself redraws nothing; the main window shows the new shape at its
    // next redraw, for instance a click on its surface.
    QWidget* surface = form->centralWidget();
    // Looks on a 4-pixel grid for a spot that no child widget covers, so that the click reaches
    // the surface itself. A null QPoint means (0, 0); as the search starts at 4, it can stand for
    // "not found".
    QPoint empty;
    for (int y = 4; y < surface->height() && empty.isNull(); y += 4)
        for (int x = 4; x < surface->width() && empty.isNull(); x += 4)
            if (!surface->childAt(x, y))
                empty = QPoint(x, y);
    ASSERT_FALSE(empty.isNull());
    QTest::mouseClick(surface, Qt::LeftButton, {}, empty);
    EXPECT_EQ(form->PaintBox1()->picture(), Expected(negated));
    EXPECT_NE(Expected(negated), Expected(built));

    // "Save As Sample..." as RAW: the file carries the reshaped oscillator.
    answers.push_back(FileDialogChoice{Path("shaped.raw"), 1});
    Trigger("SaveSampleAction");
    // Only the first parameter is carried over to the old record, so a change to another field
    // that affects the sound would make the files differ. The two reference files differ in the
    // first table alone, which proves that the reshaped table was used.
    TInstrumentRec rec = before;
    rec.Osc1Param1 = prog.Editor.Instrument().Osc1Param1;
    WriteRawFile(Path("expected.raw"), rec, negated, prog.Editor.Table(2));
    WriteRawFile(Path("unshaped.raw"), rec, built, prog.Editor.Table(2));
    const auto shaped = test::ReadBytes(Path("shaped.raw"));
    EXPECT_EQ(shaped.size(), 2u * static_cast<std::size_t>(RenderedSampleCount(rec)));
    EXPECT_EQ(shaped, test::ReadBytes(Path("expected.raw")));
    EXPECT_NE(shaped, test::ReadBytes(Path("unshaped.raw")));

    // Choosing the waveform again builds the new duty cycle, the mirror gone.
    Trigger("SquareDutyCycle1");
    EXPECT_NE(prog.Editor.Table(1), built);
    EXPECT_NE(prog.Editor.Table(1), negated);
}

TEST_F(Program5, TheSampleSettingsWindowFollowsAnOpenedInstrument)
{
    Trigger("InstrumentSampleSettings1");
    EXPECT_TRUE(settings->isVisible());
    Get<QPushButton>(settings, "BGUS1")->click();
    EXPECT_EQ(RenderedSampleCount(prog.Editor.Instrument()), 32766);

    TInstrumentRec other = prog.Editor.Instrument();
    other.SampleLength = ToReal48(2.0L);
    SaveInstrument(Path("two.tph"), other);
    answers.push_back(FileDialogChoice{Path("two.tph"), 1});
    Trigger("OpenInstrumentAction");
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(2.0L));
    // The bar moves in steps of 0.05 seconds, so 2.0 seconds is position 40.
    EXPECT_EQ(Get<QScrollBar>(settings, "ISLenSB")->value(), 40);

    answers.push_back(FileDialogChoice{Path("two.raw"), 1});
    Trigger("SaveSampleAction");
    // Two seconds give 88200 samples plus one more, at two bytes each: 176402 bytes.
    EXPECT_EQ(fs::file_size(Path("two.raw")), 2u * (88200u + 1u));
    Get<QPushButton>(settings, "Done")->click();
    EXPECT_FALSE(settings->isVisible());
}

// Shown while the record changes elsewhere, the window shows the new values
// and writes back none that the user did not edit.
TEST_F(Program5, TheSampleSettingsWindowIsRefreshedAndWritesBackOnlyEdits)
{
    TInstrumentRec loaded = FreshInstrument();
    loaded.SampleLength = ToReal48(0.742970522L); // off the bar's steps
    loaded.InstrName.assign("Loaded bell");
    SaveInstrument(Path("bell.tph"), loaded);
    TInstrumentRec huge = FreshInstrument();
    huge.SampleLength = ToReal48(1e30L); // off the bar's range
    SaveInstrument(Path("huge.tph"), huge);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string name;
        int bar;
        std::string label;
    };
    const Case cases[] = {
        {"Open", [&] { answers.push_back(FileDialogChoice{Path("bell.tph"), 1}); Trigger("OpenInstrumentAction"); },
         "Loaded bell", 15, "Length: 0.74297 sec"},
        {"Reset Synth", [&] { Trigger("ResetSynth1"); }, "Default Sample Name" + std::string(20, ' '), 10,
         "Length: 0.50000 sec"},
        {"Open, length off the bar", [&] { answers.push_back(FileDialogChoice{Path("huge.tph"), 1}); Trigger("OpenInstrumentAction"); },
         "Default Sample Name" + std::string(20, ' '), 10000, ""},
    };
    auto* name = Get<QLineEdit>(settings, "InstrName");
    auto* bar = Get<QScrollBar>(settings, "ISLenSB");
    auto* label = Get<QLabel>(settings, "Label5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trigger("InstrumentSampleSettings1");
        Get<QPushButton>(settings, "B300")->click(); // the window's old values differ
        name->setText("Old name");
        c.change();
        const TInstrumentRec after = prog.Editor.Instrument();
        EXPECT_EQ(name->text().toStdString(), c.name);
        EXPECT_EQ(bar->value(), c.bar);
        // An empty label in the table means that the text is not checked for that case.
        if (!c.label.empty()) {
            EXPECT_EQ(label->text().toStdString(), c.label);
        }
        Get<QPushButton>(settings, "Done")->click();
        // Closing must not store the bar's rounded position: for the bell, 15 steps would turn
        // 0.74297 seconds into 0.75.
        EXPECT_EQ(prog.Editor.Instrument(), after);
    }
    // The last case loaded the huge length, which must survive although the bar stops at 10000.
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, huge.SampleLength);

    // Open the bell again and edit the length only: the name stays the bell's.
    answers.push_back(FileDialogChoice{Path("bell.tph"), 1});
    Trigger("OpenInstrumentAction");
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, loaded.SampleLength);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step from the rounded position 15 gives 16, hence 0.8 seconds; the step is not added to
    // the exact loaded length.
    EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(16 * 0.05L));
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), "Loaded bell");
}

TEST_F(Program5, TheAboutMenuShowsBothBoxes)
{
    Trigger("AboutTessaphon1");
    Trigger("Contributors");
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(form2->isVisible());
    Get<QPushButton>(form2, "OKButt")->click();
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(form2->isVisible());
    Trigger("AboutTessaphon1"); // already shown: stays, comes to the front
    EXPECT_TRUE(about->isVisible());
    Get<QPushButton>(about, "Button1")->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Program5, ComingBackToTheShapeEditorRefillsItsCopy)
{
    Trigger("Sine1");
    Get<QPushButton>(form.get(), "Osc1Options")->click();
    ASSERT_TRUE(Activated(settaggi1));
    Get<QPushButton>(settaggi1, "MirrorButton")->click();

    // Over to the main window, which picks another waveform, and back.
    ASSERT_TRUE(Activated(form.get()));
    Trigger("Square1");
    // Makes sure the editor's copy is stale at this point; without that, the final comparison
    // would hold even if activation refilled nothing.
    ASSERT_NE(*settaggi1->WorkTable(), prog.Editor.Table(1));
    ASSERT_TRUE(Activated(settaggi1));
    EXPECT_EQ(*settaggi1->WorkTable(), prog.Editor.Table(1));
}

} // namespace

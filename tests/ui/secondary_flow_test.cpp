// The secondary windows inside the whole program, created as the program
// creates them and reached through the main window's buttons and menus.

#include "abouttes.h"
#include "contbeta.h"
#include "error_box.h"
#include "file_dialog.h"
#include "insasets.h"
#include "instrument.h"
#include "instrument_file.h"
#include "program.h"
#include "renderer.h"
#include "sample_writers.h"
#include "settings.h"
#include "tessaphon.h"
#include "wave_box.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class Program5 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = fs::current_path();
        fs::current_path(dir.path().toStdString()); // TPHINIT.CFG goes here
        oldHook = SetErrorBoxHook([this](const std::string& t) { errors.push_back(t); });
        oldRunner = SetFileDialogRunner([this](QWidget*, const FileDialogRequest&) {
            std::optional<FileDialogChoice> a;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            return a;
        });
        form1 = std::make_unique<TForm1>(prog);
        prog.Form1 = form1.get();
        about = std::make_unique<TAboutTessaphon>(form1.get());
        prog.AboutTessaphon = about.get();
        settaggi1 = std::make_unique<TSettaggi1>(prog, form1.get());
        prog.Settaggi1 = settaggi1.get();
        settings = std::make_unique<TInstrumentSettings>(prog, form1.get());
        prog.InstrumentSettings = settings.get();
        form2 = std::make_unique<TForm2>(form1.get());
        prog.Form2 = form2.get();
        form1->show();
        ASSERT_TRUE(Activated(form1.get()));
    }

    void TearDown() override
    {
        form2.reset();
        settings.reset();
        settaggi1.reset();
        about.reset();
        form1.reset();
        SetErrorBoxHook(oldHook);
        SetFileDialogRunner(oldRunner);
        fs::current_path(oldCwd);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    std::string Path(const std::string& name) const { return (fs::path(dir.path().toStdString()) / name).string(); }

    void Trigger(const char* action)
    {
        auto* a = form1->findChild<QAction*>(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    template <class T>
    T* Get(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            ADD_FAILURE() << "no control " << name;
        return c;
    }

    // Activates the window and waits until the application has taken it:
    // offscreen, a dialog with a parent reports itself active before its
    // activation events have come.
    static bool Activated(QWidget* w)
    {
        w->activateWindow();
        QDeadlineTimer deadline(5000);
        while (QApplication::activeWindow() != w && !deadline.hasExpired())
            QTest::qWait(5);
        QTest::qWait(20); // what the platform still has queued
        return QApplication::activeWindow() == w;
    }

    // The picture the main window's first box would show of `table`.
    QImage Expected(const WaveTable& table)
    {
        QFrame panel;
        panel.setPalette(form1->PaintBox1()->parentWidget()->palette());
        panel.setBackgroundRole(form1->PaintBox1()->parentWidget()->backgroundRole());
        WaveBox box(&panel);
        box.resize(form1->PaintBox1()->size());
        DrawWaveTable(&box, table);
        return box.picture();
    }

    QTemporaryDir dir;
    fs::path oldCwd;
    ErrorBoxHook oldHook;
    FileDialogRunner oldRunner;
    std::vector<std::string> errors;
    std::deque<std::optional<FileDialogChoice>> answers;
    Program prog;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TAboutTessaphon> about;
    std::unique_ptr<TSettaggi1> settaggi1;
    std::unique_ptr<TInstrumentSettings> settings;
    std::unique_ptr<TForm2> form2;
};

TEST_F(Program5, AReshapedWaveformIsShownAndRendered)
{
    Trigger("SquareDutyCycle1");
    Trigger("Sine2"); // oscillator 2 carries the sound; 1 shapes it
    const WaveTable built = prog.WaveTable1;
    const TInstrumentRec before = prog.Instrument;

    Get<QPushButton>(form1.get(), "Osc1Options")->click();
    ASSERT_TRUE(Activated(settaggi1.get()));
    ASSERT_NE(settaggi1->WorkTable(), nullptr);
    EXPECT_EQ(*settaggi1->WorkTable(), built);
    Get<QScrollBar>(settaggi1.get(), "R1SB")->setValue(1000);
    EXPECT_EQ(prog.Instrument.Osc1Param1, ToReal48(1000 * static_cast<long double>(0.01998f)));
    Get<QPushButton>(settaggi1.get(), "MirrorButton")->click();
    Get<QPushButton>(settaggi1.get(), "DoneButton")->click();
    EXPECT_FALSE(settaggi1->isVisible());

    WaveTable negated = built;
    for (auto& v : negated)
        v = -v;
    EXPECT_EQ(prog.WaveTable1, negated);
    // OK itself redraws nothing; the main window shows the new shape at its
    // next redraw, for instance a click on its surface.
    QWidget* surface = form1->centralWidget();
    QPoint empty;
    for (int y = 4; y < surface->height() && empty.isNull(); y += 4)
        for (int x = 4; x < surface->width() && empty.isNull(); x += 4)
            if (!surface->childAt(x, y))
                empty = QPoint(x, y);
    ASSERT_FALSE(empty.isNull());
    QTest::mouseClick(surface, Qt::LeftButton, {}, empty);
    EXPECT_EQ(form1->PaintBox1()->picture(), Expected(negated));
    EXPECT_NE(Expected(negated), Expected(built));

    // "Save As Sample..." as RAW: the file carries the reshaped oscillator.
    answers.push_back(FileDialogChoice{Path("shaped.raw"), 1});
    Trigger("Save1");
    TInstrumentRec rec = before;
    rec.Osc1Param1 = prog.Instrument.Osc1Param1;
    WriteRawFile(Path("expected.raw"), rec, negated, prog.WaveTable2);
    WriteRawFile(Path("unshaped.raw"), rec, built, prog.WaveTable2);
    const auto shaped = ReadAll(Path("shaped.raw"));
    EXPECT_EQ(shaped.size(), 2u * static_cast<std::size_t>(RenderedSampleCount(rec)));
    EXPECT_EQ(shaped, ReadAll(Path("expected.raw")));
    EXPECT_NE(shaped, ReadAll(Path("unshaped.raw")));

    // Choosing the waveform again builds the new duty cycle, the mirror gone.
    Trigger("SquareDutyCycle1");
    EXPECT_NE(prog.WaveTable1, built);
    EXPECT_NE(prog.WaveTable1, negated);
}

TEST_F(Program5, TheSampleSettingsWindowOutlivesAnOpenedInstrument)
{
    Trigger("InstrumentSampleSettings1");
    EXPECT_TRUE(settings->isVisible());
    Get<QPushButton>(settings.get(), "BGUS1")->click();
    EXPECT_EQ(RenderedSampleCount(prog.Instrument), 32766);

    TInstrumentRec other = prog.Instrument;
    other.SampleLength = ToReal48(2.0L);
    SaveInstrument(Path("two.tph"), other);
    answers.push_back(FileDialogChoice{Path("two.tph"), 1});
    Trigger("Open1");
    EXPECT_EQ(prog.Instrument.SampleLength, ToReal48(2.0L));
    EXPECT_EQ(Get<QScrollBar>(settings.get(), "ISLenSB")->value(), 15);

    answers.push_back(FileDialogChoice{Path("two.raw"), 1});
    Trigger("Save1");
    EXPECT_EQ(fs::file_size(Path("two.raw")), 2u * (88200u + 1u));
    Get<QPushButton>(settings.get(), "Done")->click();
    EXPECT_FALSE(settings->isVisible());
}

TEST_F(Program5, TheAboutMenuShowsBothBoxes)
{
    Trigger("AboutTessaphon1");
    Trigger("Contributors");
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(form2->isVisible());
    Get<QPushButton>(form2.get(), "OKButt")->click();
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(form2->isVisible());
    Trigger("AboutTessaphon1"); // already shown: stays, comes to the front
    EXPECT_TRUE(about->isVisible());
    Get<QPushButton>(about.get(), "Button1")->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(form1->isVisible());
}

TEST_F(Program5, ComingBackToTheShapeEditorRefillsItsCopy)
{
    Trigger("Sine1");
    Get<QPushButton>(form1.get(), "Osc1Options")->click();
    ASSERT_TRUE(Activated(settaggi1.get()));
    Get<QPushButton>(settaggi1.get(), "MirrorButton")->click();

    // Over to the main window, which picks another waveform, and back.
    ASSERT_TRUE(Activated(form1.get()));
    Trigger("Square1");
    ASSERT_NE(*settaggi1->WorkTable(), prog.WaveTable1);
    ASSERT_TRUE(Activated(settaggi1.get()));
    EXPECT_EQ(*settaggi1->WorkTable(), prog.WaveTable1);
}

} // namespace

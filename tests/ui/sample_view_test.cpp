// The "Sample View" window: its menu item, the live picture of the whole
// sample, the audition from memory and the keyboard piano.
#include "dsp/wave_kind.h"
#include "edit/set_control.h"
#include "window_fixture.h"

#include "audio/audition.h"
#include "windows/export_options_window.h"
#include "formats/prepared_sample.h"
#include "formats/tuning.h"
#include "model/instrument_editor.h"
#include "view/elided_label.h"
#include "view/keyboard_piano.h"
#include "view/live_render.h"
#include "dsp/real48.h"
#include "view/sample_canvas.h"
#include "desktop/sample_drag.h"
#include "preview/sample_overview.h"
#include "windows/sample_view.h"
#include "desktop/window_place.h"
#include "formats/sample_writers.h"
#include "sound_test_util.h"
#include "ui_export_options_window.h"
#include "ui_sample_view.h"
#include "menus/view_menu.h"
#include "preview/note_samples.h"
#include "view/live_zones.h"
#include "zones/key_map.h"
#include "zones/render_zones.h"
#include "core/note_name.h"

#include <SDL.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>
#include <set>

using namespace tph;
using namespace tph::test;
using namespace soundtest;

namespace {

// Drives the view the way a user does and compares it with what saving would write. Changes go
// through Edit or Guarded, the wait helpers hold until the picture or the zones belong to the
// newest change, and Bytes and Rendered turn both sides into plain bytes that can be compared.
class SampleViewTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindow();
        // Settings of this test's own, also when tests run side by side.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        prog.WorkDir = Path("") + "/";
        // The menu belongs to the main window. A test that rebuilds the window has to look it up
        // again, together with u and prog.Main.
        menu = form->findChild<ViewMenu*>();
        ASSERT_NE(menu, nullptr);
        // Both oscillators sound: a freshly started program renders silence.
        Guarded([this] { form->ChooseWave(1, wkSine); });
        Guarded([this] { form->ChooseWave(2, wkTriangular); });
    }

    // The item toggles the view, so this is for a view that is closed; with an open one the
    // trigger would hide it. Returns after waiting for the first picture.
    SampleView* Open()
    {
        menu->SampleViewItem()->trigger();
        SampleView* v = menu->View();
        EXPECT_NE(v, nullptr);
        EXPECT_TRUE(v && v->isVisible());
        WaitForPicture(v);
        return v;
    }

    // Until the newest change is drawn.
    static bool WaitForPicture(SampleView* v, int ms = 10000)
    {
        // An idle renderer is not enough: the canvas must also hold the sample whose generation is
        // the latest. An error ends the wait too, because a failed rendering leaves the older
        // sample on the canvas and its generation would never match. The sample is null until the
        // first picture.
        return QTest::qWaitFor(
            [&] {
                const auto& s = v->Canvas()->Sample();
                return !v->Renderer().Busy() &&
                       ((s && s->Generation == v->Renderer().Latest()) || !v->Canvas()->Error().isEmpty());
            },
            ms);
    }

    // The data of the WAVE file "Save As Sample" writes now.
    std::vector<char> Rendered()
    {
        // Goes through the real file writer and drops the 44-byte header. An exception from the
        // writer reaches the caller, which the test of rendering errors relies on. The file is
        // removed so that it does not appear in Files().
        const std::string ref = Path("reference.wav");
        WriteWaveFile(ref, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
        std::vector<char> wav = ReadAll(ref);
        std::filesystem::remove(ref);
        return std::vector<char>(wav.begin() + 44, wav.end());
    }

    // Reads the 16-bit values as bytes in memory order. That equals the data of a WAVE file on a
    // little-endian machine.
    static std::vector<char> Bytes(const RenderedSample& s)
    {
        const auto& v = s.Overview.Values();
        return std::vector<char>(reinterpret_cast<const char*>(v.data()),
                                 reinterpret_cast<const char*>(v.data() + v.size()));
    }

    // Every file under the scratch folder.
    std::set<std::string> Files() const
    {
        // A set makes two listings comparable whatever order the folder is walked in. The settings
        // lie in a folder of their own, so storing them does not change the result.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            names.insert(e.path().string());
        return names;
    }

    // Sends the press and the release straight to the widget, so the view needs no keyboard focus.
    // A test that has to hold a piano key sends the two events itself.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyPress(w, static_cast<Qt::Key>(key), mods);
        QTest::keyRelease(w, static_cast<Qt::Key>(key), mods);
    }

    // One action of the user's, which the watch reports at its end.
    static void Edit(const std::function<void()>& change) { Guarded(change); }

    // Pixels in the ink of clipped values.
    static int ClipInkPixels(SampleCanvas* c)
    {
        // Counts exact matches of the colour. A pixel blended with its surroundings does not
        // count, so zero means no pure clip ink and not merely little of it.
        const QImage image = c->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(220, 20, 20);
        return n;
    }

    // Zones in the export options, as the dialog confirms them; empty `from`: off.
    void ChooseZones(const char* from, const char* to = "", int step = 6)
    {
        // The step is in semitones: "C-3" to "C-5" by 12 gives the notes 48, 60 and 72. With an
        // empty start the group is switched off and its fields keep what they held.
        u->ExportOptions1->trigger();
        Ui::ExportOptionsWindow& d = *form->ExportOptions().form();
        d.ZonesGroup->setChecked(*from != '\0');
        if (*from) {
            d.ZoneFrom->setText(from);
            d.ZoneTo->setText(to);
            d.ZoneStep->setValue(step);
        }
        d.ButtonBox->button(QDialogButtonBox::Ok)->click();
        // The dialog stays open when it refuses its input, so a visible window here is a failure
        // and its own problem text explains it.
        EXPECT_FALSE(form->ExportOptions().isVisible()) << d.ProblemLabel->text().toStdString();
    }

    // Until the zones of the newest change are there.
    static bool WaitForZones(SampleView* v, int ms = 20000)
    {
        // The picture is polled with no waiting time of its own, so the outer limit governs the
        // whole wait. Zones() is null while zones are off, and an older set is told apart by its
        // generation.
        return QTest::qWaitFor(
            [&] { return WaitForPicture(v, 0) && v->Zones() && v->Zones()->Generation == v->Renderer().Latest(); },
            ms);
    }

    // Owned by the main window; it dangles once form is reset until it is looked up anew.
    ViewMenu* menu = nullptr;
    // A new folder for each test, so a window place or an export option stored by one is not found
    // by the next.
    QTemporaryDir settingsDir;
};

} // namespace

TEST_F(SampleViewTest, ViewMenuComesBeforeTheOscillatorsAndOpensTheWindowBesideTheMain)
{
    const QList<QAction*> bar = u->MainMenu1->actions();
    std::vector<std::string> titles;
    std::set<QChar> mnemonics;
    for (QAction* a : bar) {
        titles.push_back(a->text().toStdString());
        // A title without an ampersand gives -1 and stops the test, before the next line would
        // take the wrong letter as its key.
        const int amp = a->text().indexOf('&');
        ASSERT_GE(amp, 0) << a->text().toStdString();
        // insert reports false in second when the letter is already there, so a shared key fails
        // and the title is named. Lower case makes the comparison ignore case.
        EXPECT_TRUE(mnemonics.insert(a->text().at(amp + 1).toLower()).second) << a->text().toStdString();
    }
    const auto view = std::find(titles.begin(), titles.end(), "&View");
    const auto osc1 = std::find(titles.begin(), titles.end(), "Oscillator &1");
    ASSERT_NE(view, titles.end());
    // Checks direct neighbours, not just the order: nothing may stand between the two menus.
    EXPECT_EQ(view + 1, osc1);
    ASSERT_EQ(menu->Menu()->actions().size(), 2);
    EXPECT_EQ(menu->Menu()->actions().at(1)->text(), "&MIDI Input");
    QAction* item = menu->SampleViewItem();
    EXPECT_EQ(item->text(), "&Sample View");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    // Shown first, because the view is placed in relation to the main window.
    form->show();
    SampleView* v = Open();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(v->windowTitle(), "Sample View");
    EXPECT_FALSE(v->isModal());
    EXPECT_TRUE(v->isWindow());
    EXPECT_TRUE(form->isEnabled());
    // Wholly on the screen (the offscreen one is too small to keep it off the
    // main window: the rule itself is tested below).
    EXPECT_TRUE(form->screen()->availableGeometry().contains(v->frameGeometry()));

    // Closing unchecks; the item shows it again.
    v->close();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(v->isVisible());
    // A checkable item flips on each trigger: after the close it shows the window, and the next
    // trigger hides it. The view is left hidden, so the keyboard check below starts from a closed
    // window.
    item->trigger();
    EXPECT_TRUE(v->isVisible());
    item->trigger();
    EXPECT_FALSE(v->isVisible());

    // From the keyboard: Alt+V opens the menu, S the window.
    ASSERT_TRUE(ActivateAndWait(form.get(), 20));
    QTest::keyClick(form.get(), Qt::Key_V, Qt::AltModifier);
    // The letter S must go to the open menu, so the popup has to be there before the key is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->Menu()->isVisible(); }, 2000));
    QTest::keyClick(menu->Menu(), Qt::Key_S);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->isVisible(); }, 2000));
    EXPECT_TRUE(item->isChecked());
}

TEST(SampleViewPlace, BesideTheMainWindowWhereTheScreenHasRoomAndNeverOverIt)
{
    // The gap between the windows is 8. On the right the place starts at 100 + 600 + 8 = 708, on
    // the left at 1100 - 8 - 720 = 372, below at 50 + 560 + 8 = 618 and above at 500 - 8 - 320 =
    // 172.
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(720, 320), minimum(340, 200);
    struct Row {
        QRect main;
        QRect at;
    } rows[] = {
        {QRect(100, 50, 600, 560), QRect(708, 50, 720, 320)},   // right
        {QRect(1100, 50, 600, 560), QRect(372, 50, 720, 320)},  // left
        {QRect(660, 50, 600, 560), QRect(660, 618, 720, 320)},  // below
        {QRect(660, 500, 600, 560), QRect(660, 172, 720, 320)}, // above
        // No side takes it whole: narrower on the side with most room.
        {QRect(600, 200, 720, 700), QRect(1328, 200, 592, 320)},
    };
    // In the last row both sides leave 592 pixels, 1920 - 1328 and 600 - 8, and the right one is
    // taken. Above and below leave 192 and 172, less than the minimum height of 200.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.main.x());
        const QRect at = PlaceBeside(r.main, size, screen, minimum);
        EXPECT_EQ(at, r.at);
        EXPECT_FALSE(at.intersects(r.main));
        EXPECT_TRUE(screen.contains(at));
    }
    // A 1600 x 900 screen with the main window in its middle.
    const QRect laptop(0, 0, 1600, 900), main(504, 165, 600, 580);
    // The right leaves 1600 - 1112 = 488 pixels and the left 504 - 8 = 496. Both are short of 720
    // but above the minimum of 340, so the view must shrink and need not overlap. The side is left
    // open here.
    const QRect at = PlaceBeside(main, size, laptop, minimum);
    EXPECT_FALSE(at.intersects(main));
    EXPECT_TRUE(laptop.contains(at));
    EXPECT_GE(at.width(), minimum.width());
    // Never off a screen too small for anything but going over the window.
    const QRect tiny(0, 0, 800, 600);
    // Beside the window 92 pixels remain and below it 32, both under the minimum. Overlap is
    // accepted then, but staying on the screen is still required.
    const QRect over = PlaceBeside(QRect(0, 0, 700, 560), size, tiny, minimum);
    EXPECT_TRUE(tiny.contains(over));
}

TEST_F(SampleViewTest, SizeAndPlaceAndPlayOnChangeAreRemembered)
{
    SampleView* v = Open();
    // Within the offscreen screen's 800 x 800, which a restored place keeps to.
    v->setGeometry(QRect(40, 150, 720, 360));
    v->form()->PlayOnChange->setChecked(true);
    v->close();
    // The old window goes before the new one is built, so whatever is stored on the way out is
    // there for the new one to read.
    form.reset();

    // Repeats what the start of the program does, then renews the pointers that died with the old
    // window.
    form = std::make_unique<MainWindow>(prog);
    prog.Main = form.get();
    u = form->form();
    menu = form->findChild<ViewMenu*>();
    v = Open();
    EXPECT_EQ(v->geometry().size(), QSize(720, 360));
    EXPECT_EQ(v->geometry().topLeft(), QPoint(40, 150));
    EXPECT_TRUE(v->form()->PlayOnChange->isChecked());
}

TEST_F(SampleViewTest, TheViewsOpenStateAndTheMainWindowsPlaceComeBackAtTheNextStart)
{
    // Stands for ending and starting the program. The open state is restored by a call of its own
    // after the window is built, so a test that leaves it out starts without the view.
    auto restart = [&] {
        form.reset();
        form = std::make_unique<MainWindow>(prog);
        prog.Main = form.get();
        u = form->form();
        menu = form->Views();
        form->Views()->RestoreOpenState();
    };
    form->show();
    form->move(30, 40);
    Open();
    // Closing the main window takes the view along but must store it as open. That differs from
    // the view being closed by itself, as done further down.
    form->close(); // the program ends with the view open
    restart();
    ASSERT_NE(menu->View(), nullptr);
    EXPECT_TRUE(menu->View()->isVisible());
    EXPECT_TRUE(menu->SampleViewItem()->isChecked());
    EXPECT_EQ(form->pos(), QPoint(30, 40));

    menu->View()->close(); // closed by its user: not opened at the next start
    restart();
    // A null pointer shows that the view is not even built until somebody asks for it.
    EXPECT_EQ(menu->View(), nullptr);
    EXPECT_FALSE(menu->SampleViewItem()->isChecked());
}

TEST_F(SampleViewTest, AStoredPlaceFarLargerThanTheScreenOpensWithinIt)
{
    // A plain widget produces the stored bytes, so they have the form Qt itself writes. They must
    // be in the settings before the view opens, as it is then that its place is read.
    QWidget stored;
    stored.setGeometry(0, 0, 99999, 99999);
    QSettings().setValue(QStringLiteral("SampleView/geometry"), stored.saveGeometry());
    SampleView* v = Open();
    ASSERT_NE(v, nullptr);
    const QRect area = v->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(v->frameGeometry())) << v->frameGeometry().width() << "x" << v->frameGeometry().height();
}

TEST_F(SampleViewTest, ShowsTheRenderedSampleWithItsFigures)
{
    SampleView* v = Open();
    const auto& s = v->Canvas()->Sample();
    ASSERT_TRUE(s && s->Ok());
    // The picture's values are compared with the saved file byte for byte, so the view cannot show
    // a sound that differs from the export.
    EXPECT_EQ(Bytes(*s), Rendered());
    EXPECT_EQ(v->form()->LengthLabel->text(), "Length: 22051 values, 0.500 s");
    // Measured here from the same values with the clamp levels that belong to the instrument. The
    // labels must agree with it to the last digit shown.
    const SampleFacts f = MeasureSample(s->Overview.Values(), ClampLevelsFor(prog.Editor.Instrument()));
    EXPECT_EQ(v->form()->PeakLabel->text(), QString("Peak: %1 dBFS").arg(PeakDbfs(f.Peak), 0, 'f', 2));
    EXPECT_EQ(v->form()->ClipLabel->text(), QString("Clipped: %1").arg(f.Clipped));

    // Quietly: nothing is clipped and nothing is drawn as clipped.
    Edit([&] { u->O1AmplSB->setValue(40); }); // 0.4 each: at most 0.8 of full scale
    Edit([&] { u->O2AmplSB->setValue(40); });
    // The reference taken earlier is not used from here on: after an edit the sample is asked for
    // anew.
    ASSERT_TRUE(WaitForPicture(v));
    ASSERT_EQ(v->Canvas()->Sample()->Facts.Clipped, 0u);
    EXPECT_EQ(ClipInkPixels(v->Canvas()), 0);

    // Driven hard: the clamp's level, counted and shown in red.
    Edit([&] { u->OverDriveSB->setValue(u->OverDriveSB->maximum()); });
    ASSERT_TRUE(WaitForPicture(v));
    const std::vector<std::int16_t> values = Samples16(Rendered());
    // Counts in the saved data, apart from the view's own measuring. The clamp stops at 32766 in
    // both directions, which abs covers in one comparison.
    const auto clipped = std::count_if(values.begin(), values.end(), [](std::int16_t x) { return std::abs(x) == 32766; });
    ASSERT_GT(clipped, 100);
    EXPECT_EQ(v->form()->ClipLabel->text(), QString("Clipped: %1").arg(clipped));
    EXPECT_EQ(v->form()->ClipLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(v->form()->PeakLabel->text(), QString("Peak: %1 dBFS").arg(PeakDbfs(32766), 0, 'f', 2));
    // ... and marked in the picture, fitted and zoomed in to single values.
    EXPECT_GT(ClipInkPixels(v->Canvas()), 0);
    // More steps than the zoom range takes, so the canvas ends at its largest magnification.
    for (int i = 0; i < 40; ++i)
        Key(v, Qt::Key_Plus);
    // The index of the first clipped value. The count asserted above guarantees that there is one.
    const std::size_t at = static_cast<std::size_t>(
        std::find_if(values.begin(), values.end(), [](std::int16_t x) { return std::abs(x) == 32766; }) - values.begin());
    // Starts two values early, so the clipped one lies inside the picture and not on its left
    // edge.
    v->Canvas()->ScrollTo(static_cast<double>(at) - 2);
    EXPECT_GT(ClipInkPixels(v->Canvas()), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, HasAHandleThatDragsTheSampleOut)
{
    SampleView* v = Open();
    // Searched among the view's children by type, so the test does not depend on an object name.
    auto* handle = v->findChild<SampleDragHandle*>();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->isVisible());
    // It lies in the view's own row of buttons, not in the main window's.
    EXPECT_EQ(handle->window(), v);
}

TEST_F(SampleViewTest, EveryKindOfChangeIsRedrawn)
{
    SampleView* v = Open();
    std::vector<char> last = Bytes(*v->Canvas()->Sample());
    // The edits run in this order on the same instrument and their effects add up. Each must
    // change the sound left by the one before, or the comparison with the last picture fails.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"slider", [&] { u->Osc2FreqSB->setValue(230); }},
        {"menu", [&] { form->ChooseWave(1, wkSquare); }},
        {"check box", [&] { u->PPCBox->setChecked(true); }},
        {"open", [&] {
             Answer(TPH_SOURCE_DIR "/presets/bell.tph");
             form->OpenInstrumentClick();
         }},
        {"reset", [&] { form->ResetSynth1Click(); }},
    };
    for (const auto& [what, edit] : edits) {
        Edit(edit);
        ASSERT_TRUE(WaitForPicture(v)) << what;
        const std::vector<char> now = Bytes(*v->Canvas()->Sample());
        EXPECT_NE(now, last) << what;
        // Being different is not enough: a picture of an intermediate state would differ too. This
        // pins it to the sound of the present instrument.
        EXPECT_EQ(now, Rendered()) << what;
        last = now;
    }
}

TEST_F(SampleViewTest, ABurstOfEditsEndsWithThePictureOfTheLast)
{
    // Long enough that renderings are still under way when the next edit comes.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(10.0L); });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SlideOn = true; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SlideUpDown = true; });
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SlideRatio = ToReal48(0.000003L); });
    // WithRecord changes the record behind the controls. The flush hands the change on before the
    // view opens.
    prog.Editor.Flush();
    SampleView* v = Open();
    // Connected after the first picture, so it counts what the burst causes and nothing else.
    QSignalSpy shown(&v->Renderer(), &LiveRender::Rendered);
    for (int i = 0; i < 50; ++i)
        Edit([&] { u->Osc2FreqSB->setValue(150 + i); });
    EXPECT_TRUE(v->Renderer().Busy());
    ASSERT_TRUE(WaitForPicture(v, 30000));
    // Fifty edits give one finished rendering. Work overtaken by a newer edit is dropped without
    // being announced.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(Bytes(*v->Canvas()->Sample()), Rendered());
    EXPECT_EQ(v->Canvas()->Sample()->Generation, v->Renderer().Latest());
}

TEST_F(SampleViewTest, ARenderingErrorIsTextInTheViewOverTheGreyedPicture)
{
    SampleView* v = Open();
    // Holds the shared pointer itself, so the comparison below asks for the same object and not
    // just for equal values.
    const auto before = v->Canvas()->Sample();
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.DivFact = ToReal48(0.0L); }); // only a file brings this
    prog.Editor.Flush();
    ASSERT_TRUE(WaitForPicture(v));
    // Saving must fail with the same text the view shows. The string stays empty if nothing is
    // thrown, and the assertion after the block catches that.
    std::string saved;
    try {
        Rendered();
    } catch (const RuntimeError& e) {
        saved = e.what();
    }
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(v->Canvas()->Error().toStdString(), saved);
    // The last good picture stays in place under the message and is not cleared.
    EXPECT_EQ(v->Canvas()->Sample(), before);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The next good rendering clears it.
    Edit([&] { u->DivFact->setText("1.5"); });
    ASSERT_TRUE(WaitForPicture(v));
    EXPECT_TRUE(v->Canvas()->Error().isEmpty());
    EXPECT_EQ(Bytes(*v->Canvas()->Sample()), Rendered());
}

TEST_F(SampleViewTest, TheExportOptionsGiveTheLoopMarkAndThePianosPitch)
{
    // Oscillator 1's frequency while the tuning is fixed and nothing loops.
    SampleView* v = Open();
    EXPECT_FALSE(v->Canvas()->Sample()->Loop.has_value());
    EXPECT_DOUBLE_EQ(v->Canvas()->Sample()->RootHz, 220.0);
    v->close();
    form.reset();

    // Written before the new window exists, because the window takes its export options from the
    // settings when it is built.
    ExportFormat format;
    format.Loop.Mode = LoopMode::Auto;
    format.Tune = {TuneMode::Note, 57}; // the A at 220 Hz
    {
        // The inner block ends the settings object, and with it the writing, before the window
        // reads them.
        QSettings settings;
        StoreExportFormat(settings, format);
    }
    form = std::make_unique<MainWindow>(prog);
    prog.Main = form.get();
    u = form->form();
    menu = form->findChild<ViewMenu*>();
    // A rebuilt window starts from a silent instrument again, so both waves have to be chosen as
    // in SetUp.
    Guarded([this] { form->ChooseWave(1, wkSine); });
    Guarded([this] { form->ChooseWave(2, wkTriangular); });
    // No smoothing and no slide, so that it settles into a loop.
    Guarded([this] { u->SmoCBox->setChecked(false); });
    Guarded([this] { u->SlideEnabledBox->setChecked(false); });
    v = Open();
    const Rendering r = RenderInMemory(prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    // Worked out from a separate rendering in memory. The loop on the canvas must have the same
    // bounds, counted in the values of the source.
    const auto plan = PlanAutoLoop(r.Settled);
    ASSERT_TRUE(plan.has_value()) << "the instrument settles";
    ASSERT_TRUE(v->Canvas()->Sample()->Loop.has_value());
    EXPECT_EQ(v->Canvas()->Sample()->Loop->Start, plan->Source.Start);
    EXPECT_EQ(v->Canvas()->Sample()->Loop->End, plan->Source.End);
    EXPECT_NEAR(v->Canvas()->Sample()->RootHz, 220.0, 1e-9);

    // A change confirmed in the dialog is followed at once; an auto tuning
    // measures the rendering.
    u->ExportOptions1->trigger();
    Ui::ExportOptionsWindow& d = *form->ExportOptions().form();
    d.LoopBox->setCurrentIndex(static_cast<int>(LoopMode::Off));
    d.TuneBox->setCurrentIndex(static_cast<int>(TuneMode::Auto));
    d.ButtonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(form->ExportOptions().Format().Tune.Mode, TuneMode::Auto);
    // The old sample still carries its loop right after the dialog closes. Its disappearance is
    // the first sign that the new options have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Canvas()->Sample()->Loop.has_value(); }, 10000));
    ASSERT_TRUE(WaitForPicture(v));
    const double measured = static_cast<double>(
        FrequencyOfPitch(PitchFor({TuneMode::Auto, 60}, r.Values, r.Settled, prog.Editor.Instrument(), 44100)));
    EXPECT_NEAR(v->Canvas()->Sample()->RootHz, measured, 1e-9);
    // Oscillator 2 repeats after 401 values, so the measured pitch is 44100 / 401, about 109.98
    // Hz, and not the 220 Hz of oscillator 1.
    EXPECT_NEAR(measured, 44100.0 / 401, 0.01); // oscillator 2's period
}

TEST_F(SampleViewTest, ZoomScrollAndFit)
{
    SampleView* v = Open();
    SampleCanvas* c = v->Canvas();
    ASSERT_TRUE(c->Fitted());
    // Fitted, the width of the canvas covers the whole sample, so this scale times the width gives
    // its 22051 values, within one.
    const double fit = c->ValuesPerPixel();
    EXPECT_NEAR(fit * c->width(), 22051, 1);

    // The wheel keeps the value under the pointer where it is.
    const double x = c->width() * 0.75;
    const double under = c->FirstValue() + x * c->ValuesPerPixel();
    // A wheel notch is 120 units, so 360 makes three notches at once. Each zooms by 1.25, together
    // 1.25 cubed or about 1.95.
    QWheelEvent wheel(QPointF(x, 50), c->mapToGlobal(QPointF(x, 50)), QPoint(), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c, &wheel);
    EXPECT_NEAR(c->ValuesPerPixel(), fit / std::pow(1.25, 3), 1e-9);
    // The value under the pointer is the first value plus the pixel times the scale. Both terms
    // change during the zoom, but their sum must not.
    EXPECT_NEAR(c->FirstValue() + x * c->ValuesPerPixel(), under, 1e-6);
    EXPECT_FALSE(c->Fitted());

    // + all the way down to single values, no further.
    for (int i = 0; i < 40; ++i)
        Key(v, Qt::Key_Plus);
    // Forty presses ask for more than the canvas allows, so this is the limit and not the result
    // of the steps.
    EXPECT_DOUBLE_EQ(c->ValuesPerPixel(), 1.0 / SampleCanvas::kMaxPixelsPerValue);
    const double first = c->FirstValue();
    // Dragging 100 pixels to the left pulls the sample along, so the first value grows by the
    // number of values that 100 pixels cover.
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(200, 80));
    QTest::mouseMove(c, QPoint(100, 80));
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_NEAR(c->FirstValue(), first + 100 * c->ValuesPerPixel(), 1e-9);

    Key(v, Qt::Key_Minus);
    // One key step is a factor of 1.5, coarser than the wheel's 1.25.
    EXPECT_DOUBLE_EQ(c->ValuesPerPixel(), 1.5 / SampleCanvas::kMaxPixelsPerValue);
    Key(v, Qt::Key_Home);
    EXPECT_TRUE(c->Fitted());
    EXPECT_EQ(c->FirstValue(), 0);
    // Zooms in again so that the button has something to undo; after Home the canvas is fitted
    // already.
    for (int i = 0; i < 3; ++i)
        Key(v, Qt::Key_Plus);
    QTest::mouseClick(v->form()->FitButton, Qt::LeftButton);
    EXPECT_TRUE(c->Fitted());
    // Drawing any of these does not fail.
    EXPECT_FALSE(c->grab().isNull());
}

TEST_F(SampleViewTest, ZoomedInAPositionBarShowsAndMovesThePlace)
{
    SampleView* v = Open();
    SampleCanvas* c = v->Canvas();
    QScrollBar* bar = v->form()->PositionBar;
    EXPECT_FALSE(bar->isVisible()); // the whole sample is shown

    for (int i = 0; i < 4; ++i)
        Key(v, Qt::Key_Plus);
    ASSERT_FALSE(c->Fitted());
    EXPECT_TRUE(bar->isVisible());
    // The bar works in whole values, so the visible part is rounded up. The page plus the largest
    // position then comes to the length of the sample.
    const int visible = static_cast<int>(std::ceil(c->VisibleValues()));
    EXPECT_EQ(bar->pageStep(), visible);
    EXPECT_EQ(bar->maximum(), static_cast<int>(c->Length()) - visible);
    EXPECT_EQ(bar->value(), std::lround(c->FirstValue()));

    bar->setValue(bar->maximum()); // the bar moves the picture to the end...
    // Within one value, because the bar's end is a whole number while the visible part need not
    // be.
    EXPECT_NEAR(c->FirstValue() + c->VisibleValues(), static_cast<double>(c->Length()), 1.0);
    bar->setValue(1000);
    EXPECT_EQ(c->FirstValue(), 1000);
    // The same drag as by a user, now watching the other direction: the canvas moves and the bar
    // has to take over the rounded position.
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(200, 80));
    QTest::mouseMove(c, QPoint(100, 80)); // ... and follows it
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    EXPECT_GT(c->FirstValue(), 1000);
    EXPECT_EQ(bar->value(), std::lround(c->FirstValue()));

    Key(v, Qt::Key_Home);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(SampleViewTest, OctaveKeysChangeTheShownOctaveWithinRange)
{
    SampleView* v = Open();
    EXPECT_EQ(v->form()->OctaveLabel->text(), "Octave: 4");
    // The modifier marks the key as one of the number pad, where the octave keys lie.
    Key(v, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(v->form()->OctaveLabel->text(), "Octave: 5");
    // From octave 5, twenty steps down go far past the lowest one, so the result shows the limit
    // at 0.
    for (int i = 0; i < 20; ++i)
        Key(v, Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(v->Piano().Octave(), 0);
    EXPECT_EQ(v->form()->OctaveLabel->text(), "Octave: 0");
}

// ---------------------------------------------------------------- sound

namespace {

// The sound came out exactly once, silence before it.
void ExpectPlayedExactly(const std::vector<char>& played, const std::vector<char>& sound)
{
    const auto at = FindExact(played, sound, 2);
    // Stops here when the sound is not found, since the lines below read the position.
    ASSERT_TRUE(at.has_value()) << played.size() << " bytes played";
    EXPECT_TRUE(AllBytes(played, 0, *at, 0));
    // Zeros on both sides of the match rule out a second playing, a leading click and a tail.
    EXPECT_TRUE(AllBytes(played, *at + sound.size(), played.size(), 0));
}

} // namespace

TEST_F(SampleViewTest, SpacePlaysExactlyWhatSaveAsSampleWrites)
{
    ScratchDir scratch;
    // Sends SDL's output to a file in the scratch folder, so what was played can be compared
    // exactly. It is set up before the view opens, and so before the view can open a sound output.
    DiskOutput out(scratch);
    SampleView* v = Open();
    const std::vector<char> sound = Rendered();
    // Picture and saved file are tied together first. The comparison of the played bytes below
    // then speaks for both.
    ASSERT_EQ(Bytes(*v->Canvas()->Sample()), sound);
    Key(v, Qt::Key_Space);
    EXPECT_TRUE(v->Player().Playing());
    EXPECT_EQ(v->form()->PlayButton->text(), "&Stop");
    // The playhead moves while it plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().Position() > 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Player().Playing(); }, 10000));
    // Gives the output and the button a moment to finish after the player reports its end.
    QTest::qWait(100);
    EXPECT_EQ(v->form()->PlayButton->text(), "&Play");
    ExpectPlayedExactly(ReadAll(out.file()), sound);
    EXPECT_TRUE(v->Canvas()->MessageText().isEmpty());
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, SpaceAgainOrEscapeStops)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    // Twenty seconds of sound cannot run out while the test waits, so the player stops because of
    // the key.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(20.0L); });
    prog.Editor.Flush();
    SampleView* v = Open();
    // Each key gets its own start, so the second round also shows that playing works again after a
    // stop.
    for (int stopKey : {Qt::Key_Space, Qt::Key_Escape}) {
        Key(v, Qt::Key_Space);
        // 4410 values are a tenth of a second, enough to know that the sound is under way and not
        // merely requested.
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().Position() > 4410; }, 5000));
        Key(v, stopKey);
        EXPECT_FALSE(v->Player().Playing());
        EXPECT_EQ(v->form()->PlayButton->text(), "&Play");
    }
    QTest::mouseClick(v->form()->PlayButton, Qt::LeftButton);
    EXPECT_TRUE(v->Player().Playing());
    QTest::mouseClick(v->form()->PlayButton, Qt::LeftButton);
    EXPECT_FALSE(v->Player().Playing());
}

TEST_F(SampleViewTest, PlayOnChangePlaysTheNewSampleOnceTheEditsSettle)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    SampleView* v = Open();
    v->form()->PlayOnChange->setChecked(true);
    // The edits come 20 ms apart, each starting the wait afresh, so nothing may sound while they
    // go on.
    for (int i = 0; i < 5; ++i) {
        Edit([&] { u->Osc2FreqSB->setValue(200 + i); });
        QTest::qWait(20);
        EXPECT_FALSE(v->Player().Playing()) << "not before the edits settle";
    }
    // Rendered after the last edit, so the sound played must be that of the final value, 204.
    const std::vector<char> sound = Rendered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().Playing(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Player().Playing(); }, 10000));
    QTest::qWait(100);
    ExpectPlayedExactly(ReadAll(out.file()), sound);

    // Off: an edit plays nothing.
    v->form()->PlayOnChange->setChecked(false);
    Edit([&] { u->Osc2FreqSB->setValue(300); });
    // Twice the settling time, so a playing that was merely delayed would have begun by now.
    QTest::qWait(2 * SampleView::kSettleMs);
    ASSERT_TRUE(WaitForPicture(v));
    EXPECT_FALSE(v->Player().Playing());
}

TEST_F(SampleViewTest, PianoKeysPlayNotesOverTheOutput)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    SampleView* v = Open();
    // Kept as the source from which the expected note is worked out below.
    const std::vector<std::int16_t> sound = Samples16(Rendered());
    // N in octave 4 is the A at 440 Hz; oscillator 1 is at 220.
    QTest::keyPress(v, Qt::Key_N);
    QTest::qWait(300);
    QTest::keyRelease(v, Qt::Key_N);
    // Two bytes a value at 44100 values a second: this waits for more than one second of output,
    // which includes the whole of the held note.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(out.file()).size() > 2 * 44100; }, 10000));
    const std::vector<std::int16_t> played = Samples16(ReadAll(out.file()));
    // Twice as fast: the sample's first half at double rate.
    std::vector<std::int16_t> octaveUp;
    // Takes every second value, which doubles the pitch. For 22051 values the limit is 5512, so
    // 2756 values come out, about 62 ms and well within the 300 ms the key was held.
    for (std::size_t i = 0; i + 1 < sound.size() / 4; i += 2)
        octaveUp.push_back(sound[i]);
    const Match m = BestAlignment(played, octaveUp, 44100);
    // A note is resampled, so its values need not equal the source. A high correlation at the best
    // alignment is asked for in place of equal bytes.
    EXPECT_GE(m.correlation, 0.95);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A note reopens the output for its small buffer while the view shows;
// hidden, the view holds neither an output nor SDL's audio.
TEST_F(SampleViewTest, HiddenTheViewHoldsNoSoundOutput)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    SampleView* v = Open();
    Key(v, Qt::Key_Space);
    // The whole sample is played to its end first, so the note that follows meets an output that
    // was opened for something else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Player().Playing(); }, 10000));
    QTest::keyPress(v, Qt::Key_N);
    // Note 69 is the A above C-4. Waiting until it sounds makes sure the key was handled before it
    // is let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes() == std::vector<int>{69}; }, 5000));
    QTest::keyRelease(v, Qt::Key_N);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes().empty(); }, 5000));
    // With nothing sounding, SDL's audio is still held because the view is showing. This makes the
    // check after hiding meaningful.
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_AUDIO));
    v->hide();
    // Letting go of the output may take a moment, so the end state is waited for and not read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !SDL_WasInit(SDL_INIT_AUDIO); }, 5000));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// Three notes of a loud sample once put 39% of the values at full scale.
TEST_F(SampleViewTest, AChordOfPianoKeysNeverClips)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    SampleView* v = Open();
    const std::vector<std::int16_t> sound = Samples16(Rendered());
    // Three such peaks would add up to more than 60000, far over the 16-bit limit of 32767.
    ASSERT_GT(PeakAbs(sound, 0, sound.size()), 20000); // loud enough for three to clip
    for (int key : {Qt::Key_Z, Qt::Key_C, Qt::Key_B})
        QTest::keyPress(v, static_cast<Qt::Key>(key));
    // The three keys stay pressed until they sound together; released earlier, they might never
    // overlap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes().size() == 3; }, 10000));
    // In octave 4 the keys Z, C and B are C-4, E-4 and G-4, the notes 60, 64 and 67 that the label
    // must also name.
    EXPECT_EQ(v->Player().SoundingNotes(), (std::vector<int>{60, 64, 67}));
    QLabel* notes = v->findChild<QLabel*>("NotesLabel");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notes->text() == "Notes: C-4 E-4 G-4"; }, 2000)) << notes->text().toStdString();
    QTest::qWait(500);
    for (int key : {Qt::Key_Z, Qt::Key_C, Qt::Key_B})
        QTest::keyRelease(v, static_cast<Qt::Key>(key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes().empty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notes->text().isEmpty(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(out.file()).size() > 2 * 44100; }, 10000));
    const std::vector<std::int16_t> played = Samples16(ReadAll(out.file()));
    // Guards against a chord that avoids clipping by being all but silent.
    ASSERT_GT(PeakAbs(played, 0, played.size()), 20000); // the chord was heard
    // abs widens the value to int first, so -32768 counts as 32768 and is caught as well.
    EXPECT_EQ(std::count_if(played.begin(), played.end(), [](std::int16_t x) { return std::abs(x) >= 32767; }), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A record may hold any tiny pitch; a note played from it once held the window
// for good while its resampler was set up.
TEST_F(SampleViewTest, ANoteFarFromTheSamplesPitchIsAMessageAndNeverHoldsTheWindow)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    // Entered through the control, like a user's edit. With a pitch this low, an ordinary note
    // lies dozens of octaves above the sample.
    Edit([&] { SetText(form->form()->Osc1EBFreq, "0.0000000001"); });
    SampleView* v = Open();
    // Times the two key events alone. They must return within a second, whatever becomes of the
    // note; the message may arrive later.
    QElapsedTimer clock;
    clock.start();
    QTest::keyPress(v, Qt::Key_N);
    QTest::keyRelease(v, Qt::Key_N);
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Canvas()->MessageText().contains("Cannot play that note"); }, 5000));
    EXPECT_TRUE(v->Canvas()->MessageText().contains("octaves from the sample's pitch")) << v->Canvas()->MessageText().toStdString();
    // A note within reach still plays.
    Edit([&] { SetText(form->form()->Osc1EBFreq, "220"); });
    ASSERT_TRUE(WaitForPicture(v));
    QTest::keyPress(v, Qt::Key_N);
    QTest::qWait(300);
    QTest::keyRelease(v, Qt::Key_N);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // One value other than zero is enough. What matters here is that the player recovered,
            // not how the note sounds.
            const auto played = Samples16(ReadAll(out.file()));
            return std::any_of(played.begin(), played.end(), [](std::int16_t x) { return x != 0; });
        },
        10000));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, NoSoundServerIsAMessageInTheViewAndTheWindowGoesOn)
{
    // Both variables are set before the view opens. The driver is a real one, but its socket path
    // leads nowhere, so opening the output fails.
    ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
    ScopedEnv server("PULSE_SERVER", "unix:" + Path("no-such-server"));
    SampleView* v = Open();
    Key(v, Qt::Key_Space);
    // The failure has to reach the view as text. The checks that follow show that the player is
    // idle and that no error was reported outside the view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Canvas()->MessageText().isEmpty(); }, 10000));
    EXPECT_FALSE(v->Player().Playing());
    EXPECT_EQ(v->form()->PlayButton->text(), "&Play");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, SpaceIsHeardOnTheSoundServerAndWritesNoFile)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to play to (scripts/test starts one)";
    ScratchDir scratch;
    NullSinkRecorder recorder(scratch);
    ASSERT_TRUE(recorder.ok()) << "could not make a null sink on " << std::getenv("PULSE_SERVER");
    SampleView* v = Open();
    const std::vector<std::int16_t> sound = Samples16(Rendered());
    // Taken after Rendered(), which writes and removes a file of its own, and before the key is
    // pressed.
    const std::set<std::string> filesBefore = Files();
    // Recording begins before the key press, so the start of the sound cannot be missed.
    ASSERT_TRUE(recorder.StartRecording());
    Key(v, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Player().Playing(); }, 10000));
    // Another half second of recording lets the end of the sound come through the server before it
    // is cut off.
    ASSERT_TRUE(recorder.WaitForMore(44100 / 2));
    const std::vector<std::int16_t> rec = recorder.StopRecording();
    EXPECT_EQ(Files(), filesBefore);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_TRUE(v->Canvas()->MessageText().isEmpty()) << v->Canvas()->MessageText().toStdString();
    // Audible, and as long as the sample: a loaded machine may drop a block
    // here and there (the exact values are checked on SDL's disk output).
    auto loud = [](const std::vector<std::int16_t>& v) {
        return std::count_if(v.begin(), v.end(), [](std::int16_t x) { return std::abs(x) > 2000; });
    };
    ASSERT_GT(loud(sound), 10000);
    EXPECT_GE(PeakAbs(rec, 0, rec.size()), 0.9 * PeakAbs(sound, 0, sound.size()));
    EXPECT_GE(loud(rec), loud(sound) * 8 / 10) << rec.size() << " recorded";
    // Played twice, the count would be about double. The bounds of 0.8 and 1.1 leave room for lost
    // blocks but not for a second playing.
    EXPECT_LE(loud(rec), loud(sound) * 11 / 10) << "played once";
}

TEST_F(SampleViewTest, AFrozenSoundServerIsAMessageAndNeverBlocksTheWindow)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to freeze (scripts/test starts one)";
    // A server of this test's own, stopped with SIGSTOP once it is up.
    ScratchDir scratch;
    // The script prints the server's address, which becomes PULSE_SERVER below.
    QString serverValue;
    ASSERT_EQ(RunTool(TPH_SOURCE_DIR "/scripts/pulse-test-server", {"start", QString::fromStdString(scratch.path())},
                      &serverValue),
              0);
    const std::vector<char> pidText = ReadAll(scratch / "run/pid");
    const pid_t pid = std::stoi(std::string(pidText.begin(), pidText.end()));
    ScopedEnv server("PULSE_SERVER", serverValue.toStdString());
    ScopedEnv driver("SDL_AUDIODRIVER", std::string("pulseaudio"));
    // A stopped process keeps its socket, so connecting gets no answer and no refusal. That is the
    // case that could hold a caller for good, unlike a server that is absent.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    {
        SampleView* v = Open();
        // The window answers all the while: the longest gap between ticks.
        QElapsedTimer clock;
        clock.start();
        // A tick can run only when the event loop is free, so the largest gap between two ticks is
        // the longest time the window did not answer.
        qint64 last = 0, worst = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(5);
        // The sound output is first asked for here, with the server already frozen.
        Key(v, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !v->Canvas()->MessageText().isEmpty(); }, 8000));
        // The timer is due every 5 ms; 200 ms leaves room for a busy machine and still shows a
        // wait on the server.
        EXPECT_LT(worst, 200);
        EXPECT_EQ(errors, std::vector<std::string>{});
        v->close();
        // Destroys the view along with the main window, so v must not be used after this line.
        form.reset(); // closing must not wait for the frozen server either
        EXPECT_LT(clock.elapsed() - last, 3000);
    }
    ::kill(pid, SIGCONT);
    // The server was set going again just before, since a stopped process does not act on an
    // ordinary request to end.
    RunTool(TPH_SOURCE_DIR "/scripts/pulse-test-server", {"stop", QString::fromStdString(scratch.path())});
}

// A sound with a clear pitch: it settles into its period.
TEST_F(SampleViewTest, WithZonesEachKeyPlaysTheZoneTheFileGivesItAndTheViewShowsThatZone)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    Edit([this] { u->SmoCBox->setChecked(false); });
    Edit([this] { u->SlideEnabledBox->setChecked(false); });
    // Confirmed before the view opens, so that the first rendering already includes the zones.
    ChooseZones("C-3", "C-5", 12);
    SampleView* v = Open();
    ASSERT_TRUE(WaitForZones(v));
    // Refers to the set the view holds now. It must not be used after zones are switched off
    // further down.
    const RenderedZones& z = *v->Zones();
    ASSERT_EQ(z.Error, "");
    ASSERT_EQ(z.Notes, (std::vector<int>{48, 60, 72}));

    // Each zone is the file's: its values and the pitch its tuning gives.
    const ZoneRendering file = RenderZones(prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2),
                                           form->ExportOptions().Format());
    ASSERT_EQ(file.Set.Zones.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(z.Samples[i]->Ok()) << z.Samples[i]->Error;
        // Values and pitch are checked zone by zone against a rendering made for the export, so
        // the keys play what the file would hold.
        EXPECT_EQ(z.Samples[i]->Overview.Values(), file.Set.Zones[i].Sample.Values16) << i;
        EXPECT_NEAR(z.Samples[i]->RootHz, static_cast<double>(FrequencyOfPitch(file.Set.Zones[i].Sample.Pitch)), 1e-9);
    }
    EXPECT_TRUE(v->form()->ZoneBox->isVisible());
    EXPECT_EQ(v->form()->ZoneBox->count(), 4); // the instrument and its zones
    EXPECT_TRUE(v->form()->ZoneLabel->text().startsWith("3 zones;")) << v->form()->ZoneLabel->text().toStdString();

    // Octave 4: Z is C-4, N the A above it (nearer C-5 than C-4), Q C-5.
    const std::vector<int> map = KeyMap(file.Set, 0, 127);
    const struct {
        Qt::Key key;
        int note;
    } keys[] = {{Qt::Key_Z, 60}, {Qt::Key_N, 69}, {Qt::Key_Q, 72}, {Qt::Key_S, 61}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.note);
        // Note 69 is nine semitones above 60 and three below 72, so it belongs to zone 2. Note 61
        // belongs to zone 1.
        const int zone = map[static_cast<std::size_t>(k.note)];
        const std::shared_ptr<const NoteSamples> notes = v->Notes();
        // Compares shared pointers: the piano must use the very buffer the picture is drawn from,
        // not a copy with equal values.
        EXPECT_EQ(notes->For(k.note).Values, z.Samples[static_cast<std::size_t>(zone)]->Overview.Shared());
        EXPECT_EQ(notes->For(k.note).RootHz, z.Samples[static_cast<std::size_t>(zone)]->RootHz);
        QTest::keyPress(v, k.key);
        // The view turns to the key's zone during the press itself, without waiting for the note
        // to sound.
        EXPECT_EQ(v->ShownZone(), zone);
        const QString name = QString::fromStdString(NoteName(z.Notes[static_cast<std::size_t>(zone)]));
        EXPECT_TRUE(v->form()->ZoneLabel->text().startsWith("Zone " + name + " ("))
            << v->form()->ZoneLabel->text().toStdString();
        EXPECT_EQ(v->form()->ZoneBox->currentText(), name);
        EXPECT_EQ(v->Canvas()->Sample(), z.Samples[static_cast<std::size_t>(zone)]);
        EXPECT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes() == std::vector<int>{k.note}; }, 5000));
        QTest::keyRelease(v, k.key);
        // The next round expects a single sounding note, so this one has to be gone first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes().empty(); }, 5000));
    }
    EXPECT_EQ(map[60], 1);
    EXPECT_EQ(map[69], 2);

    // The chooser shows any zone; holding the keyboard it leaves the piano its keys.
    QComboBox* box = v->form()->ZoneBox;
    box->setFocus();
    // The last key, S, left zone 1 shown, which is entry 2 because entry 0 is the instrument. One
    // step up is entry 1, zone 0.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(v->ShownZone(), 0);
    EXPECT_TRUE(v->form()->ZoneLabel->text().startsWith("Zone C-3 (")) << v->form()->ZoneLabel->text().toStdString();
    EXPECT_EQ(v->Canvas()->Sample(), z.Samples[0]);
    // Sent to the chooser and not to the view: the letter must still reach the piano and not
    // search the list.
    QTest::keyPress(box, Qt::Key_Q);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->Player().SoundingNotes() == std::vector<int>{72}; }, 5000));
    QTest::keyRelease(box, Qt::Key_Q);
    EXPECT_EQ(v->ShownZone(), 2);
    box->setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it is sent by hand.
    emit box->activated(0);
    // The value -1 stands for the whole instrument, shown when no zone is chosen.
    EXPECT_EQ(v->ShownZone(), -1);
    EXPECT_EQ(v->Canvas()->Sample()->Overview.Values(), Samples16(Rendered()));

    // Zones off: one sample for every key, as before, and nothing of zones shown.
    ChooseZones("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Zones() == nullptr; }, 5000));
    ASSERT_TRUE(WaitForPicture(v));
    EXPECT_FALSE(v->form()->ZoneBox->isVisible());
    EXPECT_FALSE(v->form()->ZoneLabel->isVisible());
    // With no zones, note 72 too must draw on the one buffer the canvas shows.
    EXPECT_EQ(v->Notes()->For(72).Values, v->Canvas()->Sample()->Overview.Shared());
    EXPECT_EQ(v->Notes()->Zones(), 0u);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, ARefusedZoneIsShownWithItsReasonAndNoKeyPlaysIt)
{
    Edit([this] { u->SmoCBox->setChecked(false); });
    Edit([this] { u->SlideEnabledBox->setChecked(false); });
    // Oscillator 1 above oscillator 2, whose period gives the pitch:
    // at G-9 it would leave the controls' range.
    Edit([&] { SetText(form->form()->Osc1EBFreq, "300"); });
    ChooseZones("G-5", "G-9", 24);
    SampleView* v = Open();
    ASSERT_TRUE(WaitForZones(v));
    const RenderedZones& z = *v->Zones();
    // Two octaves apart from G-5: 79, 103 and 127, the last being the highest MIDI note.
    ASSERT_EQ(z.Notes, (std::vector<int>{79, 103, 127}));
    ASSERT_TRUE(z.Samples[0]->Ok());
    ASSERT_FALSE(z.Samples[2]->Ok());
    EXPECT_NE(z.Samples[2]->Error.find("zone G-9: oscillator 1"), std::string::npos) << z.Samples[2]->Error;
    // Entry 3 is zone 2, as the instrument comes first. A refused zone keeps its entry, so the
    // numbering of the others does not shift.
    EXPECT_EQ(v->form()->ZoneBox->itemText(3), "G-9 (refused)");
    emit v->form()->ZoneBox->activated(3);
    EXPECT_EQ(v->form()->ZoneLabel->text(), "Zone G-9: refused");
    EXPECT_EQ(v->Canvas()->Error().toStdString(), z.Samples[2]->Error);
    // The keys above go to the highest zone there is.
    const int top = z.Samples[1]->Ok() ? 1 : 0;
    // Note 120 lies nearest to the refused zone at 127, so it falls to the highest one that
    // rendered. Whether that is 103 or 79 is read from the result.
    EXPECT_EQ(v->Notes()->For(120).Values, z.Samples[static_cast<std::size_t>(top)]->Overview.Shared());

    // A sound without a pitch has no zones; the view says why and plays the instrument.
    Edit([&] { SetText(form->form()->Osc1EBFreq, "220"); });
    // With both waves off nothing sounds, and a silent sample has no pitch to place zones by.
    Guarded([this] { form->ChooseWave(1, wkNone); });
    Guarded([this] { form->ChooseWave(2, wkNone); });
    ASSERT_TRUE(WaitForZones(v));
    EXPECT_TRUE(v->form()->ZoneLabel->text().startsWith("No zones: the sample is silent"))
        << v->form()->ZoneLabel->text().toStdString();
    // No zone samples means each key plays the instrument's own sample, and no zone is shown.
    EXPECT_EQ(v->Notes()->Zones(), 0u);
    EXPECT_EQ(v->ShownZone(), -1);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, EveryMnemonicInTheViewIsItsOwnWithTheZoneChooserShown)
{
    // The chooser and its label appear only with zones, so its key would escape the check without
    // them.
    ChooseZones("C-3", "C-5", 12);
    SampleView* v = Open();
    ASSERT_TRUE(v->form()->ZoneBox->isVisible());
    EXPECT_TRUE(DistinctMnemonics(LabelAndButtonTexts(*v)).contains('N'));
    // Alt+N gives the chooser the keyboard.
    ASSERT_TRUE(ActivateAndWait(v, 20));
    QTest::keyClick(v, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(v->form()->ZoneBox->hasFocus());
    // A click on it does not take the keyboard from the piano.
    v->Canvas()->setFocus();
    QTest::mouseClick(v->form()->ZoneBox, Qt::LeftButton);
    // The click may have opened the chooser's list, a popup that takes the keys. Escape goes there
    // if so, and otherwise to the view.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : v, Qt::Key_Escape);
    EXPECT_FALSE(v->form()->ZoneBox->hasFocus());
}


// Placed where the room beside the main window was just enough for it, the
// view keeps its size whatever it comes to show: labels whose smallest width
// was their text once widened it over the main window, and the zone row,
// shown, made it taller.
TEST_F(SampleViewTest, WhatItShowsNeverGrowsItNorTakesItUnderTheMainWindow)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    Edit([this] { u->SmoCBox->setChecked(false); });
    Edit([this] { u->SlideEnabledBox->setChecked(false); });
    // The least size the view is placed at, before its first picture.
    QSize least;
    {
        // A throwaway view that is not shown. Activating the layout and placing it is enough to
        // settle its minimum size.
        SampleView probe(prog, {});
        probe.layout()->activate();
        probe.PlaceOnce();
        least = probe.minimumSize();
    }
    // The main window with room for that, its frame and a little more on
    // one side only (the gap between the windows is 8).
    form->show();
    // The width and height the window manager adds around the content; the view's own frame is
    // taken to be the same.
    const QSize frame = form->frameGeometry().size() - form->size();
    // The main window is moved so far that the least view, its frame and the gap of 8 fit before
    // it with 10 pixels to spare.
    const struct {
        const char* side;
        QPoint main;
    } places[] = {
        {"left", QPoint(least.width() + frame.width() + 8 + 10, 200)},
        {"above", QPoint(100, least.height() + frame.height() + 8 + 10)},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.side);
        // Removes a place stored by the previous round. A remembered place would be restored and
        // the view not put beside the main window.
        QSettings().remove(QStringLiteral("SampleView/geometry"));
        // Undoes what the last round's steps left behind, so that both rounds start without zones
        // and at 220 Hz.
        ChooseZones("");
        Edit([&] { SetText(form->form()->Osc1EBFreq, "220"); });
        form->move(place.main);
        // Built here and not by the menu, so that a new view is placed in each round. It takes the
        // export format through the function and ends with the round.
        SampleView view(prog, [this] { return form->ExportOptions().Format(); }, form.get());
        SampleView* v = &view;
        v->show();
        ASSERT_TRUE(WaitForPicture(v));
        const QSize size = v->size();
        // Shows that the room was really tight. A view at its full size would have slack, and the
        // size checks below would prove little.
        ASSERT_TRUE(size.width() < 600 || size.height() < 300) << "not squeezed beside the main window";
        ASSERT_FALSE(v->frameGeometry().intersects(form->frameGeometry()));
        QLabel* notes = v->findChild<QLabel*>("NotesLabel");
        ASSERT_NE(notes, nullptr);
        auto zones = [&](const char* from, const char* to, int step) {
            ChooseZones(from, to, step);
            // The view stands apart from the menu's own, so it is told directly to take up the
            // options just confirmed.
            v->Refresh();
            ASSERT_TRUE(WaitForZones(v));
        };
        // The steps build on one another: the refused zone needs 300 Hz, the next one silences
        // both oscillators, and the chord has to bring them back before it can have zones.
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"the sample's figures", [] {}},
            {"zones", [&] { zones("C-3", "C-5", 12); }},
            {"a refused zone", [&] {
                 Edit([&] { SetText(form->form()->Osc1EBFreq, "300"); });
                 zones("G-5", "G-9", 24);
                 ASSERT_EQ(v->form()->ZoneBox->itemText(3), "G-9 (refused)");
                 emit v->form()->ZoneBox->activated(3);
             }},
            {"no zones and why", [&] {
                 Guarded([this] { form->ChooseWave(1, wkNone); });
                 Guarded([this] { form->ChooseWave(2, wkNone); });
                 ASSERT_TRUE(WaitForZones(v));
                 ASSERT_TRUE(v->form()->ZoneLabel->text().startsWith("No zones: "));
             }},
            {"a chord", [&] {
                 Guarded([this] { form->ChooseWave(1, wkSine); });
                 Guarded([this] { form->ChooseWave(2, wkTriangular); });
                 zones("C-3", "C-5", 12);
                 // Seven notes at once make the label of sounding notes long, which is what could
                 // push the view wider.
                 for (int key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_N, Qt::Key_M})
                     QTest::keyPress(v, static_cast<Qt::Key>(key));
                 ASSERT_TRUE(QTest::qWaitFor([&] { return notes->isVisible(); }, 5000));
             }},
        };
        for (const auto& [what, step] : steps) {
            SCOPED_TRACE(what);
            step();
            QTest::qWait(50); // the layout's request is an event of its own
            // Checked after each step against the size from before the first, so growth in small
            // amounts adds up and fails.
            EXPECT_EQ(v->width(), size.width());
            EXPECT_EQ(v->height(), size.height());
            EXPECT_FALSE(v->frameGeometry().intersects(form->frameGeometry()));
        }
        // The chord's keys were not released, so the notes are ended here before the view goes.
        v->StopAll();
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SampleViewTest, TheKeyHintIsOneWholeLineAtTheDesignedWidthAndNeverWidensTheView)
{
    SampleView* v = Open();
    QWidget designed;
    Ui::SampleView plain;
    // Sets up the bare form on a plain widget. Its width is the one from the design, untouched by
    // placing or stored settings.
    plain.setupUi(&designed);
    QLabel* hint = v->form()->HintLabel;
    // The smallest width the layout asks for, noted before any resizing and compared again at the
    // end.
    const int least = v->minimumSizeHint().width();
    const struct {
        int width;
        bool whole;
    } widths[] = {{designed.width(), true}, {least, false}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        v->resize(w.width, v->height());
        QTest::qWait(20);
        // The view must accept the width exactly; a text that insisted on more room would leave it
        // wider.
        EXPECT_EQ(v->width(), w.width);
        // Less than two line heights at the width it has means that the hint does not wrap.
        EXPECT_LT(hint->heightForWidth(hint->width()), 2 * hint->fontMetrics().lineSpacing());
        if (w.whole) {
            // At the designed width the full text fits inside the label, so nothing is cut there.
            // At the least width a cut is expected.
            EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->contentsRect().width());
        }
    }
    EXPECT_EQ(v->minimumSizeHint().width(), least);
}

TEST(ElidedLabel, ShowsWhatFitsWithAnEllipsisAndAsksForTheSameLeastWidthWhateverItsText)
{
    ElidedLabel label;
    label.setText("x");
    // Taken with a single letter. The long text set next must not ask for more, as that is what
    // lets a window keep its size.
    const QSize least = label.minimumSizeHint();
    const QString hints = "Space: play  Z-M, Q-I: notes  / *: octave";
    label.setText(hints);
    EXPECT_EQ(label.minimumSizeHint(), least);
    const QFontMetrics m = label.fontMetrics();
    // The ellipsis is one character, which is why chopped(1) below takes it off again.
    const QString cut(QChar(0x2026));
    // The widths sit on the boundary: the exact advance of a text and one pixel less. With a
    // separator of two spaces the label drops whole parts, so one pixel too few removes "/ *:
    // octave" and leaves the first two parts with an ellipsis.
    const struct {
        const char* separator;
        int width;
        QString shown; // empty: cut within the first part
    } cases[] = {
        {"", m.horizontalAdvance(hints), hints},
        {"", m.horizontalAdvance(hints) - 1, ""},
        {"  ", m.horizontalAdvance(hints), hints},
        {"  ", m.horizontalAdvance(hints) - 1, "Space: play  Z-M, Q-I: notes  " + cut},
        {"  ", m.horizontalAdvance("Space: play  " + cut), "Space: play  " + cut},
        {"  ", m.horizontalAdvance("Space: play  " + cut) - 1, ""},
        {"  ", least.width(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + "|" + std::to_string(c.width));
        label.SetParts(c.separator);
        label.resize(c.width, least.height());
        const QString shown = label.ShownText();
        // Holds for all the cases, also those whose exact text is left open because it depends on
        // the font.
        EXPECT_LE(m.horizontalAdvance(shown), c.width);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
            continue;
        }
        ASSERT_TRUE(shown.endsWith(cut)) << shown.toStdString();
        // What remains before the ellipsis must be an unchanged beginning of the text, with
        // nothing left out in the middle.
        EXPECT_TRUE(hints.startsWith(shown.chopped(1))) << shown.toStdString();
        // With parts, cut within one only where the first alone does not fit.
        EXPECT_EQ(shown.chopped(1).contains("  "), !*c.separator) << shown.toStdString();
    }
    // Cutting concerns the display alone; the text that was set is still there in full after the
    // resizing.
    EXPECT_EQ(label.text(), hints);
}

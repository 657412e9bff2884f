// The sample view's figures, measured on the real windows (offscreen):
//  - edit to finished picture: from a slider step to the new sample painted,
//    median and worst of 40 edits, for presets/bell.tph and for a 20 s
//    instrument that never settles into a loop;
//  - the longest the event loop goes without running a 1 ms timer while 100
//    slider steps come 16 ms apart (a drag) with the sample playing;
//  - the program's resident memory with a 120 s sample shown and playing.
// Sound goes to SDL's "dummy" output unless SDL_AUDIODRIVER says otherwise.
// With --screenshots DIR it only saves pictures of the view (run it on a
// display, e.g. under xvfb-run, for the real look) and ends.
#include "dialogs/error_box.h"
#include "dialogs/file_dialog.h"
#include "view/live_render.h"
#include "edit/program.h"
#include "dsp/real48.h"
#include "view/sample_canvas.h"
#include "windows/sample_view.h"
#include "windows/main_window.h"
#include "ui_main_window.h"
#include "audio/audition.h"
#include "menus/view_menu.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

void Spin(const std::function<bool()>& done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
}

bool PictureCurrent(SampleView* v)
{
    const auto& s = v->Canvas()->Sample();
    return !v->Renderer().Busy() && s && s->Generation == v->Renderer().Latest();
}

void Step(MainWindow& form, int i)
{
    QScrollBar* bar = form.form()->Osc2FreqSB;
    Guarded([&] { bar->setValue(110 + (i % 2)); });
}

void EditToPicture(const char* name, MainWindow& form, SampleView* v)
{
    Spin([&] { return PictureCurrent(v); });
    std::vector<double> ms, edit, paint;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        Step(form, i + 1);
        edit.push_back(t.nsecsElapsed() / 1e6);
        Spin([&] { return PictureCurrent(v); });
        const double shown = t.nsecsElapsed() / 1e6;
        v->Canvas()->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
        paint.push_back(ms.back() - shown);
    }
    auto median = [](std::vector<double> x) {
        std::sort(x.begin(), x.end());
        return x[x.size() / 2];
    };
    std::printf("edit to picture, %-22s values %8zu  median %6.2f ms  worst %6.2f ms"
                "  (of which the edit's own handlers %.2f ms, the painting %.2f ms)\n",
                name, v->Canvas()->Sample()->Overview.Size(), median(ms), *std::max_element(ms.begin(), ms.end()),
                median(edit), median(paint));
}

void NeverSettling(Program& prog, double seconds)
{
    tph::TInstrumentRec r = prog.Editor.Instrument();
    r.SampleLength = tph::ToReal48(seconds);
    r.SlideOn = true;
    r.SlideUpDown = true;
    r.SlideRatio = tph::ToReal48(0.000003L);
    r.Osc1EnvOn = true;
    r.Osc1Attack = 300;
    r.Osc1Decay = 19000;
    r.Osc2EnvOn = true;
    r.Osc2Attack = 50;
    r.Osc2Decay = 12000;
    r.PinchOn = true;
    prog.Editor.SetRecord(r);
    prog.Editor.Flush();
}

// The view of the bell at full scale, zoomed to a few periods and to single
// values, with the playhead; and the whole screen with both windows.
int Screenshots(const QString& dir, MainWindow& form, SampleView* v)
{
    QDir().mkpath(dir);
    auto settle = [](int ms) {
        QElapsedTimer t;
        t.start();
        Spin([&] { return t.elapsed() > ms; });
    };
    Spin([&] { return PictureCurrent(v); });
    settle(300);
    v->grab().save(dir + "/full.png");
    SampleCanvas* c = v->Canvas();
    c->Zoom(40, c->width() * 0.1);
    settle(50);
    v->grab().save(dir + "/zoomed_periods.png");
    c->Fit();
    c->Zoom(c->ValuesPerPixel() * 16, c->width() * 0.3);
    settle(50);
    v->grab().save(dir + "/zoomed_values.png");
    c->Fit();
    v->PlayStop();
    settle(700);
    v->grab().save(dir + "/playing.png");
    v->StopAll();
    // A failed rendering over the greyed picture.
    form.prog().Editor.Set(tph::ControlId::DivFact, 0.0L);
    form.prog().Editor.Flush();
    Spin([&] { return !v->Renderer().Busy(); });
    settle(100);
    v->grab().save(dir + "/error.png");
    form.prog().Editor.Set(tph::ControlId::DivFact, 1.1L);
    form.prog().Editor.Flush();
    Spin([&] { return PictureCurrent(v); });
    settle(200);
    if (QScreen* screen = form.screen())
        screen->grabWindow(0).save(dir + "/desktop.png");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("SDL_AUDIODRIVER"))
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TessaphonApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the user's own settings stay as they are
    const QStringList args = QApplication::arguments();
    const qsizetype shots = args.indexOf("--screenshots");
    const QString shotDir = shots >= 0 && shots + 1 < args.size() ? QFileInfo(args[shots + 1]).absoluteFilePath() : QString();
    SetErrorBoxHook([](const std::string& t) { std::fprintf(stderr, "error box: %s\n", t.c_str()); });
    const std::string bell = TPH_SOURCE_DIR "/presets/bell.tph";
    SetFileDialogRunner([&](QWidget*, const FileDialogRequest&) { return std::optional<FileDialogChoice>({bell, 1}); });

    // The window reads (and may write) TPHINIT.CFG in the current folder.
    QTemporaryDir run;
    QDir::setCurrent(run.path());
    Program prog;
    MainWindow form(prog);
    prog.Main = &form;
    form.show();
    auto* menu = form.findChild<ViewMenu*>();
    menu->SampleViewItem()->trigger();
    SampleView* v = menu->View();
    v->resize(1200, 400);

    Guarded([&] { form.OpenInstrumentClick(); });
    if (!shotDir.isEmpty()) {
        v->resize(900, 340);
        form.move(0, 0);
        v->move(form.frameGeometry().right() + 8, 0);
        return Screenshots(shotDir, form, v);
    }
    EditToPicture("presets/bell.tph", form, v);
    NeverSettling(prog, 20);
    EditToPicture("20 s, never settles", form, v); // with the serial renderer

    // A drag over the slider while the sample plays (and play on change
    // starts it again).
    v->PlayStop();
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        int edits = 0;
        QTimer tick, drag;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        QObject::connect(&drag, &QTimer::timeout, [&] { Step(form, ++edits); });
        tick.start(1);
        drag.start(16);
        last = clock.nsecsElapsed();
        Spin([&] { return edits >= 100; });
        drag.stop();
        Spin([&] { return PictureCurrent(v); });
        tick.stop();
        std::printf("longest event-loop gap during 100 edits while playing: %.2f ms (playing: %s)\n", worst / 1e6,
                    v->Player().Playing() ? "yes" : "no");
    }

    NeverSettling(prog, 120);
    Spin([&] { return PictureCurrent(v); });
    // One more edit: for a while the new rendering and the shown one are both held.
    Step(form, 1);
    Spin([&] { return PictureCurrent(v); });
    v->StopAll();
    v->PlayStop();
    QElapsedTimer wait;
    wait.start();
    Spin([&] { return wait.elapsed() > 500; });
    std::printf("120 s sample (%zu values, view holds %.1f MiB): resident %.1f MiB, peak %.1f MiB\n",
                v->Canvas()->Sample()->Overview.Size(), v->Canvas()->Sample()->Overview.MemoryBytes() / 1048576.0,
                StatusKb("VmRSS:") / 1024.0, StatusKb("VmHWM:") / 1024.0);
    v->StopAll();
    return 0;
}

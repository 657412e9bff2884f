/*
 * Builds the main window and ties its menus, sliders and displays to the instrument editor.
 * Commands change the editor; the editor's signals and the callbacks handed to the helpers then
 * bring captions, controls and wave displays up to date. The constructor's order matters: Connect
 * makes the control binding and oscillator commands, ConnectDesktop makes the file commands, and
 * only then can FormCreate load the defaults. Closing first asks about the current instrument,
 * then stores the window's place and emits Closed.
 */
#include "windows/main_window.h"

#include "ui_main_window.h"

#include "desktop/current_file.h"
#include "desktop/file_commands.h"
#include "desktop/file_drop.h"
#include "desktop/last_session.h"
#include "desktop/preset_menu.h"
#include "desktop/preview_folders.h"
#include "desktop/recent_files.h"
#include "desktop/sample_drag.h"
#include "desktop/window_place.h"
#include "dialogs/error_box.h"
#include "dialogs/file_error.h"
#include "dsp/wave_kind.h"
#include "edit/control_binding.h"
#include "edit/keyboard_reach.h"
#include "edit/oscillator_commands.h"
#include "files/config.h"
#include "menus/edit_menu.h"
#include "menus/view_menu.h"
#include "midi/midi_keyboard.h"
#include "view/wave_box.h"
#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "windows/design_fonts.h"
#include "windows/export_options_window.h"
#include "windows/instrument_settings_window.h"
#include "windows/main_window_controls.h"
#include "windows/sample_preview.h"
#include "windows/shape_editor.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>

using namespace tph;

namespace {

// Where the window was when it last closed.
const QString kPlaceKey = QStringLiteral("MainWindow/geometry");

// Showing a window that is already open does not bring it forward, so it is also raised and
// activated. A null pointer does nothing.
void ShowModeless(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

MainWindow::MainWindow(Program& prog, QWidget* parent)
    // Without CustomizeWindowHint the window manager gets the default
    // buttons, maximise among them.
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      prog_(prog), editor_(prog.Editor), ui_(std::make_unique<Ui::MainWindow>()),
      own_(std::make_unique<OwnFiles>())
{
    ui_->setupUi(this);
    ApplyDesignFonts(*this, *ui_);
    // The design's tab order ends with the global modifiers; the player's
    // buttons come last.
    ReachByKeyboard(this);
    QWidget::setTabOrder(ui_->DivFact, ui_->MediaPlayer1->Button(btPlay));
    QWidget::setTabOrder(ui_->MediaPlayer1->Button(btPlay), ui_->MediaPlayer1->Button(btStop));
    ui_->centralwidget->setFixedSize(CentralSize());
    // The central widget has a fixed size, so the window must add the menu bar's height. The size
    // hint is used because the window has not been laid out yet.
    setFixedSize(CentralSize() + QSize(0, ui_->MainMenu1->sizeHint().height()));
    ui_->centralwidget->installEventFilter(this);
    Connect();
    ConnectDesktop();
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Comes after the centring so that a remembered place has the last word.
    RestoreBoundedGeometry(this, QSettings().value(kPlaceKey).toByteArray());
    ShowCaptions();
    connect(&editor_, &InstrumentEditor::CaptionsChanged, this, &MainWindow::ShowCaptions);
    connect(&editor_, &InstrumentEditor::Replaced, this, &MainWindow::ShowReplaced);
    // Needs binding_ from Connect, which SetDefaultInstrument uses. An error while reading the
    // configuration ends in the error box, and the constructor goes on.
    Guarded([this] { FormCreate(); });
    current_->Forget(false); // the fresh instrument needs no saving
    editMenu_ = new EditMenu(editor_, ui_->MainMenu1, ui_->Oscillator1->menuAction());
    connect(editMenu_, &EditMenu::TitleNoteChanged, current_, &CurrentFile::SetNote);
    auto* session = new LastSession(editor_, ui_->File1, ui_->SaveAction);
    // Closed is emitted only once a close has been accepted, so a refused close does not save the
    // session.
    connect(this, &MainWindow::Closed, session, &LastSession::Save);
    // Whatever changed the instrument, the sample settings show it.
    connect(&editor_, &InstrumentEditor::Changed, this, [this] {
        if (prog_.InstrumentSettings)
            prog_.InstrumentSettings->Refresh();
    });
    // The options window is passed as a call, so it is fetched when the menu needs it rather than
    // now.
    viewMenu_ = new ViewMenu(prog_, ui_->MainMenu1, ui_->Oscillator1->menuAction(),
                             [this]() -> ExportOptionsWindow& { return ExportOptions(); });
    new MidiKeyboard(*viewMenu_);
}

// WorkDir is the folder that ReadConfig read, or empty if that read failed.
MainWindow::~MainWindow() { RemoveTempFile(prog_.WorkDir); }

MediaPlayer* MainWindow::MediaPlayer1() const { return ui_->MediaPlayer1; }
WaveBox* MainWindow::PaintBox1() const { return ui_->PaintBox1; }
WaveBox* MainWindow::PaintBox2() const { return ui_->PaintBox2; }

// Each command runs in Guarded inside its own slot, because an exception must not travel through
// Qt's signal delivery. A new command should be connected through these helpers for the same
// reason.
void MainWindow::Connect()
{
    auto click = [this](auto* sender, auto signal, void (MainWindow::*h)()) {
        connect(sender, signal, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto item = [&](QAction* a, void (MainWindow::*h)()) { click(a, &QAction::triggered, h); };

    Ui::MainWindow& u = *ui_;
    Bind();
    // The sliders are passed in pairs, oscillator 1 before oscillator 2. The callback lets a
    // command redraw the display of the oscillator it changed.
    oscillators_ = new OscillatorCommands(*this, {{u.Osc1FreqSB, u.Osc2FreqSB}, {u.O1AmplSB, u.O2AmplSB}}, editor_,
                                          *own_, [this](int osc) { DrawWave(osc); });

    // A command's error ends in the error box.
    auto on = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, [handler] { Guarded(handler); });
    };
    // files_ is still unset here, since ConnectDesktop runs later. The lambda captures this and
    // reads the pointer when the action fires, so the order does no harm.
    auto files = [&](QAction* a, auto h) { on(a, &QAction::triggered, [this, h] { h(*files_); }); };
    auto oscs = [&](auto* sender, auto signal, auto h) { on(sender, signal, [this, h] { h(*oscillators_); }); };
    auto show = [&](QAction* a, auto window) { on(a, &QAction::triggered, [window] { ShowModeless(window()); }); };

    item(u.ResetSynth1, &MainWindow::ResetSynth1Click);
    files(u.OpenInstrumentAction, [](FileCommands& f) { f.OpenInstrumentClick(); });
    files(u.SaveInstrumentAction, [](FileCommands& f) { f.SaveInstrumentClick(); });
    files(u.SaveAction, [](FileCommands& f) { f.SaveClick(); });
    files(u.SaveSampleAction, [](FileCommands& f) { f.SaveSampleClick(); });
    files(u.ExportVariationsAction, [](FileCommands& f) { f.ExportVariationsClick(); });
    on(u.ExportOptions1, &QAction::triggered, [this] { ExportOptions().Open(); });
    // The window pointer is looked up on each click, not at connection time, so it may be filled
    // in after this window is built.
    show(u.InstrumentSampleSettings1, [this] { return prog_.InstrumentSettings; });
    item(u.Exit1, &MainWindow::Exit1Click);
    // Each wave has one menu item per oscillator, with item[0] for oscillator 1. osc and kind are
    // copied into the lambda, as the loop variables are gone by the time an item is clicked.
    for (const WaveItem& w : WaveItems(u))
        for (int osc = 1; osc <= 2; ++osc)
            connect(w.item[osc - 1], &QAction::triggered, this,
                    [this, osc, kind = w.kind] { Guarded([&] { ChooseWave(osc, kind); }); });
    for (int osc = 1; osc <= 2; ++osc) {
        oscs(osc == 1 ? u.Osc1CustomAction : u.Osc2CustomAction, &QAction::triggered,
             [osc](OscillatorCommands& c) { c.ChooseCustom(osc); });
        oscs(osc == 1 ? u.Osc1SaveWaveformAction : u.Osc2SaveWaveformAction, &QAction::triggered,
             [osc](OscillatorCommands& c) { c.SaveWave(osc); });
        on(osc == 1 ? u.Osc1Options : u.Osc2Options, &QPushButton::clicked, [this, osc] {
            if (prog_.Shape)
                prog_.Shape->OpenFor(osc);
        });
    }
    show(u.AboutTessaphon1, [this] { return prog_.About; });
    show(u.Contributors, [this] { return prog_.Contributors; });

    oscs(u.Copy1to2, &QPushButton::clicked, [](OscillatorCommands& c) { c.Copy1to2Click(); });
    oscs(u.Copy2to1, &QPushButton::clicked, [](OscillatorCommands& c) { c.Copy2to1Click(); });
    oscs(u.SwapOscil, &QPushButton::clicked, [](OscillatorCommands& c) { c.SwapOscilClick(); });

    preview_ = new SamplePreview(prog_, u.MediaPlayer1);
}

void MainWindow::ConnectDesktop()
{
    // recent_ and current_ must be made before files_, whose constructor takes references to both.
    recent_ = new RecentFiles(ui_->File1, ui_->SaveAction, this);
    current_ = new CurrentFile(*this, editor_);
    // The first callback brings the whole window in line with the record; the second only redraws
    // the two wave displays from their tables.
    files_ = new FileCommands(*this, prog_, *recent_, *current_, *own_, [this] { ApplyInstrument(); },
                              [this] {
                                  DrawWave1();
                                  DrawWave2();
                              });
    // A random instrument is a new one: saving it asks for a name.
    connect(&editor_, &InstrumentEditor::Changed, current_,
            [this](const InstrumentState&, const InstrumentState&, const std::string& step) {
                // The step is recognised by its name, so this text must stay equal to the one the
                // randomising command gives.
                if (step == "Randomise")
                    current_->Forget(true);
            });
    // Shared by the recent files and the preset menu, both of which hand over a file name.
    auto open = [this](const std::string& name) {
        editor_.NameStep("Open Instrument");
        // Guarded returns even when opening fails. Comparing the current path with the name
        // afterwards keeps a preset that did not become the current file from being treated as
        // opened.
        Guarded([&] { OpenInstrumentFile(name); });
        // A preset is a starting point: Save asks for a name, never writes over it.
        if (current_->Path() == name && PresetMenu::Holds(name))
            current_->OpenedFrom(name);
    };
    connect(recent_, &RecentFiles::Chosen, this, open);
    connect(new PresetMenu(ui_->File1, ui_->OpenInstrumentAction, this), &PresetMenu::Chosen, this, open);
    auto* drop = new FileDrop(this);
    // A note about the drop is shown before the file is opened, so it appears even if opening then
    // fails.
    connect(drop, &FileDrop::OpenRequested, this, [this](const std::string& name, const QString& note) {
        if (!note.isEmpty())
            ShowDropNote(this, note);
        editor_.NameStep("Open Instrument");
        Guarded([&] { OpenInstrumentFile(name); });
    });
    PutSampleDragHandle(ui_->MainMenu1, prog_);
}

// ---------------------------------------------------------------- lifecycle

void MainWindow::FormCreate()
{
    SetDefaultInstrument();
    editor_.SetTable(2, WaveTable{});
    editor_.SetTable(1, WaveTable{});
    ReadConfig();
}

void MainWindow::ReadConfig()
{
    // Cleared first, because the assignment below happens only if the read succeeds; after an
    // error the folder is empty and not a stale one.
    prog_.WorkDir.clear();
    OnFile("TPHINIT.CFG", [this] { prog_.WorkDir = ReadWorkDir("TPHINIT.CFG"); });
}

// Only repaints from the tables and leaves the instrument alone, so it can run on each activation,
// show or click.
void MainWindow::TessaphonOnActivate()
{
    DrawWave1();
    DrawWave2();
}

void MainWindow::Exit1Click() { close(); }

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange arrives both on gaining and on losing activation; the second test keeps
    // only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { TessaphonOnActivate(); });
}

// A spontaneous show comes from the window system, such as a restore from minimised, and is left
// to changeEvent. The program's own show calls draw here.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Being shown goes with being activated; where no window manager hands
    // out activation the displays are drawn all the same.
    if (!event->spontaneous())
        Guarded([this] { TessaphonOnActivate(); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saving is passed as a callback for MayClose to use if it needs it. When it answers false the
    // event is ignored, the window stays open and nothing is stored.
    if (!current_->MayClose([this] { return files_->SaveBeforeClosing(); })) {
        event->ignore();
        return;
    }
    // The base class may still refuse the event, so the place is stored and Closed emitted only
    // after checking that it was accepted.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        QSettings().setValue(kPlaceKey, saveGeometry());
        emit Closed();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the window's own surface: labels and group boxes pass their
    // clicks on to it, so only a spot without any control counts.
    if (watched == ui_->centralwidget && event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the central widget. A button pressed inside can be released
        // outside, since the pressed widget keeps the mouse, hence the test against its rectangle.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && ui_->centralwidget->rect().contains(mouse->position().toPoint()) &&
            ui_->centralwidget->childAt(mouse->position().toPoint()) == nullptr)
            Guarded([this] { TessaphonOnActivate(); });
    }
    // The event is passed on even after a redraw, so the click keeps its usual effect.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the record

void MainWindow::SetDefaultInstrument()
{
    // The fields first; each control set below that moves runs its handler,
    // which derives the field again (only the ratio slider changes it).
    TInstrumentRec defaults = rec();
    // The copy starts from the current record, so a field that SetDefaultFields does not touch
    // keeps its value.
    SetDefaultFields(defaults);
    editor_.SetRecord(defaults);
    // Gets the local copy, which stays fixed while the handlers write to the editor's record.
    binding_->ShowDefaults(defaults);
}

// Brings the window in line with a newly loaded record. Waves are built before they are drawn,
// because drawing reads the editor's tables.
void MainWindow::ApplyInstrument()
{
    // A copy, so both kinds are those of the loaded record whatever building the first wave does
    // to the editor.
    const TInstrumentRec c = rec();

    editor_.BuildWave(1, c.Osc1Kind);
    editor_.BuildWave(2, c.Osc2Kind);
    // A kind without a label gives null, and the caption then stays as it is.
    if (const char* caption = LabelCaption(c.Osc1Kind))
        editor_.SetCaption(1, QString::fromLatin1(caption));
    if (const char* caption = LabelCaption(c.Osc2Kind))
        editor_.SetCaption(2, QString::fromLatin1(caption));
    DrawWave1();
    DrawWave2();

    // Comes last because it can raise on a value no control can show; the waves, captions and
    // displays are done by then.
    ApplyControls();
}

void MainWindow::ApplyControls()
{
    binding_->Show(rec());
}

void MainWindow::ShowCaptions()
{
    ui_->Osc1TextInfo->setText(editor_.Caption(1));
    ui_->Osc2TextInfo->setText(editor_.Caption(2));
}

// Unlike ApplyInstrument, this does not rebuild the waves from their kinds but draws the tables as
// the editor holds them.
void MainWindow::ShowReplaced()
{
    // The controls show the state; their handlers write the nearest steps,
    // which the exact state then replaces.
    try {
        ApplyControls();
    } catch (const std::exception&) {
        // A loaded value no control can show: the state still comes back.
    }
    DrawWave1();
    DrawWave2();
}

// The step is named before anything changes, as in the open commands.
void MainWindow::ResetSynth1Click()
{
    editor_.NameStep("Reset Synth");
    // The defaults belong to no file, so the link to the instrument file opened or saved before is
    // dropped.
    own_->Instrument.reset();
    SetDefaultInstrument();
    // Follows the change to the defaults, so that, as at start-up, they need no saving.
    current_->Forget(false);
}

void MainWindow::OpenInstrumentClick() { files_->OpenInstrumentClick(); }
void MainWindow::OpenInstrumentFile(const std::string& name) { files_->OpenInstrumentFile(name); }
// Goes through files_, so it may be called only after ConnectDesktop has run.
ExportOptionsWindow& MainWindow::ExportOptions() { return files_->ExportOptions(); }

// ---------------------------------------------------------------- controls

void MainWindow::Bind() { binding_ = new ControlBinding(editor_, BoundControls(*ui_), this); }

// ---------------------------------------------------------------- waveforms

void MainWindow::DrawWave1() { DrawWaveTable(ui_->PaintBox1, editor_.Table(1)); }
void MainWindow::DrawWave2() { DrawWaveTable(ui_->PaintBox2, editor_.Table(2)); }

// Any number other than 1 draws the second display.
void MainWindow::DrawWave(int osc)
{
    if (osc == 1)
        DrawWave1();
    else
        DrawWave2();
}

void MainWindow::ChooseWave(int osc, std::uint8_t kind)
{
    // The editor is changed first, because DrawWave reads the table from it.
    editor_.SetWave(osc, kind);
    DrawWave(osc);
}



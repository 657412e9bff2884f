#include "windows/main_window.h"

#include "ui_main_window.h"

#include "windows/about_window.h"
#include "files/config.h"
#include "windows/contributors_window.h"
#include "edit/control_binding.h"
#include "files/custom_wave.h"
#include "menus/edit_menu.h"
#include "dialogs/error_box.h"
#include "windows/export_options_window.h"
#include "windows/export_variations.h"
#include "desktop/file_drop.h"
#include "dialogs/file_error.h"
#include "windows/instrument_settings_window.h"
#include "files/instrument_file.h"
#include "edit/keyboard_reach.h"
#include "edit/set_control.h"
#include "desktop/last_session.h"
#include "desktop/preview_folders.h"
#include "core/number_text.h"
#include "dsp/real48.h"
#include "desktop/current_file.h"
#include "desktop/preset_menu.h"
#include "desktop/recent_files.h"
#include "desktop/window_place.h"
#include "render/renderer.h"
#include "desktop/sample_drag.h"
#include "formats/sample_writers.h"
#include "windows/sample_preview.h"
#include "windows/shape_editor.h"
#include "files/twf_file.h"
#include "edit/typed_box.h"
#include "menus/view_menu.h"
#include "midi/midi_keyboard.h"
#include "view/wave_box.h"
#include "dsp/wave_kind.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>

#include <optional>

using namespace tph;

namespace {

// Where the window was when it last closed.
const QString kPlaceKey = QStringLiteral("MainWindow/geometry");

QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

MainWindow::MainWindow(Program& prog, QWidget* parent)
    // Without CustomizeWindowHint the window manager gets the default
    // buttons, maximise among them.
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      prog_(prog), editor_(prog.Editor), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);
    ApplyDesignFonts();
    // The design's tab order ends with the global modifiers; the player's
    // buttons come last.
    ReachByKeyboard(this);
    QWidget::setTabOrder(ui_->DivFact, ui_->MediaPlayer1->Button(btPlay));
    QWidget::setTabOrder(ui_->MediaPlayer1->Button(btPlay), ui_->MediaPlayer1->Button(btStop));
    ui_->centralwidget->setFixedSize(CentralSize());
    setFixedSize(CentralSize() + QSize(0, ui_->MainMenu1->sizeHint().height()));
    ui_->centralwidget->installEventFilter(this);
    SetSliderRanges(this);
    Connect();
    ConnectDesktop();
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestoreBoundedGeometry(this, QSettings().value(kPlaceKey).toByteArray());
    ShowCaptions();
    connect(&editor_, &InstrumentEditor::CaptionsChanged, this, &MainWindow::ShowCaptions);
    connect(&editor_, &InstrumentEditor::Replaced, this, &MainWindow::ShowReplaced);
    Guarded([this] { FormCreate(); });
    current_->Forget(false); // the fresh instrument needs no saving
    editMenu_ = new EditMenu(editor_, ui_->MainMenu1, ui_->Oscillator1->menuAction());
    connect(editMenu_, &EditMenu::TitleNoteChanged, current_, &CurrentFile::SetNote);
    auto* session = new LastSession(editor_, ui_->File1, ui_->SaveAction);
    connect(this, &MainWindow::Closed, session, &LastSession::Save);
    // Whatever changed the instrument, the sample settings show it.
    connect(&editor_, &InstrumentEditor::Changed, this, &MainWindow::RefreshSampleSettings);
    viewMenu_ = new ViewMenu(prog_, ui_->MainMenu1, ui_->Oscillator1->menuAction(),
                             [this]() -> ExportOptionsWindow& { return ExportOptions(); });
    new MidiKeyboard(*viewMenu_);
}

MainWindow::~MainWindow() { RemoveTempFile(prog_.WorkDir); }

MediaPlayer* MainWindow::MediaPlayer1() const { return ui_->MediaPlayer1; }
WaveBox* MainWindow::PaintBox1() const { return ui_->PaintBox1; }
WaveBox* MainWindow::PaintBox2() const { return ui_->PaintBox2; }

void MainWindow::ApplyDesignFonts()
{
    // MS Sans Serif 8 pt is 11 pixels high; the default sans at that height
    // fits the design's geometry. Every font is set in full, so a group's
    // caption font does not pass on to what the group holds.
    const QString family = font().family();
    auto make = [&](const QString& fam, int pixels, bool bold, bool italic) {
        QFont f;
        f.setFamily(fam);
        f.setPixelSize(pixels);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    const QFont plain = make(family, 11, false, false);
    const QFont bold = make(family, 11, true, false);
    const QFont arial13 = make(QStringLiteral("Arial"), 13, true, true);
    const QFont arial16 = make(QStringLiteral("Arial"), 16, true, true);
    const QFont caption = make(QStringLiteral("Arial"), 11, true, true);

    ui_->centralwidget->setFont(plain);
    for (QWidget* w : ui_->centralwidget->findChildren<QWidget*>())
        w->setFont(plain);
    for (QWidget* w : {static_cast<QWidget*>(ui_->EnveBox), static_cast<QWidget*>(ui_->FilterGroup),
                       static_cast<QWidget*>(ui_->Advanced)})
        w->setFont(caption);
    ui_->Label1->setFont(arial16);
    ui_->Label2->setFont(arial16);
    ui_->Osc1TextInfo->setFont(arial13);
    ui_->Osc2TextInfo->setFont(arial13);
    ui_->Label23->setFont(caption);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->Copy1to2, ui_->Copy2to1, ui_->SwapOscil, ui_->O1EnvCBox,
                                                      ui_->O2EnvCBox, ui_->SmoCBox, ui_->PPCBox, ui_->SlideEnabledBox,
                                                      ui_->AAutoSync})
        w->setFont(bold);

    // A display is erased to its panel's face; the box's own white is never
    // painted.
    for (QWidget* panel : {ui_->Panel3, ui_->Panel4})
        panel->setAutoFillBackground(true);
    for (QLabel* l : {ui_->Label1, ui_->Label2, ui_->Osc1TextInfo, ui_->Osc2TextInfo}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
}

void MainWindow::Connect()
{
    auto click = [this](auto* sender, auto signal, void (MainWindow::*h)()) {
        connect(sender, signal, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto item = [&](QAction* a, void (MainWindow::*h)()) { click(a, &QAction::triggered, h); };
    auto button = [&](QPushButton* b, void (MainWindow::*h)()) { click(b, &QPushButton::clicked, h); };

    Ui::MainWindow& u = *ui_;
    Bind();

    item(u.ResetSynth1, &MainWindow::ResetSynth1Click);
    item(u.OpenInstrumentAction, &MainWindow::OpenInstrumentClick);
    item(u.SaveInstrumentAction, &MainWindow::SaveInstrumentClick);
    item(u.SaveAction, &MainWindow::SaveClick);
    item(u.SaveSampleAction, &MainWindow::SaveSampleClick);
    item(u.ExportOptions1, &MainWindow::ExportOptions1Click);
    item(u.ExportVariationsAction, &MainWindow::ExportVariationsClick);
    item(u.InstrumentSampleSettings1, &MainWindow::InstrumentSampleSettings1Click);
    item(u.Exit1, &MainWindow::Exit1Click);
    // Each waveform's item in the two oscillators' menus.
    const struct {
        std::uint8_t kind;
        QAction* item[2];
    } waves[] = {
        {wkSine, {u.Sine1, u.Sine2}},
        {wkSquare, {u.Square1, u.Square2}},
        {wkSawTooth, {u.SawTooth1, u.SawTooth2}},
        {wkTriangular, {u.Triangular1, u.Triangular2}},
        {wkExponentialTooth, {u.ExponentialTooth1, u.ExponentialTooth2}},
        {wkLogarithmicTooth, {u.LogarithmicTooth1, u.LogarithmicTooth2}},
        {wkSquareDutyCycle, {u.SquareDutyCycle1, u.SquareDutyCycle2}},
        {wkPulse, {u.Pulse1, u.Pulse2}},
        {wkParabolicTooth, {u.ParabolicTooth1, u.ParabolicTooth2}},
        {wkCircular, {u.Circular1, u.Circular2}},
        {wkRampTooth, {u.RampTooth1, u.RampTooth2}},
        {wkNone, {u.None1, u.None2}},
    };
    for (const auto& w : waves)
        for (int osc = 1; osc <= 2; ++osc)
            connect(w.item[osc - 1], &QAction::triggered, this,
                    [this, osc, kind = w.kind] { Guarded([&] { ChooseWave(osc, kind); }); });
    item(u.Osc1CustomAction, &MainWindow::Osc1CustomClick);
    item(u.Osc1SaveWaveformAction, &MainWindow::Osc1SaveWaveformClick);
    item(u.Osc2CustomAction, &MainWindow::Osc2CustomClick);
    item(u.Osc2SaveWaveformAction, &MainWindow::Osc2SaveWaveformClick);
    item(u.AboutTessaphon1, &MainWindow::AboutTessaphon1Click);
    item(u.Contributors, &MainWindow::ContributorsClick);

    button(u.Copy1to2, &MainWindow::Copy1to2Click);
    button(u.Copy2to1, &MainWindow::Copy2to1Click);
    button(u.SwapOscil, &MainWindow::SwapOscilClick);
    button(u.Osc1Options, &MainWindow::Osc1OptionsClick);
    button(u.Osc2Options, &MainWindow::Osc2OptionsClick);

    preview_ = new SamplePreview(prog_, u.MediaPlayer1);
}

void MainWindow::ConnectDesktop()
{
    recent_ = new RecentFiles(ui_->File1, ui_->SaveAction, this);
    current_ = new CurrentFile(*this, editor_);
    // A random instrument is a new one: saving it asks for a name.
    connect(&editor_, &InstrumentEditor::Changed, current_,
            [this](const InstrumentState&, const InstrumentState&, const std::string& step) {
                if (step == "Randomise")
                    current_->Forget(true);
            });
    auto open = [this](const std::string& name) {
        editor_.NameStep("Open Instrument");
        Guarded([&] { OpenInstrumentFile(name); });
        // A preset is a starting point: Save asks for a name, never writes over it.
        if (current_->Path() == name && PresetMenu::Holds(name))
            current_->Forget(false);
    };
    connect(recent_, &RecentFiles::Chosen, this, open);
    connect(new PresetMenu(ui_->File1, ui_->OpenInstrumentAction, this), &PresetMenu::Chosen, this, open);
    auto* drop = new FileDrop(this);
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
    prog_.WorkDir.clear();
    OnFile("TPHINIT.CFG", [this] { prog_.WorkDir = ReadWorkDir("TPHINIT.CFG"); });
}

void MainWindow::TessaphonOnActivate()
{
    DrawWave1();
    DrawWave2();
}

void MainWindow::Exit1Click() { close(); }

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { TessaphonOnActivate(); });
}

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
    if (!current_->MayClose([this] { return SaveBeforeClosing(); })) {
        event->ignore();
        return;
    }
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
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && ui_->centralwidget->rect().contains(mouse->position().toPoint()) &&
            ui_->centralwidget->childAt(mouse->position().toPoint()) == nullptr)
            Guarded([this] { TessaphonOnActivate(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the record

void MainWindow::SetDefaultInstrument()
{
    // The fields first; each control set below that moves runs its handler,
    // which derives the field again (only the ratio slider changes it).
    TInstrumentRec defaults = rec();
    SetDefaultFields(defaults);
    editor_.SetRecord(defaults);
    binding_->ShowDefaults(defaults);
}

void MainWindow::ApplyInstrument()
{
    const TInstrumentRec c = rec();

    editor_.BuildWave(1, c.Osc1Kind);
    editor_.BuildWave(2, c.Osc2Kind);
    if (const char* caption = LabelCaption(c.Osc1Kind))
        editor_.SetCaption(1, QString::fromLatin1(caption));
    if (const char* caption = LabelCaption(c.Osc2Kind))
        editor_.SetCaption(2, QString::fromLatin1(caption));
    DrawWave1();
    DrawWave2();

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

void MainWindow::ResetSynth1Click()
{
    editor_.NameStep("Reset Synth");
    instrumentFile_.reset();
    SetDefaultInstrument();
    current_->Forget(false);
}

void MainWindow::OpenInstrumentClick()
{
    if (InstrumentOpen.Execute(this)) {
        editor_.NameStep("Open Instrument");
        OpenInstrumentFile(InstrumentOpen.FileName);
        return;
    }
    DrawWave1();
    DrawWave2();
}

void MainWindow::OpenInstrumentFile(const std::string& name)
{
    // As if confirmed in the dialog, which then offers it again.
    InstrumentOpen.FileName = name;
    // Read into the record only when the whole image is there.
    InstrumentImage image;
    OnFile(name, [&] { image = ReadInstrumentFile(name); });
    // A file the window cannot show changes nothing: instrument, controls,
    // captions and the undo history stay as they were.
    const InstrumentState before = editor_.State();
    const std::array<QString, 2> captions{editor_.Caption(1), editor_.Caption(2)};
    try {
        OnFile(name, [&] {
            editor_.SetRecord(image.Instrument);
            ApplyInstrument();
        });
    } catch (const FileCommandError& e) {
        editor_.Revert(before, captions);
        if (const std::optional<std::string> bad = FirstBadField(image.Instrument, image.Size))
            throw FileCommandError(e.what(), e.Informative() + "\nIt is not a Tessaphon instrument: " + *bad + ".");
        throw;
    }
    instrumentFile_ = OwnFileOf(name);
    recent_->Add(name);
    current_->Opened(name);
    DrawWave1();
    DrawWave2();
}

void MainWindow::SaveInstrumentClick()
{
    if (InstrumentSave.Execute(this)) {
        if (InstrumentSave.FileName.find('.') == std::string::npos)
            InstrumentSave.FileName += ".TPH";
        const std::string& name = InstrumentSave.FileName;
        if (MayReplace(this, name, instrumentFile_))
            SaveInstrumentTo(name);
    }
    DrawWave1();
    DrawWave2();
}

void MainWindow::SaveInstrumentTo(const std::string& name)
{
    OnFile(name, [&] { SaveInstrument(name, rec()); });
    instrumentFile_ = OwnFileOf(name);
    recent_->Add(name);
    current_->Opened(name);
}

void MainWindow::SaveClick()
{
    const std::string name = current_->Path();
    if (name.empty())
        SaveInstrumentClick();
    else if (MayReplace(this, name, instrumentFile_))
        SaveInstrumentTo(name);
}

bool MainWindow::SaveBeforeClosing()
{
    bool saved = false;
    Guarded([&] {
        SaveClick();
        saved = !current_->Modified();
    });
    return saved;
}

void MainWindow::SaveSampleClick()
{
    if (RAWSave.Execute(this)) {
        const ContainerFacts& container = ChosenContainer(RAWSave);
        // The dialog's loop and tuning are for the files that hold them.
        const ExportFormat format = HeldBy(container.Container, ExportOptions().Format());
        const Program& p = prog_;
        if (std::string why = ExportFormatProblem(format, RenderedValueCount(rec())); !why.empty())
            throw RuntimeError("Export options: " + why);
        const std::string& name = RAWSave.FileName;
        if (MayReplace(this, name, sampleFile_, instrumentFile_)) {
            HourGlass hourGlass;
            WrittenSample written;
            OnFile(name, [&] {
                written = WriteSampleFile(name, format, rec(), editor_.Table(1), editor_.Table(2), p.Rendering);
            });
            ShowExportNote(this, written);
            sampleFile_ = OwnFileOf(name);
        }
    }
    DrawWave1();
    DrawWave2();
}

ExportOptionsWindow& MainWindow::ExportOptions()
{
    if (!exportOptions_)
        exportOptions_ = std::make_unique<ExportOptionsWindow>(this);
    return *exportOptions_;
}

void MainWindow::ExportOptions1Click() { ExportOptions().Open(); }

VariationsExport& MainWindow::Variations()
{
    if (!variations_)
        variations_ = std::make_unique<VariationsExport>(this);
    return *variations_;
}

void MainWindow::ExportVariationsClick()
{
    Variations().Run(editor_.State(), ExportOptions().Format(), prog_.Rendering, instrumentFile_);
}

// ---------------------------------------------------------------- controls

void MainWindow::Bind()
{
    using enum ControlId;
    Ui::MainWindow& u = *ui_;
    // In the table's order, which is the order the controls are set in.
    std::vector<BoundControl> controls = {
        {Osc1Freq, u.Osc1FreqSB, nullptr, u.Osc1EBFreq, nullptr},
        {Osc2Freq, u.Osc2FreqSB, nullptr, u.Osc2EBFreq, nullptr},
        {Osc1Ampl, u.O1AmplSB, nullptr, nullptr, u.O1AmpText},
        {Osc2Ampl, u.O2AmplSB, nullptr, nullptr, u.O2AmpText},
        {Osc1EnvOn, nullptr, u.O1EnvCBox, nullptr, nullptr},
        {Osc1Attack, u.O1AttackSB, nullptr, nullptr, u.O1AText},
        {Osc1Decay, u.O1DecaySB, nullptr, nullptr, u.O1DText},
        {Osc2EnvOn, nullptr, u.O2EnvCBox, nullptr, nullptr},
        {Osc2Attack, u.O2AttackSB, nullptr, nullptr, u.O2AText},
        {Osc2Decay, u.O2DecaySB, nullptr, nullptr, u.O2DText},
        {SmoothOn, nullptr, u.SmoCBox, nullptr, nullptr},
        {SmoothPower, u.SmoPower, nullptr, nullptr, u.SmText},
        {PinchOn, nullptr, u.PPCBox, nullptr, nullptr},
        {PinchPower, u.PPPowSB, nullptr, nullptr, nullptr},
        {PinchThreshold, u.PinchThresholdSlider, nullptr, nullptr, nullptr},
        {SlideOn, nullptr, u.SlideEnabledBox, nullptr, nullptr},
        {SlideRatio, u.SliRatio, nullptr, nullptr, u.SText},
        {SlideUpDown, nullptr, u.SliMode, nullptr, nullptr},
        {OverDrive, u.OverDriveSB, nullptr, nullptr, u.OText},
        {Attenuate, u.AttenuateSB, nullptr, nullptr, u.AText},
        {AutoSync, nullptr, u.AAutoSync, nullptr, nullptr},
        {IntMul, nullptr, nullptr, u.IntMul, nullptr},
        {DivFact, nullptr, nullptr, u.DivFact, nullptr},
    };
    binding_ = new ControlBinding(editor_, std::move(controls), this);
}

// ---------------------------------------------------------------- waveforms

void MainWindow::DrawWave1() { DrawWaveTable(ui_->PaintBox1, editor_.Table(1)); }
void MainWindow::DrawWave2() { DrawWaveTable(ui_->PaintBox2, editor_.Table(2)); }

void MainWindow::DrawWave(int osc)
{
    if (osc == 1)
        DrawWave1();
    else
        DrawWave2();
}

void MainWindow::ChooseWave(int osc, std::uint8_t kind)
{
    editor_.SetWave(osc, kind);
    DrawWave(osc);
}


void MainWindow::ChooseCustom(int osc)
{
    if (CustomOpenDialog.Execute(this)) {
        const std::string& name = CustomOpenDialog.FileName;
        if (name.find(".TWF") != std::string::npos) {
            // Opened under the name as the record keeps it, so that what
            // loads now is what the instrument finds again. A refused file
            // raises before anything changes.
            const std::string stored = name.substr(0, 128);
            std::string caption;
            WaveTable table = editor_.Table(osc);
            OnFile(stored, [&] { LoadTWFWave(stored, caption, table); });
            editor_.SetCustomWave(osc, stored, table, Q(caption));
        } else {
            // Read here, strictly, rather than by the build, so that a file
            // that cannot serve is reported and changes nothing.
            const std::string stored = name.substr(0, 128);
            WaveTable table = editor_.Table(osc);
            OnFile(stored, [&] { ReadCustomWave(table, stored); });
            editor_.SetCustomWave(osc, stored, table, QString::fromLatin1(LabelCaption(wkCustom)));
        }
    }
    DrawWave1();
    DrawWave2();
}

void MainWindow::Osc1CustomClick() { ChooseCustom(1); }
void MainWindow::Osc2CustomClick() { ChooseCustom(2); }

void MainWindow::SaveWave(int osc)
{
    if (WaveSaveDialog.Execute(this)) {
        const bool twf = WaveSaveDialog.FilterIndex != 2;
        std::string& name = WaveSaveDialog.FileName;
        if (name.find('.') == std::string::npos)
            name += twf ? ".TWF" : ".RAW";
        // "Custom..." reads a name without ".TWF" as 16-bit data, which
        // would turn this file into noise when loaded back.
        if (twf && name.find(".TWF") == std::string::npos)
            throw WaveFileError("The name of a Tessaphon waveform file must contain \".TWF\" in capitals");
        if (MayReplace(this, name, waveFile_, instrumentFile_)) {
            if (twf)
                OnFile(name, [&] { SaveTWFWave(name, editor_.Table(osc), editor_.Caption(osc).toLatin1().toStdString()); });
            else
                OnFile(name, [&] { SaveRawWave(name, editor_.Table(osc)); });
            waveFile_ = OwnFileOf(name);
        }
    }
    DrawWave1();
    DrawWave2();
}

void MainWindow::Osc1SaveWaveformClick() { SaveWave(1); }
void MainWindow::Osc2SaveWaveformClick() { SaveWave(2); }

// ---------------------------------------------------------------- copy and swap

namespace {

// The shape settings that travel with a waveform, in their order.
void CopyShape(InstrumentEditor& editor, int to, TInstrumentRec from, int osc)
{
    const OscFields s = Osc(from, osc);
    auto field = [to](ControlId osc1) { return OfOscillator(osc1, to); };
    editor.Set(field(ControlId::Osc1Param1), s.Param1);
    editor.Set(field(ControlId::Osc1Param2), s.Param2);
    editor.Set(field(ControlId::Osc1Upper), s.Upper);
    editor.Set(field(ControlId::Osc1Lower), s.Lower);
    editor.Set(field(ControlId::Osc1ParabolicMode), s.ParabolicMode);
    editor.Set(field(ControlId::Osc1Reserved), s.Reserved);
    editor.SetText(field(ControlId::Osc1CustomFile), s.CustomFile.str());
}

} // namespace

void MainWindow::CopyOscillator(int from, int to)
{
    TInstrumentRec source = rec();
    const OscFields s = Osc(source, from);
    editor_.Set(OfOscillator(ControlId::Osc1Freq, to), s.Freq);
    SetPosition(FreqSB(to), FreqSB(from)->value());
    editor_.Set(OfOscillator(ControlId::Osc1Ampl, to), s.Ampl);
    SetPosition(AmplSB(to), AmplSB(from)->value());
    editor_.Set(OfOscillator(ControlId::Osc1Kind, to), s.Kind);
    editor_.SetCaption(to, editor_.Caption(from));
    editor_.SetTable(to, editor_.Table(from));
    DrawWave(to);
    CopyShape(editor_, to, source, from);
}

void MainWindow::Copy1to2Click()
{
    editor_.NameStep("Copy Oscillator 1 to 2");
    CopyOscillator(1, 2);
}

void MainWindow::Copy2to1Click()
{
    editor_.NameStep("Copy Oscillator 2 to 1");
    CopyOscillator(2, 1);
}

void MainWindow::SwapOscilClick()
{
    editor_.NameStep("Swap Oscillators");
    const auto table = std::make_unique<WaveTable>(editor_.Table(1));
    const TInstrumentRec kept = rec();
    const int freqPos = ui_->Osc1FreqSB->value();
    const int amplPos = ui_->O1AmplSB->value();
    const QString caption = editor_.Caption(1);

    CopyOscillator(2, 1);

    editor_.Set(ControlId::Osc2Freq, kept.Osc1Freq);
    SetPosition(ui_->Osc2FreqSB, freqPos);
    editor_.Set(ControlId::Osc2Ampl, kept.Osc1Ampl);
    SetPosition(ui_->O2AmplSB, amplPos);
    editor_.Set(ControlId::Osc2Kind, kept.Osc1Kind);
    editor_.SetCaption(2, caption);
    editor_.SetTable(2, *table);
    DrawWave2();
    CopyShape(editor_, 2, kept, 1);
}

// ---------------------------------------------------------------- other windows

void MainWindow::Osc1OptionsClick()
{
    if (prog_.Shape)
        prog_.Shape->OpenFor(1);
}

void MainWindow::Osc2OptionsClick()
{
    if (prog_.Shape)
        prog_.Shape->OpenFor(2);
}

namespace {
void ShowModeless(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

void MainWindow::RefreshSampleSettings()
{
    if (prog_.InstrumentSettings)
        prog_.InstrumentSettings->Refresh();
}

void MainWindow::InstrumentSampleSettings1Click() { ShowModeless(prog_.InstrumentSettings); }
void MainWindow::AboutTessaphon1Click() { ShowModeless(prog_.About); }
void MainWindow::ContributorsClick() { ShowModeless(prog_.Contributors); }

// ---------------------------------------------------------------- helpers

QScrollBar* MainWindow::FreqSB(int osc) const { return osc == 1 ? ui_->Osc1FreqSB : ui_->Osc2FreqSB; }
QScrollBar* MainWindow::AmplSB(int osc) const { return osc == 1 ? ui_->O1AmplSB : ui_->O2AmplSB; }

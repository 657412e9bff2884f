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
#include "desktop/file_drop.h"
#include "dialogs/file_error.h"
#include "windows/instrument_settings_window.h"
#include "files/instrument_file.h"
#include "edit/keyboard_reach.h"
#include "desktop/last_session.h"
#include "desktop/preview_folders.h"
#include "core/number_text.h"
#include "dsp/real48.h"
#include "desktop/current_file.h"
#include "desktop/recent_files.h"
#include "render/renderer.h"
#include "desktop/sample_drag.h"
#include "formats/sample_writers.h"
#include "windows/shape_editor.h"
#include "files/twf_file.h"
#include "edit/typed_box.h"
#include "menus/view_menu.h"
#include "view/wave_box.h"
#include "dsp/wave_kind.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>

#include <optional>

using namespace tph;

namespace {

long double Ext(Real48 r) { return ToExtended(r); }

QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

void SetPosition(QScrollBar* bar, int position)
{
    bar->setValue(position);
    RethrowPending();
}

void SetText(QLineEdit* box, const std::string& text)
{
    if (TypedBox::HoldBack(box, Q(text)))
        return;
    box->setText(Q(text));
    RethrowPending();
}

void SetText(QLabel* label, const std::string& text)
{
    label->setText(Q(text));
}

void SetChecked(QCheckBox* box, bool checked)
{
    box->setChecked(checked);
    RethrowPending();
}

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
    ShowCaptions();
    connect(&editor_, &InstrumentEditor::CaptionsChanged, this, &MainWindow::ShowCaptions);
    connect(&editor_, &InstrumentEditor::Replaced, this, &MainWindow::ShowReplaced);
    Guarded([this] { FormCreate(); });
    current_->Forget(false); // the fresh instrument needs no saving
    editMenu_ = new EditMenu(*this);
    connect(editMenu_, &EditMenu::TitleNoteChanged, current_, &CurrentFile::SetNote);
    new LastSession(*this);
    // Whatever changed the instrument, the sample settings show it.
    connect(&editor_, &InstrumentEditor::Changed, this, &MainWindow::RefreshSampleSettings);
    new ViewMenu(*this);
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
    auto bar = [this](QScrollBar* b, void (MainWindow::*h)()) {
        connect(b, &QScrollBar::valueChanged, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto check = [this](QCheckBox* b, void (MainWindow::*h)()) {
        connect(b, &QCheckBox::toggled, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto edit = [this](QLineEdit* e, void (MainWindow::*h)()) {
        connect(e, &QLineEdit::textChanged, this,
                [this, e, h] { TypedBox::Changed(e, [this, h] { Guarded([this, h] { (this->*h)(); }); }); });
    };
    auto click = [this](auto* sender, auto signal, void (MainWindow::*h)()) {
        connect(sender, signal, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto item = [&](QAction* a, void (MainWindow::*h)()) { click(a, &QAction::triggered, h); };
    auto button = [&](QPushButton* b, void (MainWindow::*h)()) { click(b, &QPushButton::clicked, h); };

    Ui::MainWindow& u = *ui_;
    bar(u.Osc1FreqSB, &MainWindow::Osc1FreqSBChange);
    bar(u.Osc2FreqSB, &MainWindow::Osc2FreqSBChange);
    bar(u.O1AmplSB, &MainWindow::O1AmplSBChange);
    bar(u.O2AmplSB, &MainWindow::O2AmplSBChange);
    bar(u.O1AttackSB, &MainWindow::O1AttackSBChange);
    bar(u.O1DecaySB, &MainWindow::O1DecaySBChange);
    bar(u.O2AttackSB, &MainWindow::O2AttackSBChange);
    bar(u.O2DecaySB, &MainWindow::O2DecaySBChange);
    bar(u.SmoPower, &MainWindow::SmoPowerChange);
    bar(u.PPPowSB, &MainWindow::PPPowSBChange);
    bar(u.PinchThresholdSlider, &MainWindow::PinchThresholdSliderChange);
    bar(u.SliRatio, &MainWindow::SliRatioChange);
    bar(u.OverDriveSB, &MainWindow::OverDriveSBChange);
    bar(u.AttenuateSB, &MainWindow::AttenuateSBChange);
    check(u.O1EnvCBox, &MainWindow::O1EnvCBoxClick);
    check(u.O2EnvCBox, &MainWindow::O2EnvCBoxClick);
    check(u.SmoCBox, &MainWindow::SmoCBoxClick);
    check(u.PPCBox, &MainWindow::PPCBoxClick);
    check(u.SlideEnabledBox, &MainWindow::SlideEnabledBoxClick);
    check(u.SliMode, &MainWindow::SliModeClick);
    check(u.AAutoSync, &MainWindow::AAutoSyncClick);
    edit(u.Osc1EBFreq, &MainWindow::Osc1EBFreqChange);
    edit(u.Osc2EBFreq, &MainWindow::Osc2EBFreqChange);
    edit(u.IntMul, &MainWindow::IntMulChange);
    edit(u.DivFact, &MainWindow::DivFactChange);

    item(u.ResetSynth1, &MainWindow::ResetSynth1Click);
    item(u.OpenInstrumentAction, &MainWindow::OpenInstrumentClick);
    item(u.SaveInstrumentAction, &MainWindow::SaveInstrumentClick);
    item(u.SaveAction, &MainWindow::SaveClick);
    item(u.SaveSampleAction, &MainWindow::SaveSampleClick);
    item(u.ExportOptions1, &MainWindow::ExportOptions1Click);
    item(u.InstrumentSampleSettings1, &MainWindow::InstrumentSampleSettings1Click);
    item(u.Exit1, &MainWindow::Exit1Click);
    item(u.Sine1, &MainWindow::Sine1Click);
    item(u.Square1, &MainWindow::Square1Click);
    item(u.SawTooth1, &MainWindow::SawTooth1Click);
    item(u.Triangular1, &MainWindow::Triangular1Click);
    item(u.ExponentialTooth1, &MainWindow::ExponentialTooth1Click);
    item(u.LogarithmicTooth1, &MainWindow::LogarithmicTooth1Click);
    item(u.SquareDutyCycle1, &MainWindow::SquareDutyCycle1Click);
    item(u.Pulse1, &MainWindow::Pulse1Click);
    item(u.ParabolicTooth1, &MainWindow::ParabolicTooth1Click);
    item(u.Circular1, &MainWindow::Circular1Click);
    item(u.RampTooth1, &MainWindow::RampTooth1Click);
    item(u.None1, &MainWindow::None1Click);
    item(u.Osc1CustomAction, &MainWindow::Osc1CustomClick);
    item(u.Osc1SaveWaveformAction, &MainWindow::Osc1SaveWaveformClick);
    item(u.Sine2, &MainWindow::Sine2Click);
    item(u.Square2, &MainWindow::Square2Click);
    item(u.SawTooth2, &MainWindow::SawTooth2Click);
    item(u.Triangular2, &MainWindow::Triangular2Click);
    item(u.ExponentialTooth2, &MainWindow::ExponentialTooth2Click);
    item(u.LogarithmicTooth2, &MainWindow::LogarithmicTooth2Click);
    item(u.SquareDutyCycle2, &MainWindow::SquareDutyCycle2Click);
    item(u.Pulse2, &MainWindow::Pulse2Click);
    item(u.ParabolicTooth2, &MainWindow::ParabolicTooth2Click);
    item(u.Circular2, &MainWindow::Circular2Click);
    item(u.RampTooth2, &MainWindow::RampTooth2Click);
    item(u.None2, &MainWindow::None2Click);
    item(u.Osc2CustomAction, &MainWindow::Osc2CustomClick);
    item(u.Osc2SaveWaveformAction, &MainWindow::Osc2SaveWaveformClick);
    item(u.AboutTessaphon1, &MainWindow::AboutTessaphon1Click);
    item(u.Contributors, &MainWindow::ContributorsClick);

    button(u.Copy1to2, &MainWindow::Copy1to2Click);
    button(u.Copy2to1, &MainWindow::Copy2to1Click);
    button(u.SwapOscil, &MainWindow::SwapOscilClick);
    button(u.Osc1Options, &MainWindow::Osc1OptionsClick);
    button(u.Osc2Options, &MainWindow::Osc2OptionsClick);

    connect(u.MediaPlayer1, &MediaPlayer::Click, this,
            [this](TMPBtnType Button, bool& DoDefault) { Guarded([&] { MediaPlayer1Click(Button, DoDefault); }); },
            Qt::DirectConnection);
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
    connect(recent_, &RecentFiles::Chosen, this,
            [this](const std::string& name) {
                editor_.NameStep("Open Instrument");
                Guarded([&] { OpenInstrumentFile(name); });
            });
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
    if (event->isAccepted())
        emit Closed();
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
    Ui::MainWindow& u = *ui_;
    TInstrumentRec defaults = rec();
    SetDefaultFields(defaults);
    editor_.SetRecord(defaults);
    SetText(u.Osc1EBFreq, "220.0");
    SetText(u.Osc2EBFreq, "110.0");
    SetPosition(u.Osc1FreqSB, 220);
    SetPosition(u.Osc2FreqSB, 110);
    SetPosition(u.O1AmplSB, 100);
    SetText(u.O1AmpText, "Amp: 1.00x");
    SetPosition(u.O2AmplSB, 100);
    SetText(u.O2AmpText, "Amp: 1.00x");
    SetChecked(u.O1EnvCBox, false);
    SetPosition(u.O1AttackSB, 0);
    SetText(u.O1AText, "0.000 sec");
    SetPosition(u.O1DecaySB, 0);
    SetText(u.O1DText, "0.000 sec");
    SetChecked(u.O2EnvCBox, false);
    SetPosition(u.O2AttackSB, 0);
    SetText(u.O2AText, "0.000 sec");
    SetPosition(u.O2DecaySB, 0);
    SetText(u.O2DText, "0.000 sec");
    SetChecked(u.SmoCBox, true);
    SetPosition(u.SmoPower, 550);
    SetChecked(u.PPCBox, false);
    SetPosition(u.PPPowSB, 10);
    SetPosition(u.PinchThresholdSlider, 10);
    SetChecked(u.SlideEnabledBox, true);
    SetPosition(u.SliRatio, 233);
    SetChecked(u.SliMode, false);
    SetPosition(u.OverDriveSB, 1);
    SetPosition(u.AttenuateSB, 1);
    SetChecked(u.AAutoSync, true);
    SetText(u.IntMul, "2.2");
    SetText(u.DivFact, "1.1");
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
    const TInstrumentRec c = rec();
    SetControlsFromRecord(this, c);
    SetText(ui_->IntMul, FormatFixed(Ext(c.IntMul), 1));
    SetText(ui_->DivFact, FormatFixed(Ext(c.DivFact), 1));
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
    TInstrumentRec loaded = rec();
    OnFile(name, [&] { LoadInstrument(name, loaded); });
    editor_.SetRecord(loaded);
    instrumentFile_ = OwnFileOf(name);
    recent_->Add(name);
    ApplyInstrument();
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

QStringList MainWindow::SampleFilters()
{
    QStringList filters;
    for (const ContainerFacts& c : Containers())
        filters << QString::fromStdString(DialogFilter(c));
    return filters;
}

void MainWindow::SaveSampleClick()
{
    if (RAWSave.Execute(this)) {
        const auto containers = Containers();
        const int index = RAWSave.FilterIndex >= 1 && RAWSave.FilterIndex <= static_cast<int>(containers.size())
                              ? RAWSave.FilterIndex
                              : 1;
        const ContainerFacts& container = containers[static_cast<std::size_t>(index - 1)];
        if (RAWSave.FileName.find('.') == std::string::npos)
            RAWSave.FileName += DialogExtension(container);
        // The dialog's loop and tuning are for the files that hold them.
        const ExportFormat format = HeldBy(container.Container, ExportOptions().Format());
        const Program& p = prog_;
        if (std::string why = ExportFormatProblem(format, RenderedSampleCount(rec())); !why.empty())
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

// ---------------------------------------------------------------- controls

void MainWindow::Osc1FreqSBChange()
{
    editor_.Set(ControlId::Osc1Freq, SliderValueOf(ui_->Osc1FreqSB));
    SetText(ui_->Osc1EBFreq, FormatFixed(Ext(rec().Osc1Freq), 1));
}

void MainWindow::Osc2FreqSBChange()
{
    editor_.Set(ControlId::Osc2Freq, SliderValueOf(ui_->Osc2FreqSB));
    SetText(ui_->Osc2EBFreq, FormatFixed(Ext(rec().Osc2Freq), 1));
}

void MainWindow::O1AmplSBChange()
{
    editor_.Set(ControlId::Osc1Ampl, SliderValueOf(ui_->O1AmplSB));
    SetText(ui_->O1AmpText, "Amp: " + FormatFixed(Ext(rec().Osc1Ampl), 2) + "x");
}

void MainWindow::O2AmplSBChange()
{
    editor_.Set(ControlId::Osc2Ampl, SliderValueOf(ui_->O2AmplSB));
    SetText(ui_->O2AmpText, "Amp: " + FormatFixed(Ext(rec().Osc2Ampl), 2) + "x");
}

namespace {
// Attack and decay: seconds held as a 6-byte real, the field in milliseconds.
void EnvelopeTime(InstrumentEditor& editor, QScrollBar* bar, ControlId field, QLabel* label)
{
    const long double t = SliderValueOf(bar);
    editor.Set(field, t);
    SetText(label, FormatFixed(t, 3) + " sec");
}
} // namespace

void MainWindow::O1AttackSBChange() { EnvelopeTime(editor_, ui_->O1AttackSB, ControlId::Osc1Attack, ui_->O1AText); }
void MainWindow::O1DecaySBChange() { EnvelopeTime(editor_, ui_->O1DecaySB, ControlId::Osc1Decay, ui_->O1DText); }
void MainWindow::O2AttackSBChange() { EnvelopeTime(editor_, ui_->O2AttackSB, ControlId::Osc2Attack, ui_->O2AText); }
void MainWindow::O2DecaySBChange() { EnvelopeTime(editor_, ui_->O2DecaySB, ControlId::Osc2Decay, ui_->O2DText); }

void MainWindow::SmoPowerChange()
{
    editor_.Set(ControlId::SmoothPower, SliderValueOf(ui_->SmoPower));
    SetText(ui_->SmText, FormatFixed(Ext(rec().SmoothPower), 3));
}

void MainWindow::PPPowSBChange() { editor_.Set(ControlId::PinchPower, SliderValueOf(ui_->PPPowSB)); }
void MainWindow::PinchThresholdSliderChange() { editor_.Set(ControlId::PinchThreshold, SliderValueOf(ui_->PinchThresholdSlider)); }

void MainWindow::SliRatioChange()
{
    editor_.Set(ControlId::SlideRatio, SliderValueOf(ui_->SliRatio));
    SetText(ui_->SText, FormatFixed(Ext(rec().SlideRatio), 5));
}

void MainWindow::OverDriveSBChange()
{
    editor_.Set(ControlId::OverDrive, SliderValueOf(ui_->OverDriveSB));
    SetText(ui_->OText, FormatFixed(Ext(rec().OverDrive), 2));
}

void MainWindow::AttenuateSBChange()
{
    editor_.Set(ControlId::Attenuate, SliderValueOf(ui_->AttenuateSB));
    SetText(ui_->AText, FormatFixed(Ext(rec().Attenuate), 3));
}

void MainWindow::O1EnvCBoxClick() { editor_.Set(ControlId::Osc1EnvOn, ui_->O1EnvCBox->isChecked() ? 1 : 0); }
void MainWindow::O2EnvCBoxClick() { editor_.Set(ControlId::Osc2EnvOn, ui_->O2EnvCBox->isChecked() ? 1 : 0); }
void MainWindow::SmoCBoxClick() { editor_.Set(ControlId::SmoothOn, ui_->SmoCBox->isChecked() ? 1 : 0); }
void MainWindow::PPCBoxClick() { editor_.Set(ControlId::PinchOn, ui_->PPCBox->isChecked() ? 1 : 0); }
void MainWindow::SlideEnabledBoxClick() { editor_.Set(ControlId::SlideOn, ui_->SlideEnabledBox->isChecked() ? 1 : 0); }
void MainWindow::SliModeClick() { editor_.Set(ControlId::SlideUpDown, ui_->SliMode->isChecked() ? 1 : 0); }
void MainWindow::AAutoSyncClick() { editor_.Set(ControlId::AutoSync, ui_->AAutoSync->isChecked() ? 1 : 0); }

void MainWindow::FreqRule(int osc)
{
    QLineEdit* box = FreqEB(osc);
    const ControlId field = OfOscillator(ControlId::Osc1Freq, osc);
    const std::optional<long double> number = ParseNumber(box->text().toStdString());
    const long double v = number ? RoundReal48(*number) : 0.0L;
    if (number && v > 0 && v < 32000) {
        SetPosition(FreqSB(osc), Round(v));
        editor_.Set(field, v);
    } else {
        SetText(box, "32000.0");
        editor_.Set(field, 32000.0L);
        SetPosition(FreqSB(osc), 32000);
    }
}

void MainWindow::Osc1EBFreqChange() { FreqRule(1); }
void MainWindow::Osc2EBFreqChange() { FreqRule(2); }

void MainWindow::FactorRule(QLineEdit* box, ControlId field)
{
    const std::optional<long double> number = ParseNumber(box->text().toStdString());
    if (!number)
        return;
    const long double v = RoundReal48(*number);
    if (v == 0) {
        SetText(box, "0.000001");
        editor_.Set(field, 0.000001L);
    } else {
        editor_.Set(field, v);
    }
}

void MainWindow::IntMulChange() { FactorRule(ui_->IntMul, ControlId::IntMul); }
void MainWindow::DivFactChange() { FactorRule(ui_->DivFact, ControlId::DivFact); }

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

void MainWindow::Sine1Click() { ChooseWave(1, wkSine); }
void MainWindow::Square1Click() { ChooseWave(1, wkSquare); }
void MainWindow::SawTooth1Click() { ChooseWave(1, wkSawTooth); }
void MainWindow::Triangular1Click() { ChooseWave(1, wkTriangular); }
void MainWindow::ExponentialTooth1Click() { ChooseWave(1, wkExponentialTooth); }
void MainWindow::LogarithmicTooth1Click() { ChooseWave(1, wkLogarithmicTooth); }
void MainWindow::SquareDutyCycle1Click() { ChooseWave(1, wkSquareDutyCycle); }
void MainWindow::Pulse1Click() { ChooseWave(1, wkPulse); }
void MainWindow::ParabolicTooth1Click() { ChooseWave(1, wkParabolicTooth); }
void MainWindow::Circular1Click() { ChooseWave(1, wkCircular); }
void MainWindow::RampTooth1Click() { ChooseWave(1, wkRampTooth); }
void MainWindow::None1Click() { ChooseWave(1, wkNone); }
void MainWindow::Sine2Click() { ChooseWave(2, wkSine); }
void MainWindow::Square2Click() { ChooseWave(2, wkSquare); }
void MainWindow::SawTooth2Click() { ChooseWave(2, wkSawTooth); }
void MainWindow::Triangular2Click() { ChooseWave(2, wkTriangular); }
void MainWindow::ExponentialTooth2Click() { ChooseWave(2, wkExponentialTooth); }
void MainWindow::LogarithmicTooth2Click() { ChooseWave(2, wkLogarithmicTooth); }
void MainWindow::SquareDutyCycle2Click() { ChooseWave(2, wkSquareDutyCycle); }
void MainWindow::Pulse2Click() { ChooseWave(2, wkPulse); }
void MainWindow::ParabolicTooth2Click() { ChooseWave(2, wkParabolicTooth); }
void MainWindow::Circular2Click() { ChooseWave(2, wkCircular); }
void MainWindow::RampTooth2Click() { ChooseWave(2, wkRampTooth); }
void MainWindow::None2Click() { ChooseWave(2, wkNone); }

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
QLineEdit* MainWindow::FreqEB(int osc) const { return osc == 1 ? ui_->Osc1EBFreq : ui_->Osc2EBFreq; }
QScrollBar* MainWindow::AmplSB(int osc) const { return osc == 1 ? ui_->O1AmplSB : ui_->O2AmplSB; }
QLabel* MainWindow::TextInfo(int osc) const { return osc == 1 ? ui_->Osc1TextInfo : ui_->Osc2TextInfo; }

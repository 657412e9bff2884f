/*
 * Runs the main window, where each control keeps one field of prog_.Instrument up to date and each
 * oscillator has a wavetable with its display. A moved slider stores its value and writes the
 * matching text; a typed frequency goes the other way and moves the slider. These chains end
 * because Qt signals only real changes. Loading, resetting, copying and swapping set the record
 * and then the controls, whose handlers run during the setting. Choosing a waveform fills the
 * table, records the kind and redraws. Handlers connected to signals run inside Guarded, and file
 * work goes through OnFile.
 */
#include "tessaphon.h"

#include "ui_tessaphon.h"

#include "abouttes.h"
#include "config.h"
#include "contbeta.h"
#include "control_binding.h"
#include "custom_wave.h"
#include "edit_menu.h"
#include "error_box.h"
#include "export_options.h"
#include "file_drop.h"
#include "file_error.h"
#include "insasets.h"
#include "instrument_file.h"
#include "instrument_watch.h"
#include "keyboard_reach.h"
#include "last_session.h"
#include "number_text.h"
#include "real48.h"
#include "recent_files.h"
#include "renderer.h"
#include "sample_drag.h"
#include "sample_writers.h"
#include "settings.h"
#include "twf_file.h"
#include "typed_box.h"
#include "view_menu.h"
#include "wave_box.h"
#include "wave_kind.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>

#include <optional>

using namespace tph;

namespace {

long double Ext(Real48 r) { return ToExtended(r); }

// Takes each byte as one Latin-1 character, so no byte is refused and the length stays the same.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

void SetPosition(QScrollBar* bar, int position)
{
    // The handler runs inside setValue, before it returns, and only if the position really
    // changes. Callers that need a field or label set in any case must do it themselves. A
    // position outside the bar's range is clamped.
    bar->setValue(position);
    RethrowPending();
}

void SetText(QLineEdit* box, const std::string& text)
{
    // A box may refuse a text from the program; it then keeps what it shows and no handler runs.
    // Callers therefore cannot count on the box's handler to set the field.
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
    // As with the sliders, a box that already has this state sends no signal and leaves its field
    // untouched.
    box->setChecked(checked);
    RethrowPending();
}

TForm1::TForm1(Program& prog, QWidget* parent)
    // Without CustomizeWindowHint the window manager gets the default
    // buttons, maximise among them.
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      prog_(prog), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    ApplyDesignFonts();
    // The design's tab order ends with the global modifiers; the player's
    // buttons come last.
    ReachByKeyboard(this);
    QWidget::setTabOrder(ui_->DivFact, ui_->MediaPlayer1->Button(btPlay));
    QWidget::setTabOrder(ui_->MediaPlayer1->Button(btPlay), ui_->MediaPlayer1->Button(btStop));
    ui_->centralwidget->setFixedSize(CentralSize());
    // The menu bar lies outside the central widget, so its height is added for the design to keep
    // its full size.
    setFixedSize(CentralSize() + QSize(0, ui_->MainMenu1->sizeHint().height()));
    ui_->centralwidget->installEventFilter(this);
    // The ranges come before Connect, so that a value moved by a new range runs no handler, and
    // before FormCreate, whose positions would be clamped by ranges still too small.
    SetSliderRanges(this);
    Connect();
    ConnectDesktop();
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs after Connect because setting the defaults relies on the handlers, and before the watch
    // is made, so the instrument is filled by then.
    Guarded([this] { FormCreate(); });
    watch_ = new InstrumentWatch(prog_, this);
    editMenu_ = new EditMenu(*this);
    new LastSession(*this);
    // Whatever changed the instrument, the sample settings show it.
    connect(watch_, &InstrumentWatch::Changed, this, &TForm1::RefreshSampleSettings);
    new ViewMenu(*this);
}

TForm1::~TForm1() = default;

TMediaPlayer* TForm1::MediaPlayer1() const { return ui_->MediaPlayer1; }
WaveBox* TForm1::PaintBox1() const { return ui_->PaintBox1; }
WaveBox* TForm1::PaintBox2() const { return ui_->PaintBox2; }

void TForm1::ApplyDesignFonts()
{
    // MS Sans Serif 8 pt is 11 pixels high; the default sans at that height
    // fits the design's geometry. Every font is set in full, so a group's
    // caption font does not pass on to what the group holds.
    const QString family = font().family();
    // Builds each font from a fresh QFont, so nothing set on a widget earlier gets into it.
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
    // Everything gets the plain font first and the exceptions follow. In the other order this loop
    // would wipe them out.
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
                                                      ui_->O2EnvCBox, ui_->SmoCBox, ui_->PPCBox, ui_->CheckBox1,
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

void TForm1::Connect()
{
    // These helpers tie a signal to a member function and drop the signal's arguments; the
    // handlers read the control or the record instead. All of them pass through Guarded, and text
    // boxes through TypedBox::Changed as well, which decides how the handler is run.
    auto bar = [this](QScrollBar* b, void (TForm1::*h)()) {
        connect(b, &QScrollBar::valueChanged, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto check = [this](QCheckBox* b, void (TForm1::*h)()) {
        connect(b, &QCheckBox::toggled, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    auto edit = [this](QLineEdit* e, void (TForm1::*h)()) {
        connect(e, &QLineEdit::textChanged, this,
                [this, e, h] { TypedBox::Changed(e, [this, h] { Guarded([this, h] { (this->*h)(); }); }); });
    };
    auto click = [this](auto* sender, auto signal, void (TForm1::*h)()) {
        connect(sender, signal, this, [this, h] { Guarded([this, h] { (this->*h)(); }); });
    };
    // item and button use click by reference. That is fine as they are called only within this
    // function; the connected lambdas hold copies of what they need.
    auto item = [&](QAction* a, void (TForm1::*h)()) { click(a, &QAction::triggered, h); };
    auto button = [&](QPushButton* b, void (TForm1::*h)()) { click(b, &QPushButton::clicked, h); };

    Ui::TForm1& u = *ui_;
    bar(u.Osc1FreqSB, &TForm1::Osc1FreqSBChange);
    bar(u.Osc2FreqSB, &TForm1::Osc2FreqSBChange);
    bar(u.O1AmplSB, &TForm1::O1AmplSBChange);
    bar(u.O2AmplSB, &TForm1::O2AmplSBChange);
    bar(u.O1AttackSB, &TForm1::O1AttackSBChange);
    bar(u.O1DecaySB, &TForm1::O1DecaySBChange);
    bar(u.O2AttackSB, &TForm1::O2AttackSBChange);
    bar(u.O2DecaySB, &TForm1::O2DecaySBChange);
    bar(u.SmoPower, &TForm1::SmoPowerChange);
    bar(u.PPPowSB, &TForm1::PPPowSBChange);
    bar(u.ScrollBar1, &TForm1::ScrollBar1Change);
    bar(u.SliRatio, &TForm1::SliRatioChange);
    bar(u.OverDriveSB, &TForm1::OverDriveSBChange);
    bar(u.AttenuateSB, &TForm1::AttenuateSBChange);
    check(u.O1EnvCBox, &TForm1::O1EnvCBoxClick);
    check(u.O2EnvCBox, &TForm1::O2EnvCBoxClick);
    check(u.SmoCBox, &TForm1::SmoCBoxClick);
    check(u.PPCBox, &TForm1::PPCBoxClick);
    check(u.CheckBox1, &TForm1::CheckBox1Click);
    check(u.SliMode, &TForm1::SliModeClick);
    check(u.AAutoSync, &TForm1::AAutoSyncClick);
    edit(u.Osc1EBFreq, &TForm1::Osc1EBFreqChange);
    edit(u.Osc2EBFreq, &TForm1::Osc2EBFreqChange);
    edit(u.IntMul, &TForm1::IntMulChange);
    edit(u.DivFact, &TForm1::DivFactChange);

    item(u.ResetSynth1, &TForm1::ResetSynth1Click);
    item(u.Open1, &TForm1::Open1Click);
    item(u.SaveAs1, &TForm1::SaveAs1Click);
    item(u.Save1, &TForm1::Save1Click);
    item(u.ExportOptions1, &TForm1::ExportOptions1Click);
    item(u.InstrumentSampleSettings1, &TForm1::InstrumentSampleSettings1Click);
    item(u.Exit1, &TForm1::Exit1Click);
    item(u.Sine1, &TForm1::Sine1Click);
    item(u.Square1, &TForm1::Square1Click);
    item(u.SawTooth1, &TForm1::SawTooth1Click);
    item(u.Triangular1, &TForm1::Triangular1Click);
    item(u.ExponentialTooth1, &TForm1::ExponentialTooth1Click);
    item(u.LogarithmicTooth1, &TForm1::LogarithmicTooth1Click);
    item(u.SquareDutyCycle1, &TForm1::SquareDutyCycle1Click);
    item(u.Pulse1, &TForm1::Pulse1Click);
    item(u.ParabolicTooth1, &TForm1::ParabolicTooth1Click);
    item(u.Circular1, &TForm1::Circular1Click);
    item(u.RampTooth1, &TForm1::RampTooth1Click);
    item(u.None1, &TForm1::None1Click);
    item(u.Custom, &TForm1::CustomClick);
    item(u.OtherOptions1, &TForm1::OtherOptions1Click);
    item(u.Sine2, &TForm1::Sine2Click);
    item(u.Square2, &TForm1::Square2Click);
    item(u.SawTooth2, &TForm1::SawTooth2Click);
    item(u.Triangular2, &TForm1::Triangular2Click);
    item(u.ExponentialTooth2, &TForm1::ExponentialTooth2Click);
    item(u.LogarithmicTooth2, &TForm1::LogarithmicTooth2Click);
    item(u.SquareDutyCycle2, &TForm1::SquareDutyCycle2Click);
    item(u.Pulse2, &TForm1::Pulse2Click);
    item(u.ParabolicTooth2, &TForm1::ParabolicTooth2Click);
    item(u.Circular2, &TForm1::Circular2Click);
    item(u.RampTooth2, &TForm1::RampTooth2Click);
    item(u.None2, &TForm1::None2Click);
    // The action names do not match the oscillators here: Custom belongs to oscillator 1 and
    // Custom1 to oscillator 2, hence Custom2Click.
    item(u.Custom1, &TForm1::Custom2Click);
    item(u.OtherOptions2, &TForm1::OtherOptions2Click);
    item(u.AboutTessaphon1, &TForm1::AboutTessaphon1Click);
    item(u.Contributors, &TForm1::ContributorsClick);

    button(u.Copy1to2, &TForm1::Copy1to2Click);
    button(u.Copy2to1, &TForm1::Copy2to1Click);
    button(u.SwapOscil, &TForm1::SwapOscilClick);
    button(u.Osc1Options, &TForm1::Osc1OptionsClick);
    button(u.Osc2Options, &TForm1::Osc2OptionsClick);

    // DoDefault is an answer to the player, given through a reference. The direct connection makes
    // the handler set it before the signal returns to the sender.
    connect(u.MediaPlayer1, &TMediaPlayer::Click, this,
            [this](TMPBtnType Button, bool& DoDefault) { Guarded([&] { MediaPlayer1Click(Button, DoDefault); }); },
            Qt::DirectConnection);
}

void TForm1::ConnectDesktop()
{
    recent_ = new RecentFiles(ui_->File1, ui_->SaveAs1, this);
    connect(recent_, &RecentFiles::Chosen, this,
            [this](const std::string& name) { Guarded([&] { OpenInstrumentFile(name); }); });
    auto* drop = new FileDrop(this);
    // The note is shown first, so it is seen even when opening the file then fails.
    connect(drop, &FileDrop::OpenRequested, this, [this](const std::string& name, const QString& note) {
        if (!note.isEmpty())
            ShowDropNote(this, note);
        Guarded([&] { OpenInstrumentFile(name); });
    });
    PutSampleDragHandle(ui_->MainMenu1, prog_);
}

// ---------------------------------------------------------------- lifecycle

void TForm1::FormCreate()
{
    SetDefaultInstrument();
    // SetDefaultInstrument sets the record and the controls but no tables, so both are zeroed here
    // and the displays start with a flat line.
    prog_.WaveTable2.fill(0);
    prog_.WaveTable1.fill(0);
    ReadConfig();
}

void TForm1::ReadConfig()
{
    // Emptied first, so that a configuration that cannot be read leaves no old folder behind.
    prog_.WorkDir.clear();
    OnFile("TPHINIT.CFG", [this] { prog_.WorkDir = tph::ReadConfig("TPHINIT.CFG", ProgramDir()); });
}

void TForm1::TessaphonOnActivate()
{
    DrawWave1();
    DrawWave2();
}

void TForm1::Exit1Click() { close(); }

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes for losing the activation too; only gaining it redraws.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { TessaphonOnActivate(); });
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Being shown goes with being activated; where no window manager hands
    // out activation the displays are drawn all the same.
    if (!event->spontaneous())
        Guarded([this] { TessaphonOnActivate(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the window's own surface: labels and group boxes pass their
    // clicks on to it, so only a spot without any control counts.
    if (watched == ui_->centralwidget && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // While a button is held, the widget pressed first also gets a release outside its area,
        // so the position is checked. The filter only watches and leaves the event to go on to its
        // target.
        if (mouse->button() == Qt::LeftButton && ui_->centralwidget->rect().contains(mouse->position().toPoint()) &&
            ui_->centralwidget->childAt(mouse->position().toPoint()) == nullptr)
            Guarded([this] { TessaphonOnActivate(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the record

void TForm1::SetDefaultInstrument()
{
    // The fields first; each control set below that moves runs its handler,
    // which derives the field again (only the ratio slider changes it).
    Ui::TForm1& u = *ui_;
    SetDefaultFields(prog_.Instrument);
    // Putting in the text runs FreqRule, which moves the slider to 220. The SetPosition below then
    // matters only if the box held its text back or already showed 220.0.
    SetText(u.Osc1EBFreq, "220.0");
    SetText(u.Osc2EBFreq, "110.0");
    SetPosition(u.Osc1FreqSB, 220);
    SetPosition(u.Osc2FreqSB, 110);
    SetPosition(u.O1AmplSB, 100);
    // Written out because a slider already at 100 runs no handler, which would leave an older text
    // in the label. The same goes for the attack and decay labels.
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
    SetPosition(u.ScrollBar1, 10);
    SetChecked(u.CheckBox1, true);
    SetPosition(u.SliRatio, 233);
    SetChecked(u.SliMode, false);
    SetPosition(u.OverDriveSB, 1);
    SetPosition(u.AttenuateSB, 1);
    SetChecked(u.AAutoSync, true);
    // These two have no slider; their fields follow the text through FactorRule.
    SetText(u.IntMul, "2.2");
    SetText(u.DivFact, "1.1");
}

void TForm1::ApplyInstrument()
{
    // A copy, so that the kinds read below are those of the record as it was loaded.
    const TInstrumentRec c = prog_.Instrument;
    Ui::TForm1& u = *ui_;

    BuildWaveTable1(c.Osc1Kind);
    BuildWaveTable2(c.Osc2Kind);
    // LabelCaption gives null for a kind it has no text for; the label then keeps what it shows.
    if (const char* caption = LabelCaption(c.Osc1Kind))
        SetText(u.Osc1TextInfo, caption);
    if (const char* caption = LabelCaption(c.Osc2Kind))
        SetText(u.Osc2TextInfo, caption);
    DrawWave1();
    DrawWave2();

    ApplyControls();
}

void TForm1::ApplyControls()
{
    // Setting the controls runs their handlers, which write into prog_.Instrument. Reading from a
    // copy keeps the values still to be shown from changing on the way.
    const TInstrumentRec c = prog_.Instrument;
    SetControlsFromRecord(this, c);
    // One decimal is shown, and a changed text runs FactorRule, which stores what it reads: a
    // factor of 1.26 is shown as "1.3" and then held as 1.3.
    SetText(ui_->IntMul, FormatFixed(Ext(c.IntMul), 1));
    SetText(ui_->DivFact, FormatFixed(Ext(c.DivFact), 1));
}

void TForm1::ResetSynth1Click()
{
    // After a reset the record no longer belongs to the file opened or saved before, so a later
    // save must not treat that file as its own.
    instrumentFile_.reset();
    SetDefaultInstrument();
}

void TForm1::Open1Click()
{
    if (InstrumentOpen.Execute(this)) {
        OpenInstrumentFile(InstrumentOpen.FileName);
        return;
    }
    // After a cancelled dialog the displays are still redrawn, as at the end of the save handlers.
    DrawWave1();
    DrawWave2();
}

// The name may be InstrumentOpen.FileName itself, as when called from Open1Click; assigning a
// string to itself changes nothing. If loading raises, the steps below are skipped, so the file
// counts neither as the current one nor as a recent one, and the controls stay as they are.
void TForm1::OpenInstrumentFile(const std::string& name)
{
    // As if confirmed in the dialog, which then offers it again.
    InstrumentOpen.FileName = name;
    // Read into the record only when the whole image is there.
    OnFile(name, [&] { LoadInstrument(name, prog_.Instrument); });
    instrumentFile_ = OwnFileOf(name);
    recent_->Add(name);
    ApplyInstrument();
    DrawWave1();
    DrawWave2();
}

void TForm1::SaveAs1Click()
{
    if (InstrumentSave.Execute(this)) {
        // A name without a dot gets the extension, "LEAD" becoming "LEAD.TPH". This has to come
        // before MayReplace, which must be asked about the file that is really written.
        if (InstrumentSave.FileName.find('.') == std::string::npos)
            InstrumentSave.FileName += ".TPH";
        const std::string& name = InstrumentSave.FileName;
        if (MayReplace(this, name, instrumentFile_)) {
            // If writing raises, the next two lines are skipped and the file known before stays
            // the current one.
            OnFile(name, [&] { SaveInstrument(name, prog_.Instrument); });
            instrumentFile_ = OwnFileOf(name);
            recent_->Add(name);
        }
    }
    DrawWave1();
    DrawWave2();
}

void TForm1::Save1Click()
{
    if (RAWSave.Execute(this)) {
        static const char* const extensions[] = {".RAW", ".XI", ".WAV"};
        // FilterIndex counts from 1; anything outside 1 to 3 is taken as the first filter, raw
        // data. The filter alone decides the format: a name ending in .WAV with filter 1 still
        // gets raw data.
        const int index = RAWSave.FilterIndex >= 1 && RAWSave.FilterIndex <= 3 ? RAWSave.FilterIndex : 1;
        if (RAWSave.FileName.find('.') == std::string::npos)
            RAWSave.FileName += extensions[index - 1];
        static const SampleContainer containers[] = {SampleContainer::Raw, SampleContainer::XI,
                                                     SampleContainer::Wave};
        // A copy of the options, so clearing the loop and tuning for raw data does not change the
        // dialog.
        SampleFormat format = ExportOptions().Format();
        format.Container = containers[index - 1];
        if (format.Container == SampleContainer::Raw) {
            // The dialog's loop and tuning are for the files that hold them.
            format.Loop = {};
            format.Tune = {};
        }
        const Program& p = prog_;
        // Checked before MayReplace, so that options which cannot work are reported before any
        // question about the file and before it is touched.
        if (std::string why = FormatProblem(format, RenderedSampleCount(p.Instrument)); !why.empty())
            throw RuntimeError("Export options: " + why);
        const std::string& name = RAWSave.FileName;
        if (MayReplace(this, name, sampleFile_, instrumentFile_)) {
            // Lives to the end of this block, so it covers the rendering and writing and ends even
            // if they raise.
            HourGlass hourGlass;
            OnFile(name, [&] { WriteSampleFile(name, format, p.Instrument, p.WaveTable1, p.WaveTable2); });
            sampleFile_ = OwnFileOf(name);
        }
    }
    DrawWave1();
    DrawWave2();
}

TExportOptions& TForm1::ExportOptions()
{
    // Made at the first use and kept, so the choices last between exports. The window is also its
    // parent, yet it is deleted once: members go before QWidget deletes its children, and a
    // deleted child leaves its parent's list.
    if (!exportOptions_)
        exportOptions_ = std::make_unique<TExportOptions>(this);
    return *exportOptions_;
}

void TForm1::ExportOptions1Click() { ExportOptions().Open(); }

// ---------------------------------------------------------------- controls

void TForm1::Osc1FreqSBChange()
{
    // The new text runs FreqRule, which asks for the position the slider already has. That sends
    // no signal, so the exchange between slider and box stops there.
    prog_.Instrument.Osc1Freq = ToReal48(SliderValueOf(ui_->Osc1FreqSB));
    SetText(ui_->Osc1EBFreq, FormatFixed(Ext(prog_.Instrument.Osc1Freq), 1));
}

void TForm1::Osc2FreqSBChange()
{
    prog_.Instrument.Osc2Freq = ToReal48(SliderValueOf(ui_->Osc2FreqSB));
    SetText(ui_->Osc2EBFreq, FormatFixed(Ext(prog_.Instrument.Osc2Freq), 1));
}

void TForm1::O1AmplSBChange()
{
    // The label is made from the stored field, not the position, so it shows what the record
    // holds: at position 100 it reads "Amp: 1.00x".
    prog_.Instrument.Osc1Ampl = ToReal48(SliderValueOf(ui_->O1AmplSB));
    SetText(ui_->O1AmpText, "Amp: " + FormatFixed(Ext(prog_.Instrument.Osc1Ampl), 2) + "x");
}

void TForm1::O2AmplSBChange()
{
    prog_.Instrument.Osc2Ampl = ToReal48(SliderValueOf(ui_->O2AmplSB));
    SetText(ui_->O2AmpText, "Amp: " + FormatFixed(Ext(prog_.Instrument.Osc2Ampl), 2) + "x");
}

namespace {
// Attack and decay: seconds held as a 6-byte real, the field in milliseconds.
void EnvelopeTime(QScrollBar* bar, std::int32_t& field, QLabel* label)
{
    const long double t = SliderValueOf(bar);
    // 0.25 seconds are stored as 250 and shown as "0.250 sec".
    field = Round(t * 1000);
    SetText(label, FormatFixed(t, 3) + " sec");
}
} // namespace

void TForm1::O1AttackSBChange() { EnvelopeTime(ui_->O1AttackSB, prog_.Instrument.Osc1Attack, ui_->O1AText); }
void TForm1::O1DecaySBChange() { EnvelopeTime(ui_->O1DecaySB, prog_.Instrument.Osc1Decay, ui_->O1DText); }
void TForm1::O2AttackSBChange() { EnvelopeTime(ui_->O2AttackSB, prog_.Instrument.Osc2Attack, ui_->O2AText); }
void TForm1::O2DecaySBChange() { EnvelopeTime(ui_->O2DecaySB, prog_.Instrument.Osc2Decay, ui_->O2DText); }

void TForm1::SmoPowerChange()
{
    // A label takes the text here, so nothing comes back to the slider as it does with the
    // frequency boxes.
    prog_.Instrument.SmoothPower = ToReal48(SliderValueOf(ui_->SmoPower));
    SetText(ui_->SmText, FormatFixed(Ext(prog_.Instrument.SmoothPower), 3));
}

void TForm1::PPPowSBChange() { prog_.Instrument.PinchPower = ToReal48(SliderValueOf(ui_->PPPowSB)); }
void TForm1::ScrollBar1Change() { prog_.Instrument.PinchThreshold = ToReal48(SliderValueOf(ui_->ScrollBar1)); }

void TForm1::SliRatioChange()
{
    prog_.Instrument.SlideRatio = ToReal48(SliderValueOf(ui_->SliRatio));
    SetText(ui_->SText, FormatFixed(Ext(prog_.Instrument.SlideRatio), 5));
}

void TForm1::OverDriveSBChange()
{
    prog_.Instrument.OverDrive = ToReal48(SliderValueOf(ui_->OverDriveSB));
    SetText(ui_->OText, FormatFixed(Ext(prog_.Instrument.OverDrive), 2));
}

void TForm1::AttenuateSBChange()
{
    prog_.Instrument.Attenuate = ToReal48(SliderValueOf(ui_->AttenuateSB));
    SetText(ui_->AText, FormatFixed(Ext(prog_.Instrument.Attenuate), 3));
}

// The check box handlers store exactly 1 or 0 in the record.
void TForm1::O1EnvCBoxClick() { prog_.Instrument.Osc1EnvOn = ui_->O1EnvCBox->isChecked() ? 1 : 0; }
void TForm1::O2EnvCBoxClick() { prog_.Instrument.Osc2EnvOn = ui_->O2EnvCBox->isChecked() ? 1 : 0; }
void TForm1::SmoCBoxClick() { prog_.Instrument.SmoothOn = ui_->SmoCBox->isChecked() ? 1 : 0; }
void TForm1::PPCBoxClick() { prog_.Instrument.PinchOn = ui_->PPCBox->isChecked() ? 1 : 0; }
void TForm1::CheckBox1Click() { prog_.Instrument.SlideOn = ui_->CheckBox1->isChecked() ? 1 : 0; }
void TForm1::SliModeClick() { prog_.Instrument.SlideUpDown = ui_->SliMode->isChecked() ? 1 : 0; }
void TForm1::AAutoSyncClick() { prog_.Instrument.AutoSync = ui_->AAutoSync->isChecked() ? 1 : 0; }

void TForm1::FreqRule(int osc)
{
    QLineEdit* box = FreqEB(osc);
    Real48& field = Osc(prog_.Instrument, osc).Freq;
    const std::optional<long double> number = ParseNumber(box->text().toStdString());
    // Rounded to the record's 6-byte format before the test, so a number so small that it becomes
    // 0 there is refused like a zero. Text that is no number counts as 0 as well.
    const long double v = number ? RoundReal48(*number) : 0.0L;
    if (number && v > 0 && v < 32000) {
        // Moving the slider runs its handler, which stores a whole frequency; the line after it
        // puts the typed one back. For 440.3 the slider goes to 440 and the field ends at 440.3.
        // The other order would lose the fraction.
        SetPosition(FreqSB(osc), Round(v));
        field = ToReal48(v);
    } else {
        // Everything that is not a number above 0 and below 32000 becomes 32000. A changed text
        // runs this rule once more with "32000.0", which comes here again, finds the text
        // unchanged and stops. The field is set directly too, in case the box holds the text back.
        SetText(box, "32000.0");
        field = ToReal48(32000.0L);
        SetPosition(FreqSB(osc), 32000);
    }
}

void TForm1::Osc1EBFreqChange() { FreqRule(1); }
void TForm1::Osc2EBFreqChange() { FreqRule(2); }

void TForm1::FactorRule(QLineEdit* box, Real48& field)
{
    const std::optional<long double> number = ParseNumber(box->text().toStdString());
    // Half-typed text that is no number leaves the factor at its last value, unlike the frequency
    // rule, which falls back to 32000.
    if (!number)
        return;
    const long double v = RoundReal48(*number);
    // Zero is never stored; the smallest factor put in its place is 0.000001. The field is set
    // here as well because the box may keep the typed text.
    if (v == 0) {
        SetText(box, "0.000001");
        field = ToReal48(0.000001L);
    } else {
        field = ToReal48(v);
    }
}

void TForm1::IntMulChange() { FactorRule(ui_->IntMul, prog_.Instrument.IntMul); }
void TForm1::DivFactChange() { FactorRule(ui_->DivFact, prog_.Instrument.DivFact); }

// ---------------------------------------------------------------- waveforms

void TForm1::BuildWaveTable1(std::uint8_t kind) { BuildWaveTable(prog_.Instrument, 1, kind, prog_.WaveTable1); }
void TForm1::BuildWaveTable2(std::uint8_t kind) { BuildWaveTable(prog_.Instrument, 2, kind, prog_.WaveTable2); }

void TForm1::DrawWave1() { DrawWaveTable(ui_->PaintBox1, prog_.WaveTable1); }
void TForm1::DrawWave2() { DrawWaveTable(ui_->PaintBox2, prog_.WaveTable2); }

void TForm1::DrawWave(int osc)
{
    if (osc == 1)
        DrawWave1();
    else
        DrawWave2();
}

void TForm1::ChooseWave(int osc, std::uint8_t kind)
{
    // The table is built from the kind passed in, before the record gets it. If building raises,
    // the record still names the old waveform. The caption is used without a test for null, so a
    // kind passed here must have one.
    if (osc == 1)
        BuildWaveTable1(kind);
    else
        BuildWaveTable2(kind);
    Osc(prog_.Instrument, osc).Kind = kind;
    DrawWave(osc);
    SetText(TextInfo(osc), LabelCaption(kind));
}

// In the waveform handlers the digit in the name is the oscillator, 1 or 2; the rest picks the
// kind.
void TForm1::Sine1Click() { ChooseWave(1, wkSine); }
void TForm1::Square1Click() { ChooseWave(1, wkSquare); }
void TForm1::SawTooth1Click() { ChooseWave(1, wkSawTooth); }
void TForm1::Triangular1Click() { ChooseWave(1, wkTriangular); }
void TForm1::ExponentialTooth1Click() { ChooseWave(1, wkExponentialTooth); }
void TForm1::LogarithmicTooth1Click() { ChooseWave(1, wkLogarithmicTooth); }
void TForm1::SquareDutyCycle1Click() { ChooseWave(1, wkSquareDutyCycle); }
void TForm1::Pulse1Click() { ChooseWave(1, wkPulse); }
void TForm1::ParabolicTooth1Click() { ChooseWave(1, wkParabolicTooth); }
void TForm1::Circular1Click() { ChooseWave(1, wkCircular); }
void TForm1::RampTooth1Click() { ChooseWave(1, wkRampTooth); }
void TForm1::None1Click() { ChooseWave(1, wkNone); }
void TForm1::Sine2Click() { ChooseWave(2, wkSine); }
void TForm1::Square2Click() { ChooseWave(2, wkSquare); }
void TForm1::SawTooth2Click() { ChooseWave(2, wkSawTooth); }
void TForm1::Triangular2Click() { ChooseWave(2, wkTriangular); }
void TForm1::ExponentialTooth2Click() { ChooseWave(2, wkExponentialTooth); }
void TForm1::LogarithmicTooth2Click() { ChooseWave(2, wkLogarithmicTooth); }
void TForm1::SquareDutyCycle2Click() { ChooseWave(2, wkSquareDutyCycle); }
void TForm1::Pulse2Click() { ChooseWave(2, wkPulse); }
void TForm1::ParabolicTooth2Click() { ChooseWave(2, wkParabolicTooth); }
void TForm1::Circular2Click() { ChooseWave(2, wkCircular); }
void TForm1::RampTooth2Click() { ChooseWave(2, wkRampTooth); }
void TForm1::None2Click() { ChooseWave(2, wkNone); }

void TForm1::ChooseCustom(int osc)
{
    if (CustomOpenDialog.Execute(this)) {
        const std::string& name = CustomOpenDialog.FileName;
        // OscFields refers to the fields in the record, so assigning to o changes the instrument
        // directly.
        OscFields o = Osc(prog_.Instrument, osc);
        if (name.find(".TWF") != std::string::npos) {
            // Opened under the name as the record keeps it, so that what
            // loads now is what the instrument finds again. A refused file
            // raises before anything changes.
            const std::string stored = name.substr(0, 128);
            std::string caption;
            OnFile(stored, [&] { LoadTWFWave(stored, caption, prog_.Table(osc)); });
            // The file's name and the kind are recorded only after the load has succeeded, so a
            // refused file leaves the old ones in place. The caption comes from the file itself.
            o.CustomFile.assign(stored);
            o.Kind = wkCustom;
            SetText(TextInfo(osc), caption);
        } else {
            // Read here, strictly, rather than by the build, so that a file
            // that cannot serve is reported and changes nothing.
            const std::string stored = name.substr(0, 128);
            // The file is read into a copy of the table, which replaces the real one only after
            // the read has succeeded. A read that fails halfway then spoils nothing.
            WaveTable table = prog_.Table(osc);
            OnFile(stored, [&] { ReadCustomWave(table, stored); });
            o.CustomFile.assign(stored);
            prog_.Table(osc) = table;
            o.Kind = wkCustom;
            SetText(TextInfo(osc), LabelCaption(wkCustom));
        }
    }
    // Reached after a cancelled dialog too; a failed load raises before it.
    DrawWave1();
    DrawWave2();
}

void TForm1::CustomClick() { ChooseCustom(1); }
void TForm1::Custom2Click() { ChooseCustom(2); }

void TForm1::SaveWave(int osc)
{
    if (WaveSaveDialog.Execute(this)) {
        // Filter 2 means raw data and every other filter a Tessaphon waveform. As in the other
        // save handlers, the missing extension is added before the name is checked.
        const bool twf = WaveSaveDialog.FilterIndex != 2;
        std::string& name = WaveSaveDialog.FileName;
        if (name.find('.') == std::string::npos)
            name += twf ? ".TWF" : ".RAW";
        // "Custom..." reads a name without ".TWF" as 16-bit data, which
        // would turn this file into noise when loaded back.
        if (twf && name.find(".TWF") == std::string::npos)
            throw WaveFileError("The name of a Tessaphon waveform file must contain \".TWF\" in capitals");
        // Both the last waveform file and the current instrument file are passed on, so that
        // MayReplace can tell this name from each of them.
        if (MayReplace(this, name, waveFile_, instrumentFile_)) {
            if (twf)
                OnFile(name, [&] { SaveTWFWave(name, prog_.Table(osc), TextInfo(osc)->text().toLatin1().toStdString()); });
            else
                OnFile(name, [&] { SaveRawWave(name, prog_.Table(osc)); });
            waveFile_ = OwnFileOf(name);
        }
    }
    DrawWave1();
    DrawWave2();
}

// Despite their names, these two menu items save the oscillator's waveform to a file.
void TForm1::OtherOptions1Click() { SaveWave(1); }
void TForm1::OtherOptions2Click() { SaveWave(2); }

// ---------------------------------------------------------------- copy and swap

namespace {

// The shape settings that travel with a waveform, in their order.
void CopyShape(const OscFields& d, const OscFields& s)
{
    // d is const, but its members refer to the record, so the assignments reach the oscillator
    // behind it. Frequency, amplitude and kind are left to the caller.
    d.Param1 = s.Param1;
    d.Param2 = s.Param2;
    d.Upper = s.Upper;
    d.Lower = s.Lower;
    d.ParabolicMode = s.ParabolicMode;
    d.Reserved = s.Reserved;
    d.CustomFile.assign(s.CustomFile.str());
}

} // namespace

void TForm1::CopyOscillator(int from, int to)
{
    OscFields s = Osc(prog_.Instrument, from);
    OscFields d = Osc(prog_.Instrument, to);
    d.Freq = s.Freq;
    // If this moves the slider, its handler also brings the frequency box up to date; the
    // amplitude label follows in the same way below. Attack, decay and the envelope switch are not
    // copied.
    SetPosition(FreqSB(to), FreqSB(from)->value());
    d.Ampl = s.Ampl;
    SetPosition(AmplSB(to), AmplSB(from)->value());
    d.Kind = s.Kind;
    TextInfo(to)->setText(TextInfo(from)->text());
    // The finished table is copied rather than built again, so a custom wave does not need its
    // file.
    prog_.Table(to) = prog_.Table(from);
    DrawWave(to);
    CopyShape(d, s);
}

void TForm1::Copy1to2Click() { CopyOscillator(1, 2); }
void TForm1::Copy2to1Click() { CopyOscillator(2, 1); }

void TForm1::SwapOscilClick()
{
    // All that belongs to oscillator 1 is put aside here, since the copy from 2 to 1 below
    // overwrites its table, fields, sliders and caption. With 220 and 110 Hz, oscillator 1 gets
    // 110 first and oscillator 2 then gets the kept 220.
    const auto table = std::make_unique<WaveTable>(prog_.WaveTable1);
    TInstrumentRec kept = prog_.Instrument;
    const int freqPos = ui_->Osc1FreqSB->value();
    const int amplPos = ui_->O1AmplSB->value();
    const QString caption = ui_->Osc1TextInfo->text();

    CopyOscillator(2, 1);

    // From here on oscillator 2 is filled from what was kept, in the same order as CopyOscillator.
    // It cannot be called for this, because oscillator 1 now holds the values of 2.
    TInstrumentRec& r = prog_.Instrument;
    r.Osc2Freq = kept.Osc1Freq;
    SetPosition(ui_->Osc2FreqSB, freqPos);
    r.Osc2Ampl = kept.Osc1Ampl;
    SetPosition(ui_->O2AmplSB, amplPos);
    r.Osc2Kind = kept.Osc1Kind;
    ui_->Osc2TextInfo->setText(caption);
    prog_.WaveTable2 = *table;
    DrawWave2();
    CopyShape(Osc(r, 2), Osc(kept, 1));
}

// ---------------------------------------------------------------- other windows

void TForm1::Osc1OptionsClick()
{
    // The editor is reached through a pointer in Program that may be null, in which case the
    // button does nothing.
    if (prog_.Settaggi1)
        prog_.Settaggi1->OpenFor(1);
}

void TForm1::Osc2OptionsClick()
{
    if (prog_.Settaggi1)
        prog_.Settaggi1->OpenFor(2);
}

namespace {
void ShowModeless(QWidget* w)
{
    // An absent window is passed over. raise() and activateWindow() bring one forward that is
    // already open, for which show() alone does nothing.
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

void TForm1::RefreshSampleSettings()
{
    // The watch can report a change while there is no such window, hence the test.
    if (prog_.InstrumentSettings)
        prog_.InstrumentSettings->Refresh();
}

void TForm1::InstrumentSampleSettings1Click() { ShowModeless(prog_.InstrumentSettings); }
void TForm1::AboutTessaphon1Click() { ShowModeless(prog_.AboutTessaphon); }
void TForm1::ContributorsClick() { ShowModeless(prog_.Form2); }

// ---------------------------------------------------------------- helpers

QScrollBar* TForm1::FreqSB(int osc) const { return osc == 1 ? ui_->Osc1FreqSB : ui_->Osc2FreqSB; }
// Any number but 1 selects the second oscillator's control. The shape editor's OpenFor does the
// reverse and takes any number but 2 as the first, so pass only 1 or 2.
QLineEdit* TForm1::FreqEB(int osc) const { return osc == 1 ? ui_->Osc1EBFreq : ui_->Osc2EBFreq; }
QScrollBar* TForm1::AmplSB(int osc) const { return osc == 1 ? ui_->O1AmplSB : ui_->O2AmplSB; }
QLabel* TForm1::TextInfo(int osc) const { return osc == 1 ? ui_->Osc1TextInfo : ui_->Osc2TextInfo; }

/*
 * Edits one oscillator's settings live while reshaping a private copy of its wavetable. The
 * Parameter 1 bar and the two check boxes write straight to the Editor and then refill the copy
 * from the Editor's table; the stretches, mirror, reverse and bell change the copy alone. OK moves
 * the copy into the Editor, Cancel writes back the settings saved at opening, and hiding by other
 * means just drops the copy. A gesture begun on showing ends on hiding.
 */
#include "windows/shape_editor.h"

#include "dialogs/error_box.h"
#include "edit/control_table.h"
#include "edit/keyboard_reach.h"
#include "dsp/modifiers.h"
#include "ui_shape_editor.h"
#include "view/wave_box.h"
#include "dsp/wave_kind.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>

using namespace tph;

ShapeEditor::ShapeEditor(Program& prog, QWidget* parent)
    : QDialog(parent), prog_(prog), ui_(std::make_unique<Ui::ShapeEditor>())
{
    ui_->setupUi(this);
    ReachByKeyboard(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    // The signal's own argument is dropped, so each handler reads its control's current value and
    // can equally be called directly.
    auto on = [this](auto* sender, auto signal, void (ShapeEditor::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(ui_->R1SB, &QScrollBar::valueChanged, &ShapeEditor::R1SBChange);
    on(ui_->Bool1CB, &QCheckBox::toggled, &ShapeEditor::Bool1CBClick);
    on(ui_->Bool2CB, &QCheckBox::toggled, &ShapeEditor::Bool2CBClick);
    on(ui_->PropStretchSB, &QScrollBar::valueChanged, &ShapeEditor::PropStretchSBChange);
    on(ui_->CustStretchSB, &QScrollBar::valueChanged, &ShapeEditor::CustStretchSBChange);
    on(ui_->MirrorButton, &QPushButton::clicked, &ShapeEditor::MirrorButtonClick);
    on(ui_->ReverseButton, &QPushButton::clicked, &ShapeEditor::ReverseButtonClick);
    on(ui_->BellButton, &QPushButton::clicked, &ShapeEditor::BellButtonClick);
    on(ui_->ResetB, &QPushButton::clicked, &ShapeEditor::ResetBClick);
    on(ui_->DoneButton, &QPushButton::clicked, &ShapeEditor::DoneButtonClick);
    on(ui_->CancelButton, &QPushButton::clicked, &ShapeEditor::CancelButtonClick);
}

// Destroying a dialog that is still shown doesn't reach the hideEvent below, because this class's
// part is gone by the time QWidget hides itself. The gesture has to be ended here.
ShapeEditor::~ShapeEditor() { prog_.Editor.EndGesture(this); }

WaveBox* ShapeEditor::SettingPBox() const { return ui_->SettingPBox; }

const tph::WaveTable& ShapeEditor::EditTable() const { return prog_.Editor.Table(editOsc_); }

void ShapeEditor::OpenFor(int osc)
{
    // Anything but 2 counts as oscillator 1.
    editOsc_ = osc == 2 ? 2 : 1;
    TInstrumentRec rec = prog_.Editor.Instrument();
    const OscFields f = Osc(rec, editOsc_);
    editKind_ = f.Kind;
    // Saved before show(), because FormShow may already write Upper for a pulse.
    savedParam1_ = f.Param1;
    savedUpper_ = f.Upper;
    savedLower_ = f.Lower;
    // An already shown dialog refills from the newly chosen table here: the
    // window system may deliver the activation late or not at all (or not
    // again, to the active window), and OK must never write the previous
    // oscillator's copy. The activation's own refill repeats the same one.
    const bool wasShown = isVisible() && shown_;
    // showEvent takes the hold only on a fresh opening, so a dialog already up takes it again
    // here, under the name of the oscillator now chosen.
    if (wasShown)
        HoldEditor();
    show(); // FormShow runs from showEvent only when the dialog was hidden
    raise();
    activateWindow();
    if (wasShown)
        Guarded([this] { Settaggi1OnActivate(); });
}

void ShapeEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, when
    // the dialog is already set up.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    HoldEditor();
    Guarded([this] { FormShow(); });
}

void ShapeEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes on losing activation as well as on gaining it. Only gaining refills the
    // copy, which replaces reshaping not yet confirmed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_)
        Guarded([this] { Settaggi1OnActivate(); });
}

void ShapeEditor::hideEvent(QHideEvent* event)
{
    // Whatever hides the dialog (OK, Cancel, the title bar's close box,
    // Escape) drops the working copy; being minimised does not.
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        ReleaseWorkTable();
        // What OK or Cancel still writes belongs to the step.
        prog_.Editor.EndGesture(this);
    }
}

void ShapeEditor::HoldEditor()
{
    prog_.Editor.BeginHeldGesture(this, editOsc_ == 2 ? "Oscillator 2 Shape" : "Oscillator 1 Shape");
}

void ShapeEditor::ReleaseWorkTable()
{
    workTable_.reset();
    // Makes the next showEvent run FormShow again, and stops activation changes from refilling
    // until then.
    shown_ = false;
}

void ShapeEditor::FormShow()
{
    // Allocated first, since LoadWorkTable does nothing without a copy.
    workTable_ = std::make_unique<WaveTable>();
    LoadWorkTable();

    // The scale changes only for kinds that use the bar; for the others R1SBChange writes nothing,
    // so an old scale does no harm.
    auto setUp = [this](bool r1, float scale, bool bools) {
        ui_->R1SB->setEnabled(r1);
        if (r1)
            param1Scale_ = scale;
        ui_->R2SB->setEnabled(false);
        ui_->Bool1CB->setEnabled(bools);
        ui_->Bool2CB->setEnabled(bools);
    };
    switch (editKind_) {
    case wkSine:
    case wkSquare:
    case wkSawTooth:
    case wkTriangular:
    case wkExponentialTooth:
    case wkSineSign:
    case wkParabolicTooth:
    case wkRampTooth:
        setUp(false, 0.0f, false);
        break;
    case wkLogarithmicTooth:
        setUp(true, 0.02f, false);
        break;
    case wkSquareDutyCycle:
        setUp(true, 0.01998f, false);
        break;
    case wkPulse:
        setUp(true, 0.009995f, true);
        // If the box was clear, this fires toggled and Bool1CBClick writes Upper as 1 at once.
        // Cancel can still restore the value OpenFor saved.
        ui_->Bool1CB->setChecked(true);
        RethrowPending();
        break;
    case wkCircular:
        setUp(true, 0.1998f, false);
        break;
    default: // custom, none and unknown codes keep what the last opening set up
        break;
    }
    Refresh();
}

void ShapeEditor::Settaggi1OnActivate() { Refresh(); }

void ShapeEditor::LoadWorkTable()
{
    if (workTable_)
        *workTable_ = EditTable();
}

void ShapeEditor::DrawWorkTable()
{
    if (workTable_)
        DrawWaveTable(ui_->SettingPBox, *workTable_);
}

void ShapeEditor::Refresh()
{
    LoadWorkTable();
    DrawWorkTable();
}

void ShapeEditor::R1SBChange()
{
    const long double p = ui_->R1SB->value();
    const long double scale = param1Scale_;
    const ControlId param1 = OfOscillator(ControlId::Osc1Param1, editOsc_);
    switch (editKind_) {
    case wkLogarithmicTooth:
    case wkSquareDutyCycle:
    case wkPulse:
        // Position 50 gives about 1 for the logarithmic tooth, 0.999 for the duty cycle and
        // 0.49975 for the pulse.
        prog_.Editor.Set(param1, p * scale);
        break;
    case wkCircular:
        // Offset by 1: position 0 gives 1 and position 50 about 10.99.
        prog_.Editor.Set(param1, p * scale + 1);
        break;
    default:
        break;
    }
    Refresh();
}

void ShapeEditor::Bool1CBClick()
{
    prog_.Editor.Set(OfOscillator(ControlId::Osc1Upper, editOsc_), ui_->Bool1CB->isChecked() ? 1 : 0);
    Refresh();
}

void ShapeEditor::Bool2CBClick()
{
    prog_.Editor.Set(OfOscillator(ControlId::Osc1Lower, editOsc_), ui_->Bool2CB->isChecked() ? 1 : 0);
    Refresh();
}

void ShapeEditor::PropStretchSBChange()
{
    // Starts from the Editor's table each time, so moving the bar from 80 to 90 applies 0.9 alone,
    // not 0.8 and then 0.9. It also drops any earlier mirror, reverse, bell or custom stretch from
    // the copy.
    LoadWorkTable();
    if (workTable_)
        ProportionalStretch(*workTable_, ToReal48(ui_->PropStretchSB->value() * 0.01L));
    DrawWorkTable();
}

void ShapeEditor::CustStretchSBChange()
{
    // Reloads as the proportional stretch does, so the two stretches replace each other; here the
    // position is passed unscaled.
    LoadWorkTable();
    if (workTable_)
        CustomStretch(*workTable_, ToReal48(static_cast<long double>(ui_->CustStretchSB->value())));
    DrawWorkTable();
}

void ShapeEditor::MirrorButtonClick()
{
    // No reload here, nor in reverse and bell: they work on the copy as it stands, so they add to
    // a stretch and to one another.
    if (workTable_)
        MirrorWave(*workTable_);
    DrawWorkTable();
}

void ShapeEditor::ReverseButtonClick()
{
    if (workTable_)
        ReverseWave(*workTable_);
    DrawWorkTable();
}

void ShapeEditor::BellButtonClick()
{
    if (workTable_)
        BellWave(*workTable_);
    DrawWorkTable();
}

void ShapeEditor::ResetBClick()
{
    // setValue fires a handler only when the value changes, and the proportional bar's lowest
    // position itself applies a 0.01 stretch. The closing Refresh is therefore needed to bring
    // back the plain table.
    ui_->CustStretchSB->setValue(0);
    RethrowPending();
    ui_->PropStretchSB->setValue(0); // held at its lowest position, 1
    RethrowPending();
    Refresh();
}

void ShapeEditor::DoneButtonClick()
{
    // Taken out before hide(), whose hideEvent would otherwise free the copy. With no copy held,
    // nothing is written.
    std::unique_ptr<WaveTable> work = std::move(workTable_);
    hide();
    if (work)
        prog_.Editor.SetTable(editOsc_, *work);
}

void ShapeEditor::CancelButtonClick()
{
    ReleaseWorkTable();
    hide();
    // The bar and boxes wrote these to the Editor directly, so dropping the copy alone would not
    // undo them.
    prog_.Editor.Set(OfOscillator(ControlId::Osc1Param1, editOsc_), savedParam1_);
    prog_.Editor.Set(OfOscillator(ControlId::Osc1Upper, editOsc_), savedUpper_);
    prog_.Editor.Set(OfOscillator(ControlId::Osc1Lower, editOsc_), savedLower_);
}

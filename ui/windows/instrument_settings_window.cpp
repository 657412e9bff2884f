/*
 * Edits the sample's name and length directly in the editor's record, with no confirming step.
 * User input runs a handler that stores the value through the editor, while Refresh and Preset
 * move the controls with quiet_ set, so the same handlers return without storing. The bar moves in
 * steps, but the record can hold a length between two steps; the label therefore reads the record
 * and not the bar.
 */
#include "windows/instrument_settings_window.h"

#include "edit/control_binding.h"
#include "edit/control_table.h"
#include "dialogs/error_box.h"
#include "edit/gestures.h"
#include "edit/keyboard_reach.h"
#include "core/number_text.h"
#include "dsp/real48.h"
#include "ui_instrument_settings_window.h"

#include <algorithm>

using namespace tph;

namespace {
// The record holds names as single bytes; Latin-1 keeps one byte per
// character, so the 40-character rule counts what is stored.
QString FromRecord(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

InstrumentSettingsWindow::InstrumentSettingsWindow(Program& prog, QWidget* parent)
    : QDialog(parent), prog_(prog), ui_(std::make_unique<Ui::InstrumentSettingsWindow>())
{
    ui_->setupUi(this);
    ReachByKeyboard(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // The range is set before the signals are connected: a range change can move the bar, and that
    // must not store a length.
    SetSliderRange(ui_->ISLenSB, ControlId::SampleLength);

    auto on = [this](auto* sender, auto signal, void (InstrumentSettingsWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(ui_->InstrName, &QLineEdit::textChanged, &InstrumentSettingsWindow::InstrNameChange);
    on(ui_->ISLenSB, &QScrollBar::valueChanged, &InstrumentSettingsWindow::ISLenSBChange);
    on(ui_->B025, &QPushButton::clicked, &InstrumentSettingsWindow::B025Click);
    on(ui_->B050, &QPushButton::clicked, &InstrumentSettingsWindow::B050Click);
    on(ui_->B100, &QPushButton::clicked, &InstrumentSettingsWindow::B100Click);
    on(ui_->B150, &QPushButton::clicked, &InstrumentSettingsWindow::B150Click);
    on(ui_->B200, &QPushButton::clicked, &InstrumentSettingsWindow::B200Click);
    on(ui_->B300, &QPushButton::clicked, &InstrumentSettingsWindow::B300Click);
    on(ui_->BGUS1, &QPushButton::clicked, &InstrumentSettingsWindow::BGUS1Click);
    on(ui_->BGUS2, &QPushButton::clicked, &InstrumentSettingsWindow::BGUS2Click);
    on(ui_->BGUS3, &QPushButton::clicked, &InstrumentSettingsWindow::BGUS3Click);
    on(ui_->Done, &QPushButton::clicked, &InstrumentSettingsWindow::DoneClick);
    WatchSliderGestures(ui_->ISLenSB, prog_.Editor);
    WatchTypingGestures(ui_->InstrName, prog_.Editor, false);

    // Runs after the connections are made, with quiet_ still false, so filling the controls runs
    // the same handlers as user input.
    Guarded([this] { FormCreate(); });
}

InstrumentSettingsWindow::~InstrumentSettingsWindow() = default;

void InstrumentSettingsWindow::FormCreate()
{
    ui_->InstrName->setText(FromRecord(prog_.Editor.Instrument().InstrName.str()));
    // setText runs InstrNameChange at once, under that connection's own Guarded, so RethrowPending
    // follows each set before the next control is touched.
    RethrowPending();
    ui_->ISLenSB->setValue(static_cast<int>(SliderPosition(Control(ControlId::SampleLength), prog_.Editor.Instrument())));
    RethrowPending();
    SetLengthLabel();
}

void InstrumentSettingsWindow::Refresh()
{
    // Both values are read before quiet_ goes up, so an error in reading them cannot leave the
    // handlers switched off.
    const int position = ClampedSliderPosition(Control(ControlId::SampleLength), prog_.Editor.Instrument());
    const QString name = FromRecord(prog_.Editor.Instrument().InstrName.str());
    quiet_ = true;
    // Only what differs is set: the name under the user's caret stays put.
    if (ui_->InstrName->text() != name)
        ui_->InstrName->setText(name);
    ui_->ISLenSB->setValue(position);
    quiet_ = false;
    SetLengthLabel();
}

void InstrumentSettingsWindow::SetLengthLabel()
{
    const std::string len = FormatFixed(ToExtended(prog_.Editor.Instrument().SampleLength), 5);
    ui_->Label5->setText(QString::fromStdString("Length: " + len + " sec"));
}

void InstrumentSettingsWindow::InstrNameChange()
{
    if (quiet_)
        return;
    const QString text = ui_->InstrName->text();
    // The limit is inclusive: 40 characters are stored, and a 41st refuses the whole edit.
    if (text.size() <= 40) {
        const QByteArray bytes = text.toLatin1();
        prog_.Editor.SetText(ControlId::InstrName,
                             std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } else {
        // The whole over-long text goes; the stored name comes back, and the
        // caret stays where the refused keystroke found it.
        QLineEdit* box = ui_->InstrName;
        const QString stored = FromRecord(prog_.Editor.Instrument().InstrName.str());
        // Takes the surplus length off the caret. Pasting 5 characters at position 3 of a
        // 38-character name gives 43 characters with the caret at 8, and 8 - 5 puts it back at 3.
        const int caret = box->cursorPosition() - static_cast<int>(text.size() - stored.size());
        // This fires textChanged again, so the handler runs nested and, for a stored name within
        // the limit, writes the same name back.
        box->setText(stored);
        box->setCursorPosition(std::clamp(caret, 0, static_cast<int>(stored.size())));
        RethrowPending();
    }
}

void InstrumentSettingsWindow::ISLenSBChange()
{
    if (quiet_)
        return;
    prog_.Editor.Set(ControlId::SampleLength, SliderValue(Control(ControlId::SampleLength), ui_->ISLenSB->value()));
    SetLengthLabel();
}

// Stores the exact length first, then moves the bar to the nearest position. Without quiet_ the
// bar's handler would store its own step: 1.485941044 with position 30 would become the length
// that position stands for. The flag goes up only after Set, because a change in the editor can
// lead into Refresh, which lowers the flag when it ends.
void InstrumentSettingsWindow::Preset(long double seconds, int position)
{
    prog_.Editor.Set(ControlId::SampleLength, seconds);
    quiet_ = true;
    ui_->ISLenSB->setValue(position);
    quiet_ = false;
    RethrowPending();
    SetLengthLabel();
}

// Positions are steps of 0.05 seconds, so 0.25 is position 5 and 3.0 is position 60.
void InstrumentSettingsWindow::B025Click() { Preset(0.25L, 5); }
void InstrumentSettingsWindow::B050Click() { Preset(0.5L, 10); }
void InstrumentSettingsWindow::B100Click() { Preset(1.0L, 20); }
void InstrumentSettingsWindow::B150Click() { Preset(1.5L, 30); }
void InstrumentSettingsWindow::B200Click() { Preset(2.0L, 40); }
void InstrumentSettingsWindow::B300Click() { Preset(3.0L, 60); }
// These lengths fall between steps and take the nearest one: 0.742970522 / 0.05 is about 14.86,
// hence 15, and 2.971882088 / 0.05 is about 59.44, hence 59.
void InstrumentSettingsWindow::BGUS1Click() { Preset(0.742970522L, 15); }
void InstrumentSettingsWindow::BGUS2Click() { Preset(1.485941044L, 30); }
void InstrumentSettingsWindow::BGUS3Click() { Preset(2.971882088L, 59); }

// Nothing is left to store here, as each change went into the record when it was made.
void InstrumentSettingsWindow::DoneClick() { hide(); }

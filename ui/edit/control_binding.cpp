/*
 * Ties sliders, check boxes and number boxes to the fields of the record, in both directions. A
 * change in a control runs a handler that sets the field through the editor and refreshes the text
 * beside it. ShowDefaults and Show go the other way and move the controls to match a record. A
 * control that moves this way runs the same handler, so showing a record can also write to the
 * editor.
 */
#include "edit/control_binding.h"

#include "core/number_text.h"
#include "dialogs/error_box.h"
#include "dsp/real48.h"
#include "edit/gestures.h"
#include "edit/set_control.h"
#include "edit/typed_box.h"
#include "model/instrument_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <cstring>
#include <optional>
#include <utility>

using namespace tph;

namespace {

// The slider position an inverse mapping asks for; the bar clamps it.
int Position(long long p)
{
    // Limited before the cast, which would otherwise wrap: 4294967296 would become position 0
    // instead of the far right end.
    if (p > 2147483647LL)
        return 2147483647;
    if (p < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(p);
}

bool IsSlider(const ControlEntry& c) { return c.Type == FieldType::Real || c.Type == FieldType::Milliseconds; }

} // namespace

void SetSliderRange(QScrollBar* bar, ControlId id)
{
    const ControlEntry& c = Control(id);
    // The range goes first, because setValue clamps to the range in force and could cut the design
    // position.
    bar->setRange(c.Minimum, c.Maximum);
    bar->setValue(c.Design);
}

void CheckControlsTake(const TInstrumentRec& rec)
{
    // The positions are thrown away; the calls are made for the error they raise.
    for (const ControlEntry& c : ControlTable())
        if (IsSlider(c))
            (void)SliderPosition(c, rec);
}

ControlBinding::ControlBinding(InstrumentEditor& editor, std::vector<BoundControl> controls, QObject* parent)
    : QObject(parent), editor_(editor), controls_(std::move(controls))
{
    // All ranges are set before any handler is connected, so the design positions are not written
    // to the record.
    for (const BoundControl& control : controls_)
        if (control.bar)
            SetSliderRange(control.bar, control.id);
    for (const BoundControl& control : controls_) {
        // The handlers keep this pointer into controls_, so the vector must not grow or be
        // replaced once they are connected.
        const BoundControl* b = &control;
        if (b->bar) {
            connect(b->bar, &QScrollBar::valueChanged, this, [this, b] { Guarded([this, b] { SliderMoved(*b); }); });
            WatchSliderGestures(b->bar, editor_);
        }
        if (b->check)
            connect(b->check, &QCheckBox::toggled, this, [this, b] {
                Guarded([this, b] { editor_.Set(b->id, b->check->isChecked() ? 1 : 0); });
            });
        if (b->box) {
            WatchTypingGestures(b->box, editor_, true);
            // Going through TypedBox lets the rule set the box's text while the user types:
            // SetText then holds the text back. A box with a slider follows FreqRule, one without
            // follows FactorRule.
            connect(b->box, &QLineEdit::textChanged, this, [this, b] {
                TypedBox::Changed(b->box, [this, b] {
                    Guarded([this, b] {
                        if (b->bar)
                            FreqRule(*b);
                        else
                            FactorRule(*b);
                    });
                });
            });
        }
    }
}

void ControlBinding::SliderMoved(const BoundControl& b)
{
    const ControlEntry& c = Control(b.id);
    const int position = b.bar->value();
    editor_.Set(b.id, SliderValue(c, position));
    // New text in the box runs FreqRule in turn. The two handlers stop calling each other once
    // text and position agree, since neither widget signals an unchanged value.
    if (b.box)
        SetText(b.box, PositionText(c, position));
    else if (b.label)
        SetText(b.label, PositionText(c, position));
}

void ControlBinding::FreqRule(const BoundControl& b)
{
    const ControlEntry& c = Control(b.id);
    const std::optional<long double> number = ParseNumber(b.box->text().toStdString());
    // Rounded to the field's own format before the tests, so that they judge the number that would
    // be stored.
    const long double v = number ? RoundReal48(*number) : 0.0L;
    // The slider moves first because its handler sets the field from the whole position; the Set
    // after it puts the typed value back. Typing 440.4 moves the slider to 440 and leaves 440.4 in
    // the field.
    if (number && v > 0 && v < c.Maximum) {
        SetPosition(b.bar, Round(v));
        editor_.Set(b.id, v);
    } else {
        SetText(b.box, ValueText(c, c.Maximum));
        editor_.Set(b.id, c.Maximum);
        SetPosition(b.bar, c.Maximum);
    }
}

void ControlBinding::FactorRule(const BoundControl& b)
{
    const std::optional<long double> number = ParseNumber(b.box->text().toStdString());
    // Text that is no number leaves the field as it was, where FreqRule would go to the maximum.
    if (!number)
        return;
    const long double v = RoundReal48(*number);
    // Tested after the rounding, so a number that rounds to 0 is replaced as well. Negative
    // factors pass unchanged.
    if (v == 0) {
        SetText(b.box, "0.000001");
        editor_.Set(b.id, 0.000001L);
    } else {
        editor_.Set(b.id, v);
    }
}

namespace {
long double RealField(const ControlEntry& c, const TInstrumentRec& rec)
{
    Real48 r;
    // Copied out byte by byte, since a field inside the record need not be aligned for a direct
    // read.
    std::memcpy(&r, FieldBytes(c, rec), sizeof r);
    return ToExtended(r);
}
} // namespace

void ControlBinding::ShowDefaults(const TInstrumentRec& defaults)
{
    for (const BoundControl& b : controls_) {
        const ControlEntry& c = Control(b.id);
        if (b.check) {
            SetChecked(b.check, *FieldBytes(c, defaults) != 0);
        } else if (!b.bar) {
            // A control with neither check box nor slider must have a box, which is used here
            // without a test.
            SetText(b.box, ValueText(c, RealField(c, defaults)));
        } else {
            const int position = ClampedSliderPosition(c, defaults);
            if (b.box)
                SetText(b.box, PositionText(c, position));
            SetPosition(b.bar, position);
            // A slider already there runs no handler: its text comes from here.
            if (b.label)
                SetText(b.label, PositionText(c, position));
        }
    }
}

void ControlBinding::Show(const TInstrumentRec& rec)
{
    for (const BoundControl& b : controls_) {
        const ControlEntry& c = Control(b.id);
        // SliderPosition raises on a value the slider cannot reach. Running CheckControlsTake on
        // the record first keeps that from happening with some of the controls already moved.
        if (b.bar)
            SetPosition(b.bar, Position(SliderPosition(c, rec)));
        else if (b.check)
            SetChecked(b.check, *FieldBytes(c, rec) != 0);
    }
    // The boxes after every slider, as their rules expect.
    for (const BoundControl& b : controls_)
        if (b.box && !b.bar)
            SetText(b.box, ValueText(Control(b.id), RealField(Control(b.id), rec)));
}

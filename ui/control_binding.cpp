/*
 * Carries ranges and values from the control table to the window's widgets, which are found by
 * object name; a row without a matching widget is passed over. Real and Milliseconds rows drive
 * scroll bars, Flag rows check boxes. Set the ranges before showing a record, since a bar clamps a
 * position to the range it has then.
 */
#include "control_binding.h"

#include "control_table.h"
#include "tessaphon.h"

#include <QCheckBox>
#include <QScrollBar>

using namespace tph;

namespace {

// The slider position an inverse mapping asks for; the bar clamps it.
int Position(long long p)
{
    // Saturates before the cast: 3000000000 becomes 2147483647, where a plain narrowing would give
    // a negative position.
    if (p > 2147483647LL)
        return 2147483647;
    if (p < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(p);
}

bool IsSlider(const ControlSpec& c) { return c.Type == FieldType::Real || c.Type == FieldType::Milliseconds; }

} // namespace

void SetSliderRanges(QWidget* window)
{
    for (const ControlSpec& c : ControlTable()) {
        if (!IsSlider(c))
            continue;
        if (auto* bar = window->findChild<QScrollBar*>(QString::fromLatin1(c.Control))) {
            // The range comes first, or setValue would clamp the design value to the old range.
            bar->setRange(c.Minimum, c.Maximum);
            bar->setValue(c.Design);
        }
    }
}

long double SliderValueOf(const QScrollBar* bar)
{
    const ControlSpec* c = FindControl(bar->objectName().toLatin1().constData());
    return c ? SliderValue(*c, bar->value()) : 0.0L;
}

void SetControlsFromRecord(QWidget* window, const TInstrumentRec& rec)
{
    for (const ControlSpec& c : ControlTable()) {
        const QString name = QString::fromLatin1(c.Control);
        if (IsSlider(c)) {
            if (auto* bar = window->findChild<QScrollBar*>(name))
                SetPosition(bar, Position(SliderPosition(c, rec)));
        } else if (c.Type == FieldType::Flag) {
            if (auto* box = window->findChild<QCheckBox*>(name))
                SetChecked(box, *FieldBytes(c, rec) != 0);
        }
    }
}

#include "edit/control_binding.h"

#include "edit/control_table.h"
#include "windows/main_window.h"

#include <QCheckBox>
#include <QScrollBar>

using namespace tph;

namespace {

// The slider position an inverse mapping asks for; the bar clamps it.
int Position(long long p)
{
    if (p > 2147483647LL)
        return 2147483647;
    if (p < -2147483647LL - 1)
        return -2147483647 - 1;
    return static_cast<int>(p);
}

bool IsSlider(const ControlEntry& c) { return c.Type == FieldType::Real || c.Type == FieldType::Milliseconds; }

// The window's own control of that name, not one of a dialog it owns.
template <class T>
T* Own(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    return w && w->window() == window ? w : nullptr;
}

} // namespace

void SetSliderRanges(QWidget* window)
{
    for (const ControlEntry& c : ControlTable()) {
        if (!IsSlider(c))
            continue;
        if (auto* bar = Own<QScrollBar>(window, c.Control)) {
            bar->setRange(c.Minimum, c.Maximum);
            bar->setValue(c.Design);
        }
    }
}

long double SliderValueOf(const QScrollBar* bar)
{
    const ControlEntry* c = FindControl(bar->objectName().toLatin1().constData());
    return c ? SliderValue(*c, bar->value()) : 0.0L;
}

void SetControlsFromRecord(QWidget* window, const TInstrumentRec& rec)
{
    for (const ControlEntry& c : ControlTable()) {
        if (IsSlider(c)) {
            if (auto* bar = Own<QScrollBar>(window, c.Control))
                SetPosition(bar, Position(SliderPosition(c, rec)));
        } else if (c.Type == FieldType::Flag) {
            if (auto* box = Own<QCheckBox>(window, c.Control))
                SetChecked(box, *FieldBytes(c, rec) != 0);
        }
    }
}

void CheckControlsTake(const TInstrumentRec& rec)
{
    for (const ControlEntry& c : ControlTable())
        if (IsSlider(c))
            (void)SliderPosition(c, rec);
}

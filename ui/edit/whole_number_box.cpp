/*
 * Keeps a 64-bit value and its range beside the text of a spin box. Typing changes the value as
 * soon as the text is a number in range, and leaves the text alone until editing ends. Steps and
 * range changes go through setValue, which clamps, rewrites the text and signals if the value
 * changed.
 */
#include "edit/whole_number_box.h"

#include "core/whole_number.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

WholeNumberBox::WholeNumberBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    // textEdited reports the user's edits only, so text written by setValue does not come back to
    // Typed.
    connect(lineEdit(), &QLineEdit::textEdited, this, &WholeNumberBox::Typed);
    // Puts the last accepted value back over an unfinished entry.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { setValue(value_); });
}

void WholeNumberBox::setValue(std::int64_t value)
{
    value = std::clamp(value, minimum_, maximum_);
    const QString text = QString::number(value);
    // Equal text is not set again, as that would move the cursor to the end.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
    if (value != value_) {
        value_ = value;
        emit valueChanged(value_);
    }
}

void WholeNumberBox::setRange(std::int64_t minimum, std::int64_t maximum)
{
    // Neither bound goes below 0, and the maximum gives way to the minimum: (-5, 3) becomes 0 to
    // 3, (10, 5) becomes 10 to 10.
    minimum_ = std::max<std::int64_t>(0, minimum);
    maximum_ = std::max(minimum_, maximum);
    setValue(value_);
}

void WholeNumberBox::stepBy(int steps)
{
    // Saturating: steps near the ends never wrap.
    const std::int64_t room = steps > 0 ? maximum_ - value_ : value_ - minimum_;
    // Widened before the sign changes, since the lowest int has no positive counterpart. From 97
    // with a maximum of 99, 5 steps find room for 2 and end at 99.
    const std::int64_t by = std::min<std::int64_t>(room, steps > 0 ? steps : -static_cast<std::int64_t>(steps));
    setValue(steps > 0 ? value_ + by : value_ - by);
    selectAll();
}

QValidator::State WholeNumberBox::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return QValidator::Intermediate;
    const auto v = tph::ParseWholeNumber(input.toStdString(), static_cast<std::uint64_t>(maximum_));
    if (!v)
        return QValidator::Invalid;
    // Too small may only be unfinished: with a minimum of 10, "1" can still become "15".
    return static_cast<std::int64_t>(*v) < minimum_ ? QValidator::Intermediate : QValidator::Acceptable;
}

void WholeNumberBox::fixup(QString& input) const { input = QString::number(value_); }

QAbstractSpinBox::StepEnabled WholeNumberBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (value_ > minimum_)
        e |= StepDownEnabled;
    if (value_ < maximum_)
        e |= StepUpEnabled;
    return e;
}

void WholeNumberBox::Typed(const QString& text)
{
    const auto v = tph::ParseWholeNumber(text.toStdString(), static_cast<std::uint64_t>(maximum_));
    // A number below the minimum is ignored here, so the value stays put while a longer one is
    // being typed.
    if (v && static_cast<std::int64_t>(*v) >= minimum_ && static_cast<std::int64_t>(*v) != value_) {
        value_ = static_cast<std::int64_t>(*v);
        emit valueChanged(value_);
    }
}

/*
 * Sets widgets from code, then raises any error their handlers met during the change, which could
 * not pass through Qt's signal call itself. Labels have no such handler and need no check.
 */
#include "edit/set_control.h"

#include "dialogs/error_box.h"
#include "edit/typed_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

void SetPosition(QScrollBar* bar, int position)
{
    bar->setValue(position);
    RethrowPending();
}

void SetText(QLineEdit* box, const std::string& text)
{
    // Text held back does not reach the box now, so no handler runs.
    if (TypedBox::HoldBack(box, Q(text)))
        return;
    box->setText(Q(text));
    RethrowPending();
}

void SetText(QLabel* label, const std::string& text) { label->setText(Q(text)); }

void SetChecked(QCheckBox* box, bool checked)
{
    box->setChecked(checked);
    RethrowPending();
}

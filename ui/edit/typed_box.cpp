#include "edit/typed_box.h"

#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <utility>

TypedBox::TypedBox(QLineEdit* box) : QObject(box), box_(box)
{
    box->installEventFilter(this);
    connect(box, &QLineEdit::returnPressed, this, &TypedBox::Finish);
}

TypedBox* TypedBox::Of(QLineEdit* box)
{
    if (auto* t = box->findChild<TypedBox*>(QString(), Qt::FindDirectChildrenOnly))
        return t;
    return new TypedBox(box);
}

TypedBox::Typing::Typing(QLineEdit* box)
{
    // Only a change the user made leaves the box modified; setText clears it.
    TypedBox* t = Of(box);
    if (!box->isModified() || t->typing_)
        return;
    box_ = t;
    box_->typing_ = true;
    // What the handlers wanted for an earlier keystroke is outdated now.
    box_->held_.reset();
}

TypedBox::Typing::~Typing()
{
    if (box_)
        box_->typing_ = false;
}

bool TypedBox::HoldBack(QLineEdit* box, const QString& text)
{
    TypedBox* t = Of(box);
    if (!t->typing_) {
        t->held_.reset();
        return false;
    }
    t->held_ = text;
    return true;
}

bool TypedBox::eventFilter(QObject* watched, QEvent* event)
{
    // Any loss of focus ends the typing, a menu opening over the box too: a
    // command chosen there then finds the box as the rule left it.
    if (watched == box_ && event->type() == QEvent::FocusOut)
        Finish();
    return QObject::eventFilter(watched, event);
}

void TypedBox::Finish()
{
    if (!held_)
        return;
    // The record already holds what the rule made of the typed text; showing
    // the rule's text must not run the rule once more on it.
    const QString text = *std::exchange(held_, std::nullopt);
    const QSignalBlocker blocker(box_);
    box_->setText(text);
}

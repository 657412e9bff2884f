/*
 * Paints a label's text cut to the width at hand. ShownText works out what fits, and both the
 * painting and the hover tip ask it, so what is drawn and what counts as cut agree. Nothing is
 * stored, so a new width or text counts at the next call.
 */
#include "view/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Text with markup or breaks would not elide; none of the callers' has any.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int letters = fontMetrics().horizontalAdvance(QStringLiteral("xxxx\u2026"));
    return QSize(letters + m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height());
}

void ElidedLabel::SetParts(const QString& separator)
{
    separator_ = separator;
    update();
}

QString ElidedLabel::ShownText() const
{
    const QFontMetrics metrics = fontMetrics();
    // The margin is taken off on both sides, as minimumSizeHint adds it: contents 100 wide with a
    // margin of 4 leave 92.
    const int room = contentsRect().width() - 2 * margin();
    if (metrics.horizontalAdvance(text()) <= room)
        return text();
    if (!separator_.isEmpty()) {
        QStringList parts = text().split(separator_);
        // With " | " as separator, "A | B | C" is tried as "A | B | …" and then "A | …". The first
        // part is never dropped; if that is still too wide, the whole text is cut by letters
        // below.
        while (parts.size() > 1) {
            parts.removeLast();
            const QString shorter = parts.join(separator_) + separator_ + QChar(0x2026);
            if (metrics.horizontalAdvance(shorter) <= room)
                return shorter;
        }
    }
    return metrics.elidedText(text(), Qt::ElideRight, room);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    // visualAlignment turns left into right for right-to-left layouts, which drawing the text
    // directly would miss.
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event)
{
    // Cut short, the whole text is a hover away (the label's own tip, if any, comes first).
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && ShownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

#include "desktop/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect BoundedTo(const QRect& frame, const QRect& area, const QSize& minimum)
{
    const QSize size(std::max(std::min(frame.width(), area.width()), minimum.width()),
                     std::max(std::min(frame.height(), area.height()), minimum.height()));
    // The top left corner wins where even the smallest size does not fit,
    // so the title bar stays reachable.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

bool RestoreBoundedGeometry(QWidget* window, const QByteArray& saved)
{
    if (!window->restoreGeometry(saved))
        return false;
    if (window->isMaximized() || window->isFullScreen())
        return true;
    const QRect inner = window->geometry();
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (!screen) {
        // On none of them: the one nearest to where it was kept.
        int best = -1;
        for (QScreen* s : QGuiApplication::screens()) {
            const QPoint d = s->availableGeometry().center() - inner.center();
            if (best < 0 || d.manhattanLength() < best) {
                best = d.manhattanLength();
                screen = s;
            }
        }
    }
    if (!screen)
        return true;
    // The frame as the window system has drawn it, or room for one.
    const int side = kBorderAllowance / 2;
    const QMargins borders = frame == inner ? QMargins(side, kTitleAllowance - side, side, side)
                                            : QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                       frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QRect area = screen->availableGeometry().marginsRemoved(borders);
    window->setGeometry(BoundedTo(inner, area, window->minimumSize()));
    return true;
}

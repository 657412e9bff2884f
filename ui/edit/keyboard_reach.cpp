#include "edit/keyboard_reach.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The style draws no focus on a scroll bar: the focused one shows its handle
// in the highlight colour instead.
class FocusShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QScrollBar*>(watched);
        if (bar && event->type() == QEvent::FocusIn) {
            QPalette pal = bar->palette();
            pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
            pal.setColor(QPalette::Button, pal.color(QPalette::Highlight).lighter(185));
            bar->setPalette(pal);
        } else if (bar && event->type() == QEvent::FocusOut) {
            bar->setPalette(QPalette());
        }
        return false;
    }
};

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        button->click();
        return true;
    }
};

} // namespace

void ReachByKeyboard(QWidget* window)
{
    auto* shown = new FocusShown(window);
    for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
        bar->setFocusPolicy(Qt::StrongFocus);
        bar->installEventFilter(shown);
        // A scroll bar inverts its keys by default; these bars are sliders,
        // whose value grows to the right as the right arrow says.
        if (bar->orientation() == Qt::Horizontal)
            bar->setInvertedControls(false);
    }
    auto* enter = new EnterPresses(window);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->focusPolicy() == Qt::NoFocus)
            button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(enter);
    }
}

#include "keyboard_reach.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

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
    for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
        bar->setFocusPolicy(Qt::StrongFocus);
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

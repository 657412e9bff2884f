/*
 * Reports to the editor when a user's step on a slider or in a box begins and ends, passing the
 * widget so that both reports name the same source. Event filters see the mouse and key events
 * before the widget does and pass nearly all of them on, so a step is open before the value
 * changes. Each filter object is a child of the widget it watches and is deleted with it.
 */
#include "edit/gestures.h"

#include "model/instrument_editor.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class SliderGestures : public QObject {
public:
    SliderGestures(QAbstractSlider* slider, InstrumentEditor& editor) : QObject(slider), editor_(editor)
    {
        slider->installEventFilter(this);
        // A press on the handle is reported twice, by the mouse event and then by this signal, so
        // BeginGesture and EndGesture must bear repeated calls for one widget.
        connect(slider, &QAbstractSlider::sliderPressed, this, [this, slider] { editor_.BeginGesture(slider); });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider] { editor_.EndGesture(slider); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            editor_.BeginGesture(watched);
        else if (event->type() == QEvent::MouseButtonRelease)
            editor_.EndGesture(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    InstrumentEditor& editor_;
};

class TypingGestures : public QObject {
public:
    TypingGestures(QLineEdit* box, InstrumentEditor& editor, bool undoKeys)
        : QObject(box), editor_(editor), undoKeys_(undoKeys)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // Qt asks here whether the focused widget wants the key for itself. The box would accept
        // its undo keys; swallowing the question unaccepted leaves them to the window's shortcuts.
        case QEvent::ShortcutOverride:
            if (undoKeys_) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                    key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y))
                    return true;
            }
            break;
        case QEvent::KeyPress: {
            // Any key but Enter counts as typing, cursor keys and modifiers included, and
            // BeginGesture is called again for each of them.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                editor_.EndGesture(watched);
            else
                editor_.BeginGesture(watched);
            break;
        }
        case QEvent::FocusOut:
            editor_.EndGesture(watched);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    InstrumentEditor& editor_;
    bool undoKeys_;
};

} // namespace

void WatchSliderGestures(QAbstractSlider* slider, InstrumentEditor& editor) { new SliderGestures(slider, editor); }

void WatchTypingGestures(QLineEdit* box, InstrumentEditor& editor, bool undoKeysToEditor)
{
    new TypingGestures(box, editor, undoKeysToEditor);
}

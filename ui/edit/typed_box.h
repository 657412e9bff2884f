// A number box the user types into. Its handlers still run at every
// keystroke, but what they would write back into the box under the caret is
// held back until the typing ends (the box loses the focus, or Enter), so the
// text stays as typed while the value follows it.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;

class TypedBox : public QObject {
    Q_OBJECT

public:
    // Runs the box's change handler, `handler`, for its text change that just
    // happened; a change the user typed opens the typing.
    template <class F>
    static void Changed(QLineEdit* box, F&& handler)
    {
        Typing typing(box);
        handler();
    }

    // For a handler about to set the box's text: true when the box is under
    // the user's typing, which then shows `text` once it ends.
    static bool HoldBack(QLineEdit* box, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TypedBox(QLineEdit* box);
    static TypedBox* Of(QLineEdit* box);
    void Finish();

    // From a typed change until its handlers have all run.
    class Typing {
    public:
        explicit Typing(QLineEdit* box);
        ~Typing();
        Typing(const Typing&) = delete;
        Typing& operator=(const Typing&) = delete;

    private:
        TypedBox* box_ = nullptr;
    };

    QLineEdit* box_;
    bool typing_ = false;
    std::optional<QString> held_;
};

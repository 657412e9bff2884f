// The standard error box, and the hourglass cursor of the commands that take
// a while.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>

// Shows `text` in the standard error box (QMessageBox::critical), with
// `informative` under it when there is one, or hands them to the hooks that
// tests install instead.
void ShowErrorBox(const std::string& text, const std::string& informative = {});

using ErrorBoxHook = std::function<void(const std::string& text)>;
// Replaces how the error box is shown; an empty hook restores the message
// box. Returns the hook that was in place.
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook);

// Sees the informative text as well; runs before the text hook, and shows
// no box either.
using ErrorDetailHook = std::function<void(const std::string& text, const std::string& informative)>;
ErrorDetailHook SetErrorDetailHook(ErrorDetailHook hook);

// Runs each time an outermost handler has ended and its error, if any, has
// been shown: the moment one action of the user's is complete. An empty hook
// removes it. Returns the hook that was in place.
using ActionEndHook = std::function<void()>;
ActionEndHook SetActionEndHook(ActionEndHook hook);

namespace detail {
// Handlers run nested inside one another (a handler sets a control whose own
// handler then runs). An error stops the handler in which it arises and every
// handler that set it off, and is shown once, when the outermost one ends.
struct GuardDepth {
    static int depth;
    static std::exception_ptr pending;
};
void ShowPending();
void ActionEnded();
} // namespace detail

// Around a nested event loop (a modal dialog): the handlers that run inside it
// are not nested in the one that opened the dialog.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

private:
    int depth_;
    std::exception_ptr pending_;
};

// Runs an event handler: an error raised inside it is shown in the error box
// and the program goes on.
template <class F>
void Guarded(F&& handler)
{
    ++detail::GuardDepth::depth;
    try {
        handler();
    } catch (...) {
        if (!detail::GuardDepth::pending)
            detail::GuardDepth::pending = std::current_exception();
    }
    --detail::GuardDepth::depth;
    if (detail::GuardDepth::depth == 0) {
        detail::ShowPending();
        detail::ActionEnded();
    }
}

// Called right after a handler set a control: if the control's own handler
// failed, the error goes on up through the handler that set it.
void RethrowPending();

// The hourglass, from construction to the end of the scope however it ends.
struct HourGlass {
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};

// The application object: an error that escapes any event handler outside
// Guarded still ends up in the error box instead of ending the program.
class TessaphonApplication : public QApplication {
public:
    TessaphonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

/*
 * Errors raised in nested handlers are gathered here and shown once. Guarded counts the depth and
 * keeps the first exception; back at depth zero it calls ShowPending and then ActionEnded.
 * ModalLoop sets that shared state aside while a nested event loop runs, and notify catches what
 * was thrown outside Guarded. The state has no lock, so handlers belong on the GUI thread.
 */
#include "dialogs/error_box.h"

#include "dialogs/file_error.h"

#include <QMessageBox>
#include <QString>

#include <utility>

namespace {
ErrorBoxHook& Hook()
{
    static ErrorBoxHook hook;
    return hook;
}

ErrorDetailHook& DetailHook()
{
    static ErrorDetailHook hook;
    return hook;
}

QString Local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

ActionEndHook& EndHook()
{
    static ActionEndHook hook;
    return hook;
}
} // namespace

int detail::GuardDepth::depth = 0;
std::exception_ptr detail::GuardDepth::pending;

void ShowErrorBox(const std::string& text, const std::string& informative)
{
    // Both hooks run when both are set, and either one is enough to keep the box away.
    if (DetailHook())
        DetailHook()(text, informative);
    if (Hook())
        Hook()(text);
    if (DetailHook() || Hook())
        return;
    ModalLoop loop;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tessaphon"), Local(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(Local(informative));
    box.exec();
}

ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

ErrorDetailHook SetErrorDetailHook(ErrorDetailHook hook)
{
    return std::exchange(DetailHook(), std::move(hook));
}

ActionEndHook SetActionEndHook(ActionEndHook hook)
{
    return std::exchange(EndHook(), std::move(hook));
}

void detail::ActionEnded()
{
    if (EndHook())
        EndHook()();
}

void detail::ShowPending()
{
    // Emptied before the box opens; otherwise the ModalLoop there would put the error back on
    // closing, and the next handler to end would show it again.
    std::exception_ptr p = std::exchange(GuardDepth::pending, nullptr);
    if (!p)
        return;
    try {
        // FileCommandError has to be caught before std::exception, which would lose its
        // informative text.
        std::rethrow_exception(p);
    } catch (const FileCommandError& e) {
        ShowErrorBox(e.what(), e.Informative());
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
}

void RethrowPending()
{
    // Emptying it first lets the outer Guarded store the error again as it passes through.
    if (detail::GuardDepth::pending)
        std::rethrow_exception(std::exchange(detail::GuardDepth::pending, nullptr));
}

// Opened from a handler at depth 1, the loop starts at 0, so a handler inside it goes to 1 and
// back and shows its own error at once.
ModalLoop::ModalLoop()
    : depth_(std::exchange(detail::GuardDepth::depth, 0)),
      pending_(std::exchange(detail::GuardDepth::pending, nullptr))
{
}

ModalLoop::~ModalLoop()
{
    detail::GuardDepth::depth = depth_;
    detail::GuardDepth::pending = pending_;
}

TessaphonApplication::TessaphonApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TessaphonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
    return false;
}

/*
 * Keeps track of the file the instrument came from and whether it has unsaved changes, and shows
 * both in the window's title. Opened, OpenedFrom and Forget each take a snapshot of the editor's
 * state, which Modified compares with the present one. The editor's Changed signal refreshes the
 * title, and MayClose asks the user only when something is modified.
 */
#include "desktop/current_file.h"

#include "model/instrument_editor.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace {

// One hook shared by all windows, built on first use. While it is set, no message box appears.
UnsavedQuestionHook& Hook()
{
    static UnsavedQuestionHook hook;
    return hook;
}

UnsavedAnswer Ask(QWidget* parent, const std::string& text)
{
    if (Hook())
        return Hook()(text);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessaphon"), QFile::decodeName(text.c_str()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    default:
        return UnsavedAnswer::Cancel;
    }
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

UnsavedQuestionHook SetUnsavedQuestionHook(UnsavedQuestionHook hook) { return std::exchange(Hook(), std::move(hook)); }

// The window's title at this moment becomes the fixed front part of every later title, so it must
// be set before construction.
CurrentFile::CurrentFile(QWidget& window, const InstrumentEditor& editor)
    : QObject(&window), window_(window), editor_(editor), base_(window.windowTitle()), saved_(editor.State())
{
    connect(&editor, &InstrumentEditor::Changed, this, [this] { ShowTitle(); });
}

void CurrentFile::Opened(const std::string& path)
{
    // OpenedFrom clears path_, so the path is stored after it.
    OpenedFrom(path);
    path_ = path;
}

void CurrentFile::OpenedFrom(const std::string& path)
{
    // With path_ empty but named_ set, the title still names the file while MayClose words its
    // question as for an instrument never saved.
    path_.clear();
    named_ = path;
    saved_ = editor_.State();
    unsavedWithoutFile_ = false;
    ShowTitle();
}

void CurrentFile::Forget(bool unsaved)
{
    path_.clear();
    named_.clear();
    saved_ = editor_.State();
    // When true, Modified holds even though the state equals the snapshot just taken, until the
    // next Opened, OpenedFrom or Forget. The title shows no asterisk then, as named_ is empty.
    unsavedWithoutFile_ = unsaved;
    ShowTitle();
}

void CurrentFile::SetNote(const QString& note)
{
    note_ = note;
    ShowTitle();
}

bool CurrentFile::Modified() const { return unsavedWithoutFile_ || !tph::SameState(saved_, editor_.State()); }

QString CurrentFile::Title() const
{
    QString t = base_;
    if (!named_.empty())
        t += QStringLiteral(" - ") + QFile::decodeName(BaseName(named_).c_str()) +
             (Modified() ? QStringLiteral("*") : QString());
    if (!note_.isEmpty())
        t += QStringLiteral(" - ") + note_;
    return t;
}

void CurrentFile::ShowTitle()
{
    if (window_.windowTitle() != Title())
        window_.setWindowTitle(Title());
}

bool CurrentFile::MayClose(const std::function<bool()>& save)
{
    if (!Modified())
        return true;
    const std::string text = path_.empty() ? std::string("The instrument has not been saved. Save it before closing?")
                                           : "Save the changes to " + BaseName(path_) + " before closing?";
    switch (Ask(&window_, text)) {
    case UnsavedAnswer::Save:
        // The callback's result decides: a save that reports false keeps the window open.
        return save();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

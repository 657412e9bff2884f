// The instrument file the window holds: its name in the title, with a mark
// while the instrument differs from what was last opened or saved, and the
// question before unsaved changes are closed away.
#pragma once

#include "core/instrument_state.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class InstrumentEditor;
class QWidget;

enum class UnsavedAnswer { Save, Discard, Cancel };

// Answers the unsaved-changes question instead of a message box (tests, the
// soak); gets the question's text. Returns the hook in place.
using UnsavedQuestionHook = std::function<UnsavedAnswer(const std::string& text)>;
UnsavedQuestionHook SetUnsavedQuestionHook(UnsavedQuestionHook hook);

class CurrentFile : public QObject {
    Q_OBJECT
public:
    // Titles `window` from the title it has now.
    CurrentFile(QWidget& window, const InstrumentEditor& editor);

    // The instrument now is the one in `path` (just opened or saved there).
    void Opened(const std::string& path);
    // The instrument now is the one read from `path`, which Save must not
    // write over (a sample carrying its patch, a preset): the title names
    // it, Save asks for a name.
    void OpenedFrom(const std::string& path);
    // A new instrument that no file holds; `unsaved` when it is worth keeping
    // (a random one), not when it is the fresh default.
    void Forget(bool unsaved);
    // Said after the file's name, e.g. the seed that made the instrument.
    void SetNote(const QString& note);

    // Where Save writes; empty when it asks for a name.
    const std::string& Path() const { return path_; }
    bool Modified() const;
    QString Title() const;

    // Before the window closes: true to go on. Unsaved changes ask Save /
    // Discard / Cancel; Save calls `save`, which returns false when the
    // instrument was not saved after all (a dialog cancelled, an error).
    bool MayClose(const std::function<bool()>& save);

private:
    void ShowTitle();

    QWidget& window_;
    const InstrumentEditor& editor_;
    QString base_;
    QString note_;
    std::string path_;
    std::string named_; // the file in the title: path_, or the one read from
    tph::InstrumentState saved_;
    bool unsavedWithoutFile_ = false;
};

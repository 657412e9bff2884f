// "Reopen &Last Session": the instrument is kept in the user's configuration
// folder when the program ends, and this item brings it back as one step.
#pragma once

#include <QObject>
#include <QString>

class InstrumentEditor;
class QAction;
class QMenu;

class LastSession : public QObject {
    Q_OBJECT
public:
    // Adds the item to `fileMenu` before `before`.
    LastSession(InstrumentEditor& editor, QMenu* fileMenu, QAction* before);

    QAction* ReopenAction() const { return reopen_; }
    void ReopenClick();
    // Writes the instrument as it is now, replacing the file only whole.
    void Save();
    static QString FilePath();

private:
    InstrumentEditor& editor_;
    QAction* reopen_;
};

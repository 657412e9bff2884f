// "Reopen &Last Session": the instrument is kept in the user's configuration
// folder when the program ends, and this item brings it back as one step.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class MainWindow;

class LastSession : public QObject {
    Q_OBJECT
public:
    // Adds the item after "&Open Instrument..." and saves the instrument
    // when the window closes.
    explicit LastSession(MainWindow& form);

    QAction* ReopenAction() const { return reopen_; }
    void ReopenClick();
    // Writes the instrument as it is now, replacing the file only whole.
    void Save();
    static QString FilePath();

private:
    MainWindow& form_;
    QAction* reopen_;
};

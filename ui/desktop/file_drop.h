// Instrument files, and samples that may carry their patch, dropped on a
// window open as if chosen in File > Open Instrument.
#pragma once

#include <QObject>
#include <QStringList>

#include <string>

class QMimeData;
class QWidget;

class FileDrop : public QObject {
    Q_OBJECT
public:
    // Takes the drops of `window` and of every control in it that takes
    // drops of its own (an edit box would take the file's name as text).
    explicit FileDrop(QWidget* window);

    // The local files of a drop, in the order dropped.
    static QStringList DroppedFiles(const QMimeData* data);
    // Whether a name is an instrument file's (*.tph in any letter case) or a
    // sample's that may carry its patch (*.wav).
    static bool IsInstrumentName(const QString& file);

signals:
    // After the drop has ended: open this file; `note` is empty unless
    // other files were dropped with it and left alone.
    void OpenRequested(const std::string& name, const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The note, in a box that does not stop the program.
void ShowDropNote(QWidget* parent, const QString& note);

/*
 * Filters the drag and drop events of a window and its controls, and turns a dropped instrument or
 * sample into an OpenRequested signal. Entering, moving and dropping go through the same test, so
 * a drag is accepted just when its drop would open something. Other events go on to the widget.
 * Opening the file and showing the note are left to whoever receives the signal.
 */
#include "desktop/file_drop.h"

#include "files/instrument_name.h"
#include "formats/patch_reader.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// The first instrument file of a drop, or empty.
QString FirstInstrument(const QStringList& files)
{
    for (const QString& f : files)
        if (FileDrop::IsInstrumentName(f))
            return f;
    return {};
}

} // namespace

FileDrop::FileDrop(QWidget* window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Only controls that exist by now are found, so construct this after the window has been
    // filled.
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(this);
}

QStringList FileDrop::DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

bool FileDrop::IsInstrumentName(const QString& file)
{
    const std::string name = QFile::encodeName(file).toStdString();
    return tph::IsInstrumentFileName(name) || tph::MayHoldPatch(name);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Qt derives the enter and move events from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = DroppedFiles(drop->mimeData());
    const QString first = FirstInstrument(files);
    if (first.isEmpty())
        return QObject::eventFilter(watched, event); // not ours: text for a box, say
    // Answering with a copy tells the source to keep its file; a move could let it delete the
    // original.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        QString note;
        // Counts every local file, not just instruments: a text file dropped with two instruments
        // gives "3 files".
        if (files.size() > 1)
            note = tr("%1 files were dropped; only the first instrument, %2, was opened.")
                       .arg(files.size())
                       .arg(QFileInfo(first).fileName());
        const std::string name = QFile::encodeName(first).toStdString();
        // Not inside the drop: the program that dragged waits for its end.
        QTimer::singleShot(0, this, [this, name, note] { emit OpenRequested(name, note); });
    }
    return true;
}

void ShowDropNote(QWidget* parent, const QString& note)
{
    // open() returns at once, so the box must outlive this function; it deletes itself when
    // closed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tessaphon"), note, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("DropNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

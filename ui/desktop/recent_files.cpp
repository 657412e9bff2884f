#include "desktop/recent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("RecentInstruments");

void Store(const QStringList& files)
{
    QSettings settings;
    settings.setValue(kKey, files);
}

// "&1 ~/sounds/bell.tph" ... "1&0 ...": the home folder shortened, and any
// '&' of the path doubled so it is not taken for a mnemonic.
QString EntryText(int index, const QString& file)
{
    QString shown = QDir::toNativeSeparators(file);
    const QString home = QDir::homePath();
    if (shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int number = index + 1;
    const QString label = number < 10 ? QStringLiteral("&%1").arg(number) : QStringLiteral("1&0");
    return label + QLatin1Char(' ') + shown;
}

} // namespace

RecentFiles::RecentFiles(QMenu* fileMenu, QAction* before, QObject* parent)
    : QObject(parent), menu_(new QMenu(QStringLiteral("Open Rece&nt"), fileMenu))
{
    menu_->setObjectName(QStringLiteral("OpenRecent"));
    fileMenu->insertMenu(before, menu_);
    // Files come and go while the program runs: look again at every opening.
    connect(menu_, &QMenu::aboutToShow, this, &RecentFiles::Rebuild);
    Rebuild();
}

QStringList RecentFiles::Files()
{
    QStringList files = QSettings().value(kKey).toStringList();
    files.removeAll(QString());
    while (files.size() > kMaxFiles)
        files.removeLast();
    return files;
}

void RecentFiles::Add(const std::string& name)
{
    const QString file = QFileInfo(QFile::decodeName(name.c_str())).absoluteFilePath();
    QStringList files = Files();
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kMaxFiles)
        files.removeLast();
    Store(files);
    Rebuild();
}

void RecentFiles::Clear()
{
    Store({});
    Rebuild();
}

void RecentFiles::Rebuild()
{
    // Later, not now: this may run inside one of these actions' own signal.
    for (QAction* old : menu_->actions()) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    const QStringList files = Files();
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        QAction* entry = menu_->addAction(EntryText(i, file));
        // A file that has gone is shown greyed, so the list keeps its order
        // and comes back whole when the file does.
        const bool present = QFileInfo(file).isFile();
        entry->setEnabled(present);
        entry->setToolTip(present ? file : file + QStringLiteral(" (not found)"));
        entry->setStatusTip(entry->toolTip());
        connect(entry, &QAction::triggered, this, [this, file] { emit Chosen(QFile::encodeName(file).toStdString()); });
    }
    if (!files.isEmpty())
        menu_->addSeparator();
    QAction* clear = menu_->addAction(QStringLiteral("&Clear List"));
    clear->setObjectName(QStringLiteral("ClearRecent"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, &RecentFiles::Clear);
}

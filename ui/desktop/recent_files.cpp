#include "desktop/recent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <sys/stat.h>

namespace {

const QString kKey = QStringLiteral("RecentInstruments");

// A name that reads as text is stored as text, as always; one that does
// not (not UTF-8) as its bytes, which text would lose.
bool IsText(const QByteArray& name) { return QFile::encodeName(QFile::decodeName(name)) == name; }

void Store(const QByteArrayList& files)
{
    QVariantList stored;
    for (const QByteArray& f : files)
        stored << (IsText(f) ? QVariant(QFile::decodeName(f)) : QVariant(f));
    QSettings settings;
    settings.setValue(kKey, stored);
}

QByteArray Absolute(const std::string& name)
{
    const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    if (IsText(bytes))
        return QFile::encodeName(QFileInfo(QFile::decodeName(bytes)).absoluteFilePath());
    if (bytes.startsWith('/'))
        return bytes;
    return QFile::encodeName(QDir::currentPath()) + '/' + bytes;
}

bool IsFile(const QByteArray& name)
{
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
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

QByteArrayList RecentFiles::Names()
{
    QByteArrayList files;
    for (const QVariant& v : QSettings().value(kKey).toList()) {
        const QByteArray f = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QFile::encodeName(v.toString());
        if (!f.isEmpty())
            files << f;
    }
    while (files.size() > kMaxFiles)
        files.removeLast();
    return files;
}

QStringList RecentFiles::Files()
{
    QStringList files;
    for (const QByteArray& f : Names())
        files << QFile::decodeName(f);
    return files;
}

void RecentFiles::Add(const std::string& name)
{
    const QByteArray file = Absolute(name);
    QByteArrayList files = Names();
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
    const QByteArrayList files = Names();
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray file = files[i];
        const QString shown = QFile::decodeName(file);
        QAction* entry = menu_->addAction(EntryText(i, shown));
        // A file that has gone is shown greyed, so the list keeps its order
        // and comes back whole when the file does.
        const bool present = IsFile(file);
        entry->setEnabled(present);
        entry->setToolTip(present ? shown : shown + QStringLiteral(" (not found)"));
        entry->setStatusTip(entry->toolTip());
        connect(entry, &QAction::triggered, this, [this, file] { emit Chosen(file.toStdString()); });
    }
    if (!files.isEmpty())
        menu_->addSeparator();
    QAction* clear = menu_->addAction(QStringLiteral("&Clear List"));
    clear->setObjectName(QStringLiteral("ClearRecent"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, &RecentFiles::Clear);
}

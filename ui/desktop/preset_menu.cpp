/*
 * Fills the Presets menu from a folder of folders: each subfolder with instruments in it becomes a
 * submenu, and each file an entry under the name stored inside it. Rebuild throws the old entries
 * away and reads the disk again, once at construction and then whenever the menu is about to show.
 * Picking an entry only emits Chosen with the file's path; opening it is the receiver's work.
 */
#include "desktop/preset_menu.h"

#include "files/config.h"
#include "files/instrument_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <utility>

using namespace tph;

namespace {

// The kinds in the order a player looks for them, with mnemonics that do
// not clash; a folder of another name follows them, as it is called.
constexpr std::array<std::pair<const char*, const char*>, 8> kKinds{{
    {"bass", "&Bass"},
    {"lead", "&Lead"},
    {"pad", "&Pad"},
    {"organ", "&Organ"},
    {"pluck", "Pl&uck"},
    {"bell", "B&ell"},
    {"percussion", "Pe&rcussion"},
    {"effect", "E&ffect"},
}};

// The place in kKinds, or 8 for a folder not listed there. Letter case counts, so "bass" gives 0
// but "Bass" gives 8.
int KindRank(const QString& folder)
{
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (folder == QLatin1String(kKinds[i].first))
            return static_cast<int>(i);
    return static_cast<int>(kKinds.size());
}

// A menu takes a single '&' as the mark of a mnemonic and shows a doubled one as one '&'.
QString Escaped(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString KindCaption(const QString& folder)
{
    const int rank = KindRank(folder);
    if (rank < static_cast<int>(kKinds.size()))
        return QString::fromLatin1(kKinds[rank].second);
    // An unlisted folder "strings" becomes "Strings", without a mnemonic.
    QString caption = Escaped(folder);
    if (!caption.isEmpty())
        caption[0] = caption[0].toUpper();
    return caption;
}

// The instrument's own name, as Instrument/Sample Settings shows it; the
// file's name when the file cannot tell.
QString PresetName(const QFileInfo& file)
{
    TInstrumentRec rec{};
    try {
        LoadInstrument(QFile::encodeName(file.filePath()).toStdString(), rec);
    } catch (...) {
        // Any failure only costs the stored name: the file still gets its entry. Just the last
        // suffix goes, so "a.b.tph" shows as "a.b".
        return file.completeBaseName();
    }
    const QString name = QString::fromLatin1(rec.InstrName.str()).trimmed();
    return name.isEmpty() ? file.completeBaseName() : name;
}

// The first letter of the name that no earlier entry of the menu took.
QString WithMnemonic(const QString& name, QString& taken)
{
    QString text = Escaped(name);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i].toLower();
        // With "b" taken, "Bells" becomes "B&ells" and "e" is taken too. A letter right after an
        // '&' is passed over, so the mark never joins a doubled '&'. If no letter or digit is
        // free, the name stays without a mnemonic.
        if (c.isLetterOrNumber() && !taken.contains(c) && (i == 0 || text[i - 1] != QLatin1Char('&'))) {
            taken += c;
            return text.insert(i, QLatin1Char('&'));
        }
    }
    return text;
}

} // namespace

PresetMenu::PresetMenu(QMenu* fileMenu, QAction* before, QObject* parent)
    : QObject(parent), menu_(new QMenu(QStringLiteral("&Presets"), fileMenu))
{
    menu_->setObjectName(QStringLiteral("Presets"));
    fileMenu->insertMenu(before, menu_);
    // Presets may be added or removed while the program runs.
    connect(menu_, &QMenu::aboutToShow, this, &PresetMenu::Rebuild);
    Rebuild();
}

QString PresetMenu::Folder()
{
    // Joined without a slash, so this relies on ProgramDir() ending in one.
    QStringList places{QString::fromStdString(ProgramDir()) + QStringLiteral("../share/tessaphon/presets")};
    places += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("tessaphon/presets"),
                                        QStandardPaths::LocateDirectory);
    for (const QString& place : places)
        if (QFileInfo(place).isDir())
            return QDir(place).canonicalPath();
    return {};
}

bool PresetMenu::Holds(const std::string& path)
{
    const QString folder = Folder();
    const QString file = QFileInfo(QFile::decodeName(path.c_str())).canonicalFilePath();
    // A file that does not exist has an empty canonical path and is no preset. The added slash
    // keeps out a neighbour such as "presets-old/x.tph".
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

void PresetMenu::Rebuild()
{
    for (QAction* old : menu_->actions()) {
        // Taken out at once but deleted later: Rebuild may be running inside this menu's own
        // signal, yet the menu must be empty before new entries come in and isEmpty() is asked
        // below.
        menu_->removeAction(old);
        if (QMenu* kind = old->menu())
            kind->deleteLater(); // and its action with it
        else
            old->deleteLater();
    }
    const QString folder = Folder();
    QFileInfoList kinds = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Stable, so that unlisted folders, which all rank 8, keep the name order they were listed in.
    std::stable_sort(kinds.begin(), kinds.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return KindRank(a.fileName()) < KindRank(b.fileName());
    });
    for (const QFileInfo& kind : kinds) {
        const QFileInfoList files =
            QDir(kind.filePath()).entryInfoList({QStringLiteral("*.tph"), QStringLiteral("*.TPH")}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            continue;
        // Names are gathered first because PresetName loads the file; sorting then compares
        // strings without reading anything again.
        QList<std::pair<QString, QString>> entries; // name, path
        for (const QFileInfo& f : files)
            entries.append({PresetName(f), f.filePath()});
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
        QMenu* sub = menu_->addMenu(KindCaption(kind.fileName()));
        sub->setObjectName(QStringLiteral("Presets_") + kind.fileName());
        // Starts afresh for each submenu, since mnemonics need to differ only within one menu.
        // Entries are sorted by now, so earlier ones get first choice of letters.
        QString taken;
        for (const auto& [name, path] : entries) {
            QAction* entry = sub->addAction(WithMnemonic(name, taken));
            entry->setData(path);
            entry->setToolTip(path);
            entry->setStatusTip(path);
            // The path is captured by copy, as `entries` is gone long before the entry is picked.
            connect(entry, &QAction::triggered, this, [this, path] { emit Chosen(QFile::encodeName(path).toStdString()); });
        }
    }
    // Also reached when there are subfolders but none holds an instrument, since those were
    // skipped above. The next Rebuild removes this entry like any other.
    if (menu_->isEmpty()) {
        QAction* none = menu_->addAction(QStringLiteral("No presets found"));
        none->setEnabled(false);
    }
}

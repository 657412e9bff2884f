// File > "Open Rece&nt": the instruments last opened or saved, kept in the
// user's settings between runs.
#pragma once

#include <QObject>
#include <QString>
#include <QByteArrayList>
#include <QStringList>

#include <string>

class QAction;
class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 10;

    // Puts the submenu into `fileMenu` in front of `before`.
    RecentFiles(QMenu* fileMenu, QAction* before, QObject* parent);

    // A file that was just opened or saved goes to the top of the list.
    void Add(const std::string& name);
    // The list as stored, newest first: the names' bytes, and as text.
    static QByteArrayList Names();
    static QStringList Files();

    QMenu* Menu() const { return menu_; }

signals:
    // An entry was picked: open that file.
    void Chosen(const std::string& name);

private:
    void Rebuild();
    void Clear();

    QMenu* menu_;
};

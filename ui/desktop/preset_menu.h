// File > "&Presets": the instruments that come with the program, a submenu
// for each kind (the folders of the presets folder), each opened as
// File > Open Instrument would open it.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QAction;
class QMenu;

class PresetMenu : public QObject {
    Q_OBJECT
public:
    // Puts the submenu into `fileMenu` in front of `before`.
    PresetMenu(QMenu* fileMenu, QAction* before, QObject* parent);

    QMenu* Menu() const { return menu_; }
    // Where the presets are: share/tessaphon/presets beside the program's
    // folder (installed, and the build tree's copy), else in the desktop's
    // data folders; empty when there is none.
    static QString Folder();
    // Whether the file is one of the presets of that folder.
    static bool Holds(const std::string& path);

signals:
    // An entry was picked: open that file.
    void Chosen(const std::string& name);

private:
    void Rebuild();

    QMenu* menu_;
};

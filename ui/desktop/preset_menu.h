// File > "&Presets": the instruments that come with the program, a submenu
// for each kind (the folders of the presets folder), each opened as
// File > Open Instrument would open it.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class MainWindow;
class QMenu;

class PresetMenu : public QObject {
    Q_OBJECT
public:
    // Puts the submenu in front of "&Open Instrument...".
    explicit PresetMenu(MainWindow& form);

    QMenu* Menu() const { return menu_; }
    // Where the presets are: share/tessaphon/presets beside the program's
    // folder (installed, and the build tree's copy), else in the desktop's
    // data folders; empty when there is none.
    static QString Folder();

signals:
    // A preset was picked; the window has opened it.
    void Chosen(const std::string& name);

private:
    void Rebuild();

    QMenu* menu_;
};

// The "&MIDI Input" submenu: the ports (read again each time it opens),
// "None", the channel listened to, and a panic item. The choices are
// remembered by name.
#pragma once

#include <QObject>

class MidiInput;
class QMenu;

class MidiMenu : public QObject {
    Q_OBJECT
public:
    MidiMenu(QMenu& into, MidiInput& input);
    QMenu* Menu() const { return menu_; }

private:
    void Fill();

    MidiInput& input_;
    QMenu* menu_;
};

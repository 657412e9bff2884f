// A MIDI keyboard for the Sample View: the input, its submenu in the View
// menu, and the view (made if need be) that plays what it sends.
#pragma once

#include <QObject>

class MidiInput;
class ViewMenu;

class MidiKeyboard : public QObject {
    Q_OBJECT
public:
    explicit MidiKeyboard(ViewMenu& view);
    MidiInput& Input() const { return *input_; }

private:
    void Attach();

    ViewMenu& view_;
    MidiInput* input_;
};

#include "midi/midi_keyboard.h"

#include "menus/view_menu.h"
#include "midi/midi_input.h"
#include "midi/midi_menu.h"
#include "windows/sample_view.h"

MidiKeyboard::MidiKeyboard(ViewMenu& view) : QObject(&view), view_(view), input_(new MidiInput(this))
{
    new MidiMenu(*view.Menu(), *input_);
    // The view renders for the notes from the moment a port is chosen, or
    // from the first message that reaches the program's own port.
    if (!input_->Chosen().isEmpty())
        Attach();
    connect(input_, &MidiInput::ConnectionChanged, this, [this] {
        if (!input_->Chosen().isEmpty())
            Attach();
    });
    connect(input_, &MidiInput::TargetWanted, this, &MidiKeyboard::Attach, Qt::QueuedConnection);
}

void MidiKeyboard::Attach() { view_.Window().AttachMidi(*input_); }

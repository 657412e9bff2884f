/*
 * Builds a submenu that steers a MidiInput. The constructor puts the saved channel and port into
 * the input, and Fill then makes the items, and makes them anew whenever the menu is about to
 * open. Check marks come from the input's state at that moment. A choice goes to the input first
 * and then to QSettings.
 */
#include "midi/midi_menu.h"

#include "midi/midi_input.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include <algorithm>

namespace {

const QString kPortKey = QStringLiteral("MidiInput/port");
const QString kChannelKey = QStringLiteral("MidiInput/channel");

} // namespace

MidiMenu::MidiMenu(QMenu& into, MidiInput& input) : QObject(&into), input_(input)
{
    menu_ = into.addMenu(QStringLiteral("&MIDI Input"));
    menu_->setObjectName(QStringLiteral("MidiInput1"));
    QSettings settings;
    // With nothing stored this is -1, every channel; a number out of range is pulled in, so 40
    // becomes 15 and -7 becomes -1.
    input_.SetChannel(std::clamp(settings.value(kChannelKey, -1).toInt(), -1, 15));
    input_.Choose(settings.value(kPortKey).toString());
    connect(menu_, &QMenu::aboutToShow, this, &MidiMenu::Fill);
    // Filled now as well, so that the stop item and its Esc shortcut exist before the menu is
    // first opened.
    Fill();
}

void MidiMenu::Fill()
{
    menu_->clear();
    // Asked before Available(), since it looks again for a JACK server: one started since the last
    // opening then counts.
    const QStringList ports = input_.Ports();
    if (!input_.Available()) {
        menu_->addAction(QStringLiteral("No MIDI system (no ALSA sequencer, no JACK server)"))->setEnabled(false);
        return;
    }
    auto* group = new QActionGroup(menu_);
    auto add = [&](const QString& text, const QString& port) {
        QAction* a = menu_->addAction(text);
        a->setCheckable(true);
        a->setChecked(port == input_.Chosen());
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, port] {
            input_.Choose(port);
            QSettings().setValue(kPortKey, port);
        });
    };
    add(QStringLiteral("&None"), QString());
    // A single & would mark a shortcut letter in a menu text, so "A&B" is shown by way of "A&&B".
    // The port itself keeps its plain name for Choose and the setting.
    auto text = [](QString port) { return port.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    for (const QString& p : ports)
        add(text(p), p);
    // A chosen port that is gone stays listed, to be found again.
    if (!input_.Chosen().isEmpty() && !ports.contains(input_.Chosen()))
        add(text(input_.Chosen()) + QStringLiteral(" (not connected)"), input_.Chosen());

    menu_->addSeparator();
    QMenu* channels = menu_->addMenu(QStringLiteral("&Channel"));
    auto* channelGroup = new QActionGroup(channels);
    // Channels count from 0 inside and from 1 in the text: c = 9 shows as "Channel 10".
    for (int c = -1; c < 16; ++c) {
        QAction* a = channels->addAction(c < 0 ? QStringLiteral("&All Channels") : QStringLiteral("Channel %1").arg(c + 1));
        a->setCheckable(true);
        a->setChecked(c == input_.Channel());
        channelGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, c] {
            input_.SetChannel(c);
            QSettings().setValue(kChannelKey, c);
        });
    }
    menu_->addSeparator();
    QAction* stop = menu_->addAction(QStringLiteral("&Stop All Notes"));
    // Esc as in the Sample View, whichever control of the window has the keyboard.
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(stop, &QAction::triggered, this, [this] { input_.Panic(); });
}

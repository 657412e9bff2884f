// The Edit menu: undo and redo of the whole instrument, one step per step the
// editor names, and Randomise and Mutate.
#pragma once

#include "core/instrument_state.h"
#include "edit/instrument_history.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class InstrumentEditor;
class QAction;
class QMenu;
class QMenuBar;

class EditMenu : public QObject {
    Q_OBJECT
public:
    // Puts the menu into `bar` before `before` and starts the history from
    // the state the editor holds now.
    EditMenu(InstrumentEditor& editor, QMenuBar* bar, QAction* before);

    QMenu* Menu() const { return menu_; }
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }
    QAction* RandomiseAction() const { return randomise_; }
    QAction* MutateAction() const { return mutate_; }
    const tph::InstrumentHistory& History() const { return history_; }

    void UndoClick();
    void RedoClick();
    void Randomise(std::uint64_t seed);
    void Mutate(std::uint64_t seed);

signals:
    // What the title says after the file's name: the seed of a random
    // instrument, or nothing.
    void TitleNoteChanged(const QString& note);

private:
    void OnChanged(const tph::InstrumentState& before, const tph::InstrumentState& after, const std::string& name);
    void Travel(bool forward); // one step back or on
    // Replaces the whole instrument, as one step named `name`, the title
    // then showing `titleNote`.
    void Replace(const tph::InstrumentState& s, const std::string& name, const QString& titleNote);
    std::string Note() const;
    void ShowTitle();
    void Refresh();

    InstrumentEditor& editor_;
    QMenu* menu_;
    QAction* undo_;
    QAction* redo_;
    QAction* randomise_;
    QAction* mutate_;
    tph::InstrumentHistory history_;
    std::string note_; // what the windows showed at the last notice
    QString titleNote_;
    QString nextTitleNote_; // for the replacing step under way
    std::uint64_t gesture_ = 0; // the editor's gesture the last step belongs to
    bool restoring_ = false;
};

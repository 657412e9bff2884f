// The Edit menu: undo and redo of the whole instrument, one step per action
// of the user's, and Randomise and Mutate.
#pragma once

#include "edit/instrument_history.h"
#include "core/instrument_state.h"
#include "edit/program.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <string>

class QAbstractSlider;
class QAction;
class QLineEdit;
class QMenu;
class MainWindow;

class EditMenu : public QObject {
    Q_OBJECT
public:
    // Puts the menu after "&File" and starts the history from the state the
    // window holds now.
    explicit EditMenu(MainWindow& form);
    ~EditMenu() override;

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
    // Replaces the whole instrument, as one step named `name`.
    void Replace(const tph::InstrumentState& s, const std::string& name, const QString& titleNote = {});

signals:
    // What the title says after the file's name: the seed of a random
    // instrument, or nothing.
    void TitleNoteChanged(const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { None, Drag, Typing, ShapeEditor };

    void OnChanged(const tph::InstrumentState& before, const tph::InstrumentState& after, const std::string& name);
    void Travel(bool forward); // one step back or on
    void Restore(const tph::InstrumentState& s, const std::string& note, const std::string& name);
    std::string Note() const;
    void ShowTitle();
    void Refresh();
    bool Blocked() const; // the shape editor works on a copy meanwhile
    QAbstractSlider* DraggedSlider();
    void Close() { open_ = Gesture::None; openWidget_ = nullptr; }
    // Enter or focus out: what that rewrites still belongs to the entry,
    // which then ends.
    void Commit();
    void EndTyping();

    MainWindow& form_;
    Program& prog_;
    InstrumentEditor& editor_;
    QMenu* menu_;
    QAction* undo_;
    QAction* redo_;
    QAction* randomise_;
    QAction* mutate_;
    tph::InstrumentHistory history_;
    std::string note_; // what the windows showed at the last notice
    QString titleNote_;

    Gesture open_ = Gesture::None;
    QPointer<QObject> openWidget_;
    QPointer<QLineEdit> typingIn_; // the box the last key went into
    QPointer<QAbstractSlider> pressedSlider_; // under the mouse button now
    bool committing_ = false;      // Enter or focus out: the step ends after this
    bool shapeClosing_ = false;    // the shape editor has just closed
    bool restoring_ = false;
    bool justRecorded_ = false;
    QSet<QAbstractSlider*> watchedSliders_;
};

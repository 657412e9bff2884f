/*
 * Keeps an undo history of the whole instrument and offers it in a menu, beside two commands that
 * replace the instrument. Edits reach the history through the editor's Changed signal: OnChanged
 * records a step or amends the last one. Travel goes the other way and puts a state from the
 * history into the editor, while restoring_ keeps OnChanged from recording it. Each step carries
 * notes of the captions and the title, so these come back with the instrument.
 */
#include "menus/edit_menu.h"

#include "dialogs/error_box.h"
#include "edit/randomise.h"
#include "model/instrument_editor.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <random>
#include <utility>

using namespace tph;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

EditMenu::EditMenu(InstrumentEditor& editor, QMenuBar* bar, QAction* before)
    : QObject(bar), editor_(editor)
{
    menu_ = new QMenu(QStringLiteral("&Edit"), bar);
    menu_->setObjectName(QStringLiteral("Edit1"));
    bar->insertMenu(before, menu_);
    undo_ = menu_->addAction(QStringLiteral("&Undo"));
    undo_->setObjectName(QStringLiteral("Undo1"));
    undo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    redo_ = menu_->addAction(QStringLiteral("&Redo"));
    redo_->setObjectName(QStringLiteral("Redo1"));
    redo_->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    menu_->addSeparator();
    randomise_ = menu_->addAction(QStringLiteral("Ra&ndomise"));
    randomise_->setObjectName(QStringLiteral("Randomise1"));
    randomise_->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    mutate_ = menu_->addAction(QStringLiteral("&Mutate"));
    mutate_->setObjectName(QStringLiteral("Mutate1"));
    mutate_->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    for (QAction* a : {undo_, redo_, randomise_, mutate_})
        a->setShortcutContext(Qt::WindowShortcut);

    auto guarded = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, [this, f] { Guarded([&] { f(); }); }); };
    guarded(undo_, [this] { UndoClick(); });
    guarded(redo_, [this] { RedoClick(); });
    guarded(randomise_, [this] { Randomise(std::random_device{}()); });
    guarded(mutate_, [this] {
        std::random_device rd;
        // One draw gives 32 bits, so two are joined into a 64-bit seed.
        Mutate((static_cast<std::uint64_t>(rd()) << 32) | rd());
    });
    connect(menu_, &QMenu::aboutToShow, this, &EditMenu::Refresh);

    connect(&editor_, &InstrumentEditor::Changed, this, &EditMenu::OnChanged);
    connect(&editor_, &InstrumentEditor::HeldChanged, this, &EditMenu::Refresh);
    // Taken before any change, as the first step needs a note of what was shown before it.
    note_ = Note();
    Refresh();
}

std::string EditMenu::Note() const
{
    // Three lines, which Travel splits again: the two captions, then the title note.
    return (editor_.Caption(1) + QChar('\n') + editor_.Caption(2) + QChar('\n') + titleNote_).toStdString();
}

void EditMenu::ShowTitle() { emit TitleNoteChanged(titleNote_); }

void EditMenu::OnChanged(const InstrumentState& before, const InstrumentState& after, const std::string& name)
{
    if (restoring_)
        return;
    // A seed names only the instrument it made.
    QString title = std::exchange(nextTitleNote_, QString());
    // The title is empty unless Replace has set one, so an ordinary edit clears the seed from the
    // title.
    if (title != titleNote_) {
        titleNote_ = std::move(title);
        ShowTitle();
    }
    const std::string note = Note();
    const std::uint64_t gesture = editor_.Gesture();
    // False after an undo: with three steps of which two are done, the change is recorded, not
    // merged into a step that is no longer the newest.
    const bool topIsLast = CanUndo(history_) && history_.Done == history_.Steps.size();
    // Changes that share a nonzero gesture number and a name grow one step; gesture 0 never
    // merges.
    if (gesture != 0 && gesture == gesture_ && topIsLast && history_.Steps.back().Name == name) {
        const std::size_t steps = history_.Steps.size();
        AmendStep(history_, before, after, note);
        if (history_.Steps.size() != steps)
            gesture_ = 0; // back where it began: what follows is a step of its own
    } else {
        RecordStep(history_, before, after, name, note_, note);
        gesture_ = gesture;
    }
    note_ = note;
    Refresh();
}

void EditMenu::Refresh()
{
    const bool held = editor_.Held();
    undo_->setText(CanUndo(history_) ? Q("&Undo " + UndoStep(history_).Name) : QStringLiteral("&Undo"));
    redo_->setText(CanRedo(history_) ? Q("&Redo " + RedoStep(history_).Name) : QStringLiteral("&Redo"));
    undo_->setEnabled(CanUndo(history_) && !held);
    redo_->setEnabled(CanRedo(history_) && !held);
    randomise_->setEnabled(!held);
    mutate_->setEnabled(!held);
}

void EditMenu::UndoClick() { Travel(false); }
void EditMenu::RedoClick() { Travel(true); }

void EditMenu::Travel(bool forward)
{
    // This may record a last step through OnChanged, so whether there is a step to take is asked
    // only afterwards.
    editor_.Flush();
    if (editor_.Held() || !(forward ? CanRedo(history_) : CanUndo(history_)))
        return;
    InstrumentState s = editor_.Told();
    // Read before the history moves, since the move changes which step is next.
    const std::string note = forward ? RedoStep(history_).AfterNote : UndoStep(history_).BeforeNote;
    if (forward)
        Redo(history_, s);
    else
        Undo(history_, s);
    const QStringList parts = Q(note).split(QChar('\n'));
    std::array<QString, 2> captions = {editor_.Caption(1), editor_.Caption(2)};
    if (parts.size() >= 3) {
        captions = {parts[0], parts[1]};
        titleNote_ = parts[2];
    }
    // A change that still belongs to the old gesture then starts a new step instead of amending a
    // restored one.
    gesture_ = 0;
    // Every window that follows the instrument hears of it (the settings
    // window, the sample view); the history does not record it again.
    restoring_ = true;
    editor_.Replace(s, {}, &captions);
    restoring_ = false;
    ShowTitle();
    note_ = Note();
    Refresh();
}

void EditMenu::Replace(const InstrumentState& s, const std::string& name, const QString& titleNote)
{
    if (editor_.Held())
        return;
    editor_.Flush(); // what was not yet told is a step of its own
    // Set after the flush, or a step told by the flush would take this title.
    nextTitleNote_ = titleNote;
    editor_.Replace(s, name);
    // Still set if the editor told of no change; it must not reach a later step.
    nextTitleNote_.clear();
}

void EditMenu::Randomise(std::uint64_t seed)
{
    HourGlass hourGlass;
    Replace(RandomInstrument(seed), "Randomise", QStringLiteral("seed %1").arg(seed));
}

void EditMenu::Mutate(std::uint64_t seed)
{
    if (editor_.Held())
        return;
    HourGlass hourGlass;
    // The seed still tells where the sound came from.
    QString note = titleNote_;
    // "seed 7" becomes "seed 7 (mutated)" and stays so when mutated again; an empty note stays
    // empty.
    if (!note.isEmpty() && !note.endsWith(QStringLiteral("(mutated)")))
        note += QStringLiteral(" (mutated)");
    Replace(tph::Mutate(editor_.Told(), seed), "Mutate", note);
}

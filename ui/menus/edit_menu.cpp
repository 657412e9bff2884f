#include "menus/edit_menu.h"

#include "ui_main_window.h"

#include "dialogs/error_box.h"
#include "edit/randomise.h"
#include "windows/shape_editor.h"
#include "windows/main_window.h"
#include "dsp/wave_kind.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <array>
#include <random>

using namespace tph;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

EditMenu::EditMenu(MainWindow& form)
    : QObject(&form), form_(form), prog_(form.prog()), editor_(prog_.Editor)
{
    Ui::MainWindow& u = *form.form();
    menu_ = new QMenu(QStringLiteral("&Edit"), &form);
    menu_->setObjectName(QStringLiteral("Edit1"));
    u.MainMenu1->insertMenu(u.Oscillator1->menuAction(), menu_);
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
        Mutate((static_cast<std::uint64_t>(rd()) << 32) | rd());
    });
    connect(menu_, &QMenu::aboutToShow, this, &EditMenu::Refresh);

    connect(&editor_, &InstrumentEditor::Changed, this, &EditMenu::OnChanged);
    qApp->installEventFilter(this);
    note_ = Note();
    Refresh();
}

EditMenu::~EditMenu() { qApp->removeEventFilter(this); }

bool EditMenu::Blocked() const
{
    const ShapeEditor* editor = prog_.Shape;
    return editor && editor->isVisible();
}

QAbstractSlider* EditMenu::DraggedSlider()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractSlider* s : top->findChildren<QAbstractSlider*>())
            if (s->isSliderDown()) {
                if (!watchedSliders_.contains(s)) {
                    watchedSliders_.insert(s);
                    connect(s, &QAbstractSlider::sliderReleased, this, [this, s] {
                        if (openWidget_ == s)
                            Close();
                    });
                    connect(s, &QObject::destroyed, this, [this, s] { watchedSliders_.remove(s); });
                }
                return s;
            }
    return nullptr;
}

std::string EditMenu::Note() const
{
    return (editor_.Caption(1) + QChar('\n') + editor_.Caption(2) + QChar('\n') + titleNote_).toStdString();
}

void EditMenu::ShowTitle() { emit TitleNoteChanged(titleNote_); }

void EditMenu::OnChanged(const InstrumentState& before, const InstrumentState& after, const std::string& name)
{
    if (restoring_)
        return;
    if (!titleNote_.isEmpty()) {
        // The seed no longer names what the window holds.
        titleNote_.clear();
        ShowTitle();
    }
    const std::string note = Note();
    // A command's step ends with it.
    const bool command = name != ChangeName(before, after);

    Gesture g = Gesture::None;
    QObject* widget = nullptr;
    if (Blocked() || shapeClosing_) {
        g = Gesture::ShapeEditor;
        widget = prog_.Shape;
    } else if (QAbstractSlider* s = DraggedSlider()) {
        g = Gesture::Drag;
        widget = s;
    } else if (pressedSlider_) {
        g = Gesture::Drag;
        widget = pressedSlider_;
    } else if (typingIn_) {
        g = Gesture::Typing;
        widget = typingIn_;
    }
    const bool topIsLast = CanUndo(history_) && history_.Done == history_.Steps.size();
    const bool merge = g != Gesture::None && g == open_ && widget == openWidget_ && topIsLast &&
                       (g != Gesture::Typing || history_.Steps.back().Name == name);
    if (merge) {
        AmendStep(history_, before, after, note);
    } else {
        std::string stepName = name;
        if (g == Gesture::ShapeEditor)
            stepName = prog_.Shape->EditOsc() == 2
                           ? "Oscillator 2 Shape"
                           : "Oscillator 1 Shape";
        RecordStep(history_, before, after, stepName, note_, note);
        open_ = g;
        openWidget_ = widget;
    }
    if (committing_)
        EndTyping();
    if (shapeClosing_ || (command && !merge))
        Close();
    shapeClosing_ = false;
    note_ = note;
    justRecorded_ = !merge;
    QTimer::singleShot(0, this, [this] { justRecorded_ = false; });
    Refresh();
}

bool EditMenu::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A box of the main window would take Ctrl+Z for its own text; the
        // user means the instrument.
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && box->window() == &form_) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y))
                return true;
        }
        break;
    case QEvent::KeyPress:
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            if (typingIn_ != box) {
                Close();
                committing_ = false;
            }
            typingIn_ = box;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                Commit();
        } else if (watched->isWidgetType()) {
            typingIn_ = nullptr;
            Close();
        }
        break;
    case QEvent::FocusOut:
        if (watched == typingIn_)
            Commit();
        break;
    case QEvent::MouseButtonPress:
        if (watched->isWidgetType() && watched != typingIn_) {
            typingIn_ = nullptr;
            if (open_ != Gesture::ShapeEditor)
                Close();
        }
        // Holding an arrow or the page area down repeats: one step too.
        if (auto* slider = qobject_cast<QAbstractSlider*>(watched))
            pressedSlider_ = slider;
        break;
    case QEvent::MouseButtonRelease:
        if (watched == pressedSlider_) {
            if (openWidget_ == watched && open_ == Gesture::Drag)
                Close();
            pressedSlider_ = nullptr;
        }
        break;
    // Windows also show and hide while they are being destroyed: nothing of
    // theirs is called from here.
    case QEvent::Show:
        if (watched->inherits("ShapeEditor"))
            QTimer::singleShot(0, this, &EditMenu::Refresh);
        break;
    case QEvent::Hide:
        if (watched->inherits("ShapeEditor"))
            QTimer::singleShot(0, this, &EditMenu::Refresh);
        if (watched->inherits("ShapeEditor") && open_ == Gesture::ShapeEditor) {
            shapeClosing_ = true;
            QTimer::singleShot(0, this, [this] {
                if (shapeClosing_)
                    Close();
                shapeClosing_ = false;
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void EditMenu::Commit()
{
    committing_ = true;
    QTimer::singleShot(0, this, [this] {
        if (committing_)
            EndTyping();
    });
}

void EditMenu::EndTyping()
{
    if (open_ == Gesture::Typing)
        Close();
    typingIn_ = nullptr;
    committing_ = false;
}

void EditMenu::Refresh()
{
    const bool blocked = Blocked();
    undo_->setText(CanUndo(history_) ? Q("&Undo " + UndoStep(history_).Name) : QStringLiteral("&Undo"));
    redo_->setText(CanRedo(history_) ? Q("&Redo " + RedoStep(history_).Name) : QStringLiteral("&Redo"));
    undo_->setEnabled(CanUndo(history_) && !blocked);
    redo_->setEnabled(CanRedo(history_) && !blocked);
    randomise_->setEnabled(!blocked);
    mutate_->setEnabled(!blocked);
}

void EditMenu::Restore(const InstrumentState& s, const std::string& note, const std::string& name)
{
    const QStringList parts = Q(note).split(QChar('\n'));
    std::array<QString, 2> captions = {editor_.Caption(1), editor_.Caption(2)};
    if (parts.size() >= 3) {
        captions = {parts[0], parts[1]};
        titleNote_ = parts[2];
    }
    Close();
    // Every window that follows the instrument hears of it (the settings
    // window, the sample view); the history does not record it from there.
    restoring_ = true;
    editor_.Replace(s, name, &captions);
    restoring_ = false;
    ShowTitle();
    note_ = Note();
    Refresh();
}

void EditMenu::UndoClick() { Travel(false); }
void EditMenu::RedoClick() { Travel(true); }

void EditMenu::Travel(bool forward)
{
    editor_.Flush();
    if (Blocked() || !(forward ? CanRedo(history_) : CanUndo(history_)))
        return;
    InstrumentState s = editor_.Told();
    const std::string note = forward ? RedoStep(history_).AfterNote : UndoStep(history_).BeforeNote;
    if (forward)
        Redo(history_, s);
    else
        Undo(history_, s);
    Restore(s, note, {});
}

void EditMenu::Replace(const InstrumentState& s, const std::string& name, const QString& titleNote)
{
    if (Blocked())
        return;
    editor_.Flush(); // what was not yet seen is a step of its own
    auto caption = [this, &s](int osc) {
        const char* c = LabelCaption(osc == 1 ? s.Instrument.Osc1Kind : s.Instrument.Osc2Kind);
        return c ? QString::fromLatin1(c) : editor_.Caption(osc);
    };
    const std::string note =
        (caption(1) + QChar('\n') + caption(2) + QChar('\n') + titleNote).toStdString();
    const InstrumentState before = editor_.Told();
    const std::string beforeNote = note_;
    Restore(s, note, name);
    RecordStep(history_, before, s, name, beforeNote, note);
    Close();
    Refresh();
}

void EditMenu::Randomise(std::uint64_t seed)
{
    HourGlass hourGlass;
    Replace(RandomInstrument(seed), "Randomise", QStringLiteral("seed %1").arg(seed));
}

void EditMenu::Mutate(std::uint64_t seed)
{
    if (Blocked())
        return;
    HourGlass hourGlass;
    // The seed still tells where the sound came from.
    QString note = titleNote_;
    if (!note.isEmpty() && !note.endsWith(QStringLiteral("(mutated)")))
        note += QStringLiteral(" (mutated)");
    Replace(tph::Mutate(editor_.Told(), seed), "Mutate", note);
}

/*
 * Shows the instrument's rendered sample in a window of its own, plays it, and lets the computer
 * keyboard or a MIDI input play it as notes. An edit asks for a new render; the result comes back
 * by signal, goes to the canvas and the fact labels, and is handed to the MIDI input. With zones
 * on, a second result brings one sample per zone, and the picture switches between these and the
 * instrument's own sample. A hidden window puts rendering off until it is shown, unless a MIDI
 * input needs the notes. The window's place is kept in the settings.
 */
#include "windows/sample_view.h"

#include "ui_sample_view.h"

#include "audio/audition.h"
#include "model/instrument_editor.h"
#include "view/elided_label.h"
#include "view/keyboard_piano.h"
#include "view/live_zones.h"
#include "preview/note_samples.h"
#include "preview/piano_notes.h"
#include "edit/program.h"
#include "view/sample_canvas.h"
#include "desktop/sample_drag.h"
#include "core/note_name.h"
#include "midi/midi_input.h"
#include "desktop/window_place.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The program's settings, beside the export options and the recent files.
QSettings Settings() { return QSettings(); }

// Read and written under the same key: changing one makes the program forget what users have
// saved.
const QString kGeometryKey = QStringLiteral("SampleView/geometry");
const QString kPlayOnChangeKey = QStringLiteral("SampleView/playOnChange");

} // namespace

// Finds a frame for a window of `size` next to `main`: first a side with room for all of it, then
// the side where it can stay largest without going below `minimum`, and last a place that may
// cover the main window. On a 1920 x 1080 screen with a 600 x 550 main window at (100, 100), the
// right room starts at x = 708 and is 1212 wide, so an 800 x 400 window goes to (708, 100).
QRect PlaceBeside(const QRect& main, const QSize& size, const QRect& screen, const QSize& minimum)
{
    const int gap = 8;
    // The order is both the preference and the index into `rooms`.
    enum Side { Right, Left, Below, Above };
    // QRect's right() and bottom() are the last pixel inside, hence the + 1 and - 1. A main window
    // that reaches the screen's edge gives a room of zero or negative width or height, which the
    // size tests below turn down.
    const QRect rooms[] = {
        QRect(QPoint(main.right() + 1 + gap, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(main.left() - 1 - gap, screen.bottom())),
        QRect(QPoint(screen.left(), main.bottom() + 1 + gap), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), main.top() - 1 - gap)),
    };
    // In a room, as near the main window's edge and its top or left as it goes.
    auto placed = [&](int side, const QSize& s) {
        const QRect& room = rooms[side];
        // std::clamp needs its lower bound not above its upper one; the inner max keeps that true
        // even for a size larger than the room.
        const int x = std::clamp(main.left(), room.left(), std::max(room.left(), room.right() + 1 - s.width()));
        const int y = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - s.height()));
        switch (side) {
        case Right:
            return QRect(QPoint(room.left(), y), s);
        case Left:
            return QRect(QPoint(room.right() + 1 - s.width(), y), s);
        case Below:
            return QRect(QPoint(x, room.top()), s);
        default:
            return QRect(QPoint(x, room.bottom() + 1 - s.height()), s);
        }
    };
    for (int side = Right; side <= Above; ++side)
        if (rooms[side].width() >= size.width() && rooms[side].height() >= size.height())
            return placed(side, size);
    int best = -1;
    QSize bestSize;
    for (int side = Right; side <= Above; ++side) {
        // A room of negative size makes `s` negative too, and the max with 1 drops it even when
        // `minimum` is empty.
        const QSize s = size.boundedTo(rooms[side].size());
        if (s.width() < std::max(1, minimum.width()) || s.height() < std::max(1, minimum.height()))
            continue;
        // Only a strictly larger area wins, so on a tie the earlier side stays.
        if (best < 0 || s.width() * s.height() > bestSize.width() * bestSize.height()) {
            best = side;
            bestSize = s;
        }
    }
    if (best >= 0)
        return placed(best, bestSize);
    // The right-hand place, pulled back until it fits: with a screen 1024 wide, a room starting at
    // 908 and a window 500 wide, x becomes 524. For a window larger than the screen the outer max
    // keeps its top left corner visible.
    const QPoint at(std::max(screen.left(), std::min(rooms[Right].left(), screen.right() + 1 - size.width())),
                    std::max(screen.top(), std::min(main.top(), screen.bottom() + 1 - size.height())));
    return QRect(at, size);
}

SampleView::SampleView(Program& prog, FormatSource format, QWidget* parent)
    : QWidget(parent, Qt::Window), prog_(prog), format_(std::move(format)), ui_(std::make_unique<Ui::SampleView>()),
      render_(new LiveRender(this)), audition_(new Audition(this)), piano_(new KeyboardPiano(this))
{
    // The widgets exist only after this call, so everything that touches `ui_` follows it.
    ui_->setupUi(this);
    // The sample shown can be dragged out as a WAVE file, as from the main window.
    ui_->ButtonRow->insertWidget(ui_->ButtonRow->indexOf(ui_->PlayOnChange) + 1, new SampleDragHandle(prog_, this));
    notes_ = new ElidedLabel(this);
    notes_->setObjectName(QStringLiteral("NotesLabel"));
    notes_->hide();
    ui_->FactsRow->insertWidget(ui_->FactsRow->indexOf(ui_->OctaveLabel) + 1, notes_);
    ui_->HintLabel->SetParts(QStringLiteral("  "));
    setFocusProxy(ui_->Canvas);
    // Set before `toggled` is connected further down, so restoring the setting does not write it
    // back.
    ui_->PlayOnChange->setChecked(Settings().value(kPlayOnChangeKey, false).toBool());

    // Each edit starts this timer again, so it fires once, when no edit has come for kSettleMs.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    playhead_.setInterval(30);

    connect(&prog.Editor, &InstrumentEditor::Changed, this, [this] { Changed(); });
    connect(render_, &LiveRender::Rendered, this, [this](std::shared_ptr<const RenderedSample> s) { Show(s); });
    connect(render_, &LiveRender::ZonesRendered, this,
            [this](std::shared_ptr<const RenderedZones> z) { ShowZones(std::move(z)); });
    // Entry 0 is the instrument and zone i is entry i + 1, so entry 0 gives -1. `activated` comes
    // only from the user's choice, so ShowZone setting the index does not call itself again.
    connect(ui_->ZoneBox, &QComboBox::activated, this, [this](int i) { ShowZone(i - 1); });
    // A click leaves the keyboard with the piano. Given the keyboard by its
    // mnemonic or Tab, the chooser keeps the arrows and Tab, the piano the
    // rest.
    ui_->ZoneBox->installEventFilter(this);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (!ui_->PlayOnChange->isChecked())
            return;
        // Playing needs both the pause in the edits and the finished render, in either order. If
        // the newest render is already in the picture no further signal will come, so it goes
        // through Show again here; otherwise Show plays it on arrival.
        playWhenReady_ = true;
        if (!render_->Busy() && Canvas()->Sample() && Canvas()->Sample()->Generation == render_->Latest())
            Show(Canvas()->Sample());
    });
    connect(ui_->PlayButton, &QPushButton::clicked, this, [this] { PlayStop(); });
    connect(ui_->FitButton, &QPushButton::clicked, this, [this] { Canvas()->Fit(); });
    connect(Canvas(), &SampleCanvas::ViewChanged, this, [this] { UpdatePositionBar(); });
    connect(ui_->PositionBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!movingBar_)
            Canvas()->ScrollTo(v);
    });
    UpdatePositionBar();
    connect(ui_->PlayOnChange, &QCheckBox::toggled, this,
            [](bool on) { Settings().setValue(kPlayOnChangeKey, on); });
    connect(audition_, &Audition::Message, this, [this](const QString& t) { Canvas()->SetMessage(t); });
    connect(audition_, &Audition::Stopped, this, [this] {
        Canvas()->SetPlayhead(std::nullopt);
        playhead_.stop();
        UpdatePlayButton();
    });
    connect(&playhead_, &QTimer::timeout, this, [this] {
        if (audition_->Playing())
            Canvas()->SetPlayhead(audition_->Position());
    });
    connect(piano_, &KeyboardPiano::OctaveChanged, this,
            [this](int o) { ui_->OctaveLabel->setText(QStringLiteral("Octave: %1").arg(o)); });
    // The signal tells only of later changes, so the first text is set by hand.
    ui_->OctaveLabel->setText(QStringLiteral("Octave: %1").arg(piano_->Octave()));
    notesShown_.setInterval(50);
    connect(&notesShown_, &QTimer::timeout, this, [this] {
        QStringList names;
        // Polled, and compared with the notes of the last round: only a note that has just begun
        // moves the picture. A held note therefore does not undo a zone the user picks meanwhile.
        const std::vector<int> sounding = audition_->SoundingNotes();
        for (int note : sounding) {
            names << QString::fromStdString(tph::NoteName(note));
            // A MIDI keyboard's notes, too, show the zone they play.
            if (std::find(sounding_.begin(), sounding_.end(), note) == sounding_.end())
                FollowNote(note);
        }
        sounding_ = sounding;
        const QString text = names.isEmpty() ? QString() : QStringLiteral("Notes: ") + names.join(QLatin1Char(' '));
        if (notes_->text() != text) {
            notes_->setText(text);
            notes_->setVisible(!text.isEmpty()); // hidden, it takes no room in the row
        }
    });
    notesShown_.start();
}

// The first input stays for the view's life and later calls do nothing. The input must outlive the
// view, whose destructor still calls it.
void SampleView::AttachMidi(MidiInput& input)
{
    if (midi_)
        return;
    midi_ = &input;
    midi_->SetTarget(audition_);
    audition_->SetNotesExpected(true);
    // A current sample can be handed over at once; otherwise the render asked for here brings it
    // through Show.
    if (const auto& s = Canvas()->Sample(); s && s->Ok() && !stale_)
        TellMidi();
    else
        Refresh();
}

SampleView::~SampleView()
{
    // `audition_` is a child and is deleted after this body, so the input must let go of it first.
    if (midi_)
        midi_->SetTarget(nullptr);
    // The program ends with the window still open.
    if (isVisible())
        SavePlace();
}

SampleCanvas* SampleView::Canvas() const { return ui_->Canvas; }

// Shown only zoomed in, in values: the longest sample (500 s) fits an int.
void SampleView::UpdatePositionBar()
{
    const SampleCanvas* c = Canvas();
    // Rounded up, so a partly visible value counts as visible.
    const int visible = static_cast<int>(std::ceil(c->VisibleValues()));
    const int length = static_cast<int>(c->Length());
    // Setting the range or the value emits valueChanged. The flag keeps that from scrolling the
    // canvas to the bar's rounded position.
    movingBar_ = true;
    // The range ends where the last value reaches the right edge: 44100 values with 10000 visible
    // give 0 to 34100, a page of 10000 and a step of 1000.
    ui_->PositionBar->setRange(0, std::max(0, length - visible));
    ui_->PositionBar->setPageStep(std::max(1, visible));
    ui_->PositionBar->setSingleStep(std::max(1, visible / 10));
    ui_->PositionBar->setValue(static_cast<int>(std::lround(c->FirstValue())));
    movingBar_ = false;
    ui_->PositionBar->setVisible(!c->Fitted());
}

// Asks for a render of the present state and brings the zone row in line with the export format.
// The old picture stays until the results come to Show and ShowZones.
void SampleView::Refresh()
{
    stale_ = false;
    const tph::ExportFormat format = format_ ? format_() : tph::ExportFormat{};
    const bool wasOn = zonesOn_;
    zonesOn_ = format.Zones.On();
    if (!zonesOn_) {
        // Dropped before ShowZone, which then falls back to the instrument's own sample.
        zones_.reset();
        if (shown_ >= 0)
            ShowZone(-1);
    }
    ui_->ZoneRow->setVisible(zonesOn_);
    // Only when zones have just come on: on a later refresh the list and the chosen zone stay
    // until ShowZones replaces them.
    if (zonesOn_ && !wasOn) {
        ui_->ZoneBox->clear();
        ui_->ZoneBox->addItem(QStringLiteral("Instrument"));
    }
    ShowZoneLabel();
    render_->Request(CaptureState(prog_), format);
}

void SampleView::Changed()
{
    if (!isVisible()) {
        // Hidden, it renders only for the MIDI input's notes.
        if (midi_)
            Refresh();
        else
            stale_ = true;
        return;
    }
    Refresh();
    // Calls off a play still waiting for an earlier edit; the timer started next asks for it anew.
    playWhenReady_ = false;
    settle_.start();
}

// Puts a sample in the picture and its figures in the labels, without changing which one is chosen
// or what plays.
void SampleView::Display(const std::shared_ptr<const RenderedSample>& sample)
{
    if (!sample->Ok()) {
        Canvas()->SetError(QString::fromStdString(sample->Error));
        return;
    }
    Canvas()->SetSample(sample);
    // A negative loop point becomes 0 first, since converting -1 to size_t would give a huge
    // index.
    if (sample->Loop)
        Canvas()->SetLoop(static_cast<std::size_t>(std::max<std::int64_t>(0, sample->Loop->Start)),
                          static_cast<std::size_t>(std::max<std::int64_t>(0, sample->Loop->End)));
    else
        Canvas()->SetLoop(std::nullopt, std::nullopt);
    ShowFacts(*sample);
}

void SampleView::Show(std::shared_ptr<const RenderedSample> sample)
{
    // Kept even while a zone is in the picture, so that ShowZone(-1) has the instrument's sample
    // to go back to.
    own_ = sample;
    if (!sample->Ok()) {
        Canvas()->SetError(QString::fromStdString(sample->Error));
        playWhenReady_ = false;
        return;
    }
    // A zone in the picture stays there until the new zones come.
    if (shown_ < 0)
        Display(sample);
    TellMidi();
    if (playWhenReady_ && !settle_.isActive()) {
        playWhenReady_ = false;
        audition_->Play(sample->Overview.Shared());
        playhead_.start();
        UpdatePlayButton();
    }
}

void SampleView::ShowZones(std::shared_ptr<const RenderedZones> zones)
{
    // Zones may have been turned off while this result was on its way.
    if (!zonesOn_)
        return;
    // The zone of the same note stays in the picture.
    int keep = -1;
    // Looked up by note, as the index may shift: if C4 was zone 1 and the new set starts at C4,
    // `keep` is 0. This must come before `zones_` is replaced.
    if (shown_ >= 0 && zones_) {
        const int note = zones_->Notes[static_cast<std::size_t>(shown_)];
        const auto at = std::find(zones->Notes.begin(), zones->Notes.end(), note);
        if (at != zones->Notes.end())
            keep = static_cast<int>(at - zones->Notes.begin());
    }
    zones_ = std::move(zones);
    ui_->ZoneBox->clear();
    ui_->ZoneBox->addItem(QStringLiteral("Instrument"));
    for (std::size_t i = 0; i < zones_->Notes.size(); ++i) {
        const QString name = QString::fromStdString(tph::NoteName(zones_->Notes[i]));
        // A refused zone keeps its entry, so the entries stay in step with the indexes of
        // `Samples`.
        ui_->ZoneBox->addItem(zones_->Samples[i]->Ok() ? name : name + QStringLiteral(" (refused)"));
    }
    // Needed even for -1: clearing the box lost its selection, and the label still speaks of the
    // old zones.
    ShowZone(keep);
    TellMidi();
}

void SampleView::ShowZone(int index)
{
    // Any index without a zone, or no zones at all, means the instrument, so `shown_` is either -1
    // or valid for `zones_`.
    if (!zones_ || index < 0 || index >= static_cast<int>(zones_->Samples.size()))
        index = -1;
    shown_ = index;
    ui_->ZoneBox->setCurrentIndex(index + 1);
    if (index >= 0)
        Display(zones_->Samples[static_cast<std::size_t>(index)]);
    else if (own_)
        Display(own_);
    ShowZoneLabel();
}

// The order of the cases matters: the first one catches zones not yet there, so the later ones may
// use `zones_`.
void SampleView::ShowZoneLabel()
{
    QString text;
    if (zonesOn_ && !zones_) {
        text = QStringLiteral("Zones: rendering");
    } else if (zonesOn_ && !zones_->Error.empty()) {
        // The engine says it as the command line does.
        QString why = QString::fromStdString(zones_->Error);
        // Cuts the option's name, so "--zones: X" reads "No zones: X".
        if (const QString option = QStringLiteral("--zones: "); why.startsWith(option))
            why = why.mid(option.size());
        text = QStringLiteral("No zones: ") + why;
    } else if (zonesOn_ && shown_ >= 0) {
        const RenderedSample& zone = *zones_->Samples[static_cast<std::size_t>(shown_)];
        const QString name = QString::fromStdString(tph::NoteName(zones_->Notes[static_cast<std::size_t>(shown_)]));
        text = zone.Ok() ? QStringLiteral("Zone %1 (%2 Hz)").arg(name).arg(zone.RootHz, 0, 'f', 2)
                         : QStringLiteral("Zone %1: refused").arg(name);
    } else if (zonesOn_) {
        text = QStringLiteral("%1 zones; each key plays and shows its own").arg(zones_->KeyZones.size());
    }
    ui_->ZoneLabel->setText(text);
}

// What a key plays: the zones if there are some, else the sample in the picture at its own root
// pitch, else an empty set. The result is never null, and sharing it keeps the samples alive when
// a new render replaces them here.
std::shared_ptr<const tph::NoteSamples> SampleView::Notes() const
{
    if (zonesOn_ && zones_ && zones_->Keys->Zones() > 0)
        return zones_->Keys;
    if (const auto& s = Canvas()->Sample(); s && s->Ok())
        return std::make_shared<const tph::NoteSamples>(tph::NoteSample{s->Overview.Shared(), s->RootHz});
    return std::make_shared<const tph::NoteSamples>();
}

void SampleView::TellMidi()
{
    if (midi_)
        midi_->SetNotes(Notes());
}

void SampleView::FollowNote(int note)
{
    if (!zonesOn_ || !zones_)
        return;
    // A negative zone means the note has none, and the picture stays; a zone already shown is not
    // drawn again.
    if (const int zone = zones_->ZoneOf(note); zone >= 0 && zone != shown_)
        ShowZone(zone);
}

void SampleView::ShowFacts(const RenderedSample& sample)
{
    const tph::SampleFacts& f = sample.Facts;
    ui_->LengthLabel->setText(QStringLiteral("Length: %1 values, %2 s")
                                  .arg(static_cast<qulonglong>(f.Length))
                                  .arg(static_cast<double>(f.Length) / tph::RenderRate, 0, 'f', 3));
    // A peak of zero has no finite level in decibels, so infinity is shown as silence.
    const double db = tph::PeakDbfs(f.Peak);
    ui_->PeakLabel->setText(std::isinf(db) ? QStringLiteral("Peak: silent")
                                           : QStringLiteral("Peak: %1 dBFS").arg(db, 0, 'f', 2));
    ui_->ClipLabel->setText(QStringLiteral("Clipped: %1").arg(static_cast<qulonglong>(f.Clipped)));
    // Starts from the view's own palette each time, so the red goes away once nothing clips.
    QPalette pal = palette();
    if (f.Clipped > 0)
        pal.setColor(QPalette::WindowText, Qt::red);
    ui_->ClipLabel->setPalette(pal);
}

void SampleView::UpdatePlayButton()
{
    ui_->PlayButton->setText(audition_->Playing() ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
}

// Plays what is in the picture, be it a zone or the instrument; a refused or absent sample starts
// nothing.
void SampleView::PlayStop()
{
    if (audition_->Playing()) {
        audition_->Stop();
    } else if (const auto& s = Canvas()->Sample(); s && s->Ok()) {
        audition_->Play(s->Overview.Shared());
        playhead_.start();
    }
    UpdatePlayButton();
}

// The piano's held keys are dropped as well, so it does not go on counting them as down after the
// sound has ended.
void SampleView::StopAll()
{
    audition_->Stop();
    audition_->SoundOff();
    piano_->ReleaseAll();
    UpdatePlayButton();
}

// The view's own keys come first, the piano gets the rest, and what the piano does not handle goes
// to the base class. Shift does not count against `plain`, so a plus typed with Shift still zooms.
void SampleView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && key == Qt::Key_Space) {
        // Holding Space would otherwise switch between play and stop with every repeat; the
        // repeats are still accepted below.
        if (!event->isAutoRepeat())
            PlayStop();
    } else if (key == Qt::Key_Escape) {
        StopAll();
    } else if (plain && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        Canvas()->ZoomAroundPointer(1.5);
    } else if (plain && key == Qt::Key_Minus) {
        Canvas()->ZoomAroundPointer(1 / 1.5);
    } else if (plain && key == Qt::Key_Home) {
        Canvas()->Fit();
    } else {
        bool handled = false;
        const int note = piano_->Press(*event, handled);
        if (!handled) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A key may be handled without giving a note; it is then accepted and nothing sounds.
        if (note >= 0) {
            // Held in a local because `n` refers into it.
            const std::shared_ptr<const tph::NoteSamples> notes = Notes();
            if (const tph::NoteSample& n = notes->For(note); n.Values) {
                audition_->NoteOn(note, n.Values, tph::NoteRate(note, n.RootHz));
                FollowNote(note);
            }
        }
    }
    event->accept();
}

void SampleView::keyReleaseEvent(QKeyEvent* event)
{
    // Negative when the released key ends no note; the base class then gets the event.
    const int note = piano_->Release(*event);
    if (note < 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    audition_->NoteOff(note);
    event->accept();
}

bool SampleView::event(QEvent* event)
{
    // Keys held when the window loses the keyboard would never be released.
    if (event->type() == QEvent::WindowDeactivate) {
        // The notes are ended before ReleaseAll, which empties the list they are read from.
        for (int note : piano_->HeldNotes())
            audition_->NoteOff(note);
        piano_->ReleaseAll();
    }
    // Space, Escape and the piano keys are the view's, not shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send the key as an ordinary press. With Ctrl, Alt or
        // Meta it stays a shortcut.
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool SampleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ZoneBox && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(event);
        // With Alt the key stays with the chooser, so Alt+Down can still open the list.
        const bool chooser = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Tab ||
                             k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::AltModifier);
        if (!chooser) {
            if (event->type() == QEvent::KeyPress)
                keyPressEvent(k);
            else
                keyReleaseEvent(k);
            // Keeps the box from seeing the key, which it would take as a search for an entry by
            // its first letters.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only the first show places the window; later ones leave it where the user had it.
void SampleView::PlaceOnce()
{
    if (!placed_) {
        placed_ = true;
        RestorePlace();
    }
}

void SampleView::showEvent(QShowEvent* event)
{
    PlaceOnce();
    QWidget::showEvent(event);
    // Makes up for edits that came while the window was hidden.
    if (stale_)
        Refresh();
}

void SampleView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Saved on every hide, which covers closing too; the destructor sees to a window still open at
    // the end.
    SavePlace();
    StopAll();
    audition_->Release();
}

void SampleView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A close that was refused leaves the window open, so nothing is announced.
    if (event->isAccepted())
        emit Closed();
}

void SampleView::RestorePlace()
{
    // Before the first show the layout has not yet given the window its size.
    layout()->activate();
    // Its least size has room for the zone row, hidden until zones are on:
    // showing that never makes the window larger, out of its place.
    const QSize least = minimumSizeHint();
    const QSize row = ui_->ZoneRow->minimumSizeHint();
    const QMargins margins = layout()->contentsMargins();
    // A hidden row is not part of `least`, so its height and one spacing are added: 300 with a row
    // of 24 and a spacing of 6 gives 330. A visible row is already counted.
    setMinimumSize(std::max(least.width(), row.width() + margins.left() + margins.right()),
                   least.height() + (ui_->ZoneRow->isHidden() ? row.height() + layout()->spacing() : 0));
    // A place from an earlier run goes before the one beside the main window. The least size is
    // set above so that it holds in both cases.
    if (RestoreBoundedGeometry(this, Settings().value(kGeometryKey).toByteArray()))
        return;
    QWidget* main = parentWidget();
    if (!main)
        return;
    const QScreen* screen = main->screen();
    // The frame is what must not overlap; the window's own size is less by
    // the window manager's borders.
    // Before the first show they are not known: allow for generous ones.
    QSize borders = frameGeometry().size() - size();
    if (!isVisible() && borders.isNull())
        borders = QSize(2 * kBorderAllowance, kTitleAllowance);
    const QRect frame = PlaceBeside(main->frameGeometry(), frameGeometry().size(),
                                    screen ? screen->availableGeometry() : QRect(QPoint(0, 0), frameGeometry().size()),
                                    minimumSize() + borders);
    // resize() sets the inside and move() the frame's corner, so the borders come off the size but
    // not off the position.
    resize(frame.size() - borders);
    move(frame.topLeft());
}

void SampleView::SavePlace() { Settings().setValue(kGeometryKey, saveGeometry()); }

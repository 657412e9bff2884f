// The "Sample View" window: the whole sample the instrument renders, redrawn
// after every change, auditioned from memory and playable from the keyboard.
#pragma once

#include "view/live_render.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class SampleView;
}

struct Program;
class Audition;
class InstrumentEditor;
class KeyboardPiano;
class MidiInput;
class QLabel;
class SampleCanvas;
struct RenderedZones;
namespace tph {
class NoteSamples;
}

// Where a window of `size` goes beside the main window's frame, never over
// it: on its right, else on its left, else below, else above it, within the
// screen; where it fits nowhere whole, made smaller (down to `minimum`) on the
// side with the most room. Only a screen too small for even that puts it over
// the main window, on the right as far as the screen goes.
QRect PlaceBeside(const QRect& mainFrame, const QSize& size, const QRect& screen, const QSize& minimum = {});

class SampleView : public QWidget {
    Q_OBJECT
public:
    // After an edit, this long without another one counts as settled.
    static constexpr int kSettleMs = 150;

    // `format` tells the export options, whose loop is marked and whose
    // tuning gives the piano its pitch.
    using FormatSource = std::function<tph::ExportFormat()>;
    SampleView(Program& prog, FormatSource format, QWidget* parent = nullptr);
    ~SampleView() override;

    Ui::SampleView* form() const { return ui_.get(); }
    SampleCanvas* Canvas() const;
    Audition& Player() const { return *audition_; }
    LiveRender& Renderer() const { return *render_; }
    KeyboardPiano& Piano() const { return *piano_; }

    // Play or stop the sample, as Space and the button do.
    void PlayStop();
    // Its size and place, stored or beside the main window, once: before the
    // window is first shown, where the window manager takes them.
    void PlaceOnce();
    void StopAll();
    // Renders again now (the export options changed, say).
    void Refresh();
    // Plays the MIDI input's notes, and renders for them while hidden.
    void AttachMidi(MidiInput& input);

    // What each key plays now: the zones where the export options have them
    // (once rendered), else the sample shown.
    std::shared_ptr<const tph::NoteSamples> Notes() const;
    // The zones of the newest rendering that has them; null with zones off.
    const std::shared_ptr<const RenderedZones>& Zones() const { return zones_; }
    // Shows zone `index` of Zones(), or the instrument itself for -1.
    void ShowZone(int index);
    int ShownZone() const { return shown_; }

signals:
    // The window was closed by its user.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed();
    void Show(std::shared_ptr<const RenderedSample> sample);
    void ShowZones(std::shared_ptr<const RenderedZones> zones);
    // Puts `sample` in the picture and its figures below it.
    void Display(const std::shared_ptr<const RenderedSample>& sample);
    void ShowZoneLabel();
    void TellMidi();
    // A note has started: the view shows the zone it plays.
    void FollowNote(int note);
    void ShowFacts(const RenderedSample& sample);
    void UpdatePlayButton();
    void UpdatePositionBar();
    void RestorePlace();
    void SavePlace();

    Program& prog_;
    FormatSource format_;
    std::unique_ptr<Ui::SampleView> ui_;
    LiveRender* render_;
    Audition* audition_;
    KeyboardPiano* piano_;
    QTimer settle_;
    QTimer playhead_;
    QPointer<MidiInput> midi_;
    QLabel* notes_;  // the notes sounding
    QTimer notesShown_;
    std::vector<int> sounding_;
    bool zonesOn_ = false;
    std::shared_ptr<const RenderedSample> own_;    // the instrument's own rendering, newest
    std::shared_ptr<const RenderedZones> zones_;
    int shown_ = -1; // the zone in the picture, -1 for the instrument itself
    bool movingBar_ = false; // the bar follows the picture, not the other way round
    bool stale_ = true;         // the instrument changed while hidden
    bool playWhenReady_ = false; // the settled edit's sample plays once it is there
    bool placed_ = false;
};

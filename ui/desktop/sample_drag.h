// Dragging the current sample out of the program: it is rendered as a WAVE
// file into the user's cache folder, and that file is what is dropped into
// a file manager or another program.
#pragma once

#include "edit/program.h"
#include "files/own_folder.h"

#include <QLabel>
#include <QPoint>
#include <QString>

#include <chrono>
#include <string>

class QMenuBar;

// Where the dragged samples are kept: "drag" in the user's cache folder.
QString SampleDragFolder();

// That folder, checked and open; when it is refused (a link, another user's)
// a line says why and a private temporary folder, made once a run, serves
// instead.
tph::OwnFolder OpenSampleDragFolder();

// The file name a dragged sample gets: the instrument's name, trailing
// spaces dropped and characters a file manager may refuse replaced, ".wav".
QString SampleDragFileName(const tph::TInstrumentRec& instrument);

// Renders the current sample into a new folder of its own in `root` and
// returns the WAVE file's path; the folder goes when the program ends. A
// failed rendering leaves no folder behind and raises the error, as does a
// refused `root`.
QString RenderDragSample(const Program& prog, const tph::OwnFolder& root);

// Removes the folders in `root` that a rendering made and that are older
// than `age`: the receiving program has had time to copy them.
void RemoveDragSamples(const tph::OwnFolder& root, std::chrono::seconds age);

// Renders the sample and runs the drag from `source` (also for other views
// of the sample); errors are raised.
void StartSampleDrag(QWidget* source, const Program& prog);

// Puts a handle into the right-hand corner of the menu bar, without making
// the bar (and so a fixed-size window) any taller.
void PutSampleDragHandle(QMenuBar* bar, const Program& prog);

// A small handle that starts the drag when pulled.
class SampleDragHandle : public QLabel {
    Q_OBJECT
public:
    SampleDragHandle(const Program& prog, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const Program& prog_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

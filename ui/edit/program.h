// The state the program's windows share for the whole run.
#pragma once

#include "model/instrument_editor.h"
#include "render/renderer.h"
#include "render/task_pool.h"

#include <string>

class MainWindow;
class AboutWindow;
class ShapeEditor;
class InstrumentSettingsWindow;
class ContributorsWindow;

struct Program {
    // The instrument every window edits.
    InstrumentEditor Editor;
    std::string WorkDir;
    // Saving a sample and the preview render on every processor.
    tph::RenderOptions Rendering{tph::OnlineCores()};

    // Created in this order at start-up, the main window first.
    MainWindow* Main = nullptr;
    AboutWindow* About = nullptr;
    ShapeEditor* Shape = nullptr;
    InstrumentSettingsWindow* InstrumentSettings = nullptr;
    ContributorsWindow* Contributors = nullptr;
};

inline const tph::InstrumentState& CaptureState(const Program& prog) { return prog.Editor.State(); }

// The state the program's windows share for the whole run.
#pragma once

#include "core/instrument.h"
#include "render/renderer.h"
#include "render/task_pool.h"
#include "core/wavetable.h"

#include <string>

class MainWindow;
class AboutWindow;
class ShapeEditor;
class InstrumentSettingsWindow;
class ContributorsWindow;

struct Program {
    tph::TInstrumentRec Instrument{};
    tph::WaveTable WaveTable1{};
    tph::WaveTable WaveTable2{};
    std::string WorkDir;
    // Saving a sample and the preview render on every processor.
    tph::RenderOptions Rendering{tph::OnlineCores()};

    // Created in this order at start-up, the main window first.
    MainWindow* Form1 = nullptr;
    AboutWindow* AboutTessaphon = nullptr;
    ShapeEditor* Settaggi1 = nullptr;
    InstrumentSettingsWindow* InstrumentSettings = nullptr;
    ContributorsWindow* Form2 = nullptr;

    tph::WaveTable& Table(int osc) { return osc == 1 ? WaveTable1 : WaveTable2; }
};

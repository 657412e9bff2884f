// The state the program's windows share for the whole run.
#pragma once

#include "instrument.h"
#include "renderer.h"
#include "task_pool.h"
#include "wavetable.h"

#include <string>

class TForm1;
class TAboutTessaphon;
class TSettaggi1;
class TInstrumentSettings;
class TForm2;

struct Program {
    tph::TInstrumentRec Instrument{};
    tph::WaveTable WaveTable1{};
    tph::WaveTable WaveTable2{};
    std::string WorkDir;
    // Saving a sample and the preview render on every processor.
    tph::RenderOptions Rendering{tph::OnlineCores()};

    // Created in this order at start-up, the main window first.
    TForm1* Form1 = nullptr;
    TAboutTessaphon* AboutTessaphon = nullptr;
    TSettaggi1* Settaggi1 = nullptr;
    TInstrumentSettings* InstrumentSettings = nullptr;
    TForm2* Form2 = nullptr;

    tph::WaveTable& Table(int osc) { return osc == 1 ? WaveTable1 : WaveTable2; }
};

// File > Export Variations: seeded takes of the instrument, each written as
// Save As Sample writes the instrument, to the chosen name numbered.
#pragma once

#include "core/instrument_state.h"
#include "dialogs/file_dialog.h"
#include "dialogs/replace_question.h"
#include "formats/export_format.h"
#include "render/renderer.h"
#include "windows/variations_dialog.h"

#include <map>
#include <optional>
#include <string>

class QWidget;

class VariationsExport {
public:
    explicit VariationsExport(QWidget* parent);

    // Asks for the count and seed, then for the name; asks before replacing
    // a file it did not write itself, and writes nothing when refused.
    // Raises what a write raises, naming the file; the files before it stay.
    void Run(const tph::InstrumentState& patch, const tph::ExportFormat& options, const tph::RenderOptions& rendering,
             const std::optional<OwnFile>& openInstrument);

    FileDialog Save;

private:
    QWidget* parent_;
    VariationsChoice last_;
    std::map<std::string, OwnFile> written_;
};

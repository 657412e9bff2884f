/*
 * Builds the filters for opening an instrument, with the sample patterns taken from the container
 * table, so a container added there with a patch place is listed too.
 */
#include "dialogs/instrument_open.h"

#include "formats/containers/container_table.h"

using namespace tph;

QStringList InstrumentFilters()
{
    QStringList samples;
    for (const ContainerFacts& c : Containers())
        if (c.Patch != PatchPlace::None)
            samples << QStringLiteral("*") + QString::fromStdString(DialogExtension(c));
    return {QStringLiteral("Tessaphon 1.0 Instrument (*.TPH)"),
            QStringLiteral("Sample with its patch (%1)").arg(samples.join(QLatin1Char(' '))),
            QStringLiteral("All files (*)")};
}

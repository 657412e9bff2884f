#include "files/instrument_file.h"

#include "core/errors.h"
#include "files/out_file.h"
#include "files/posix_file.h"

#include <cstring>

namespace tph {

void LoadInstrument(const std::string& path, TInstrumentRec& rec)
{
    unsigned char image[InstrumentRecSize];
    if (ReadFilePrefix(path, image, sizeof image) < sizeof image)
        throw InOutError(ioReadBeyondEnd);
    std::memcpy(&rec, image, sizeof image);
}

void SaveInstrument(const std::string& path, const TInstrumentRec& rec)
{
    OutFile out(path);
    out.Write(&rec, sizeof rec);
    out.Commit();
}

} // namespace tph

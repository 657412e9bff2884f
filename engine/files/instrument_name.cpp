/*
 * Judges a name by its text alone; setting bit 0x20 turns ASCII capitals into small letters.
 */
#include "files/instrument_name.h"

#include <filesystem>

namespace tph {

bool IsInstrumentFileName(std::string_view name)
{
    const std::string ext = std::filesystem::path(name).extension().string();
    return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'p' &&
           (ext[3] | 0x20) == 'h';
}

} // namespace tph

// Which names are instrument files' names.
#pragma once

#include <string_view>

namespace tph {

// A name whose extension is .tph in any letter case ("bell.TPH"); a name
// that is only ".tph" has no extension.
bool IsInstrumentFileName(std::string_view name);

} // namespace tph

// Case folded in ASCII only: names in files and on the command line are
// ASCII, and the locale must not change what matches.
#pragma once

#include <string>
#include <string_view>

namespace tph {

inline std::string AsciiLower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

} // namespace tph

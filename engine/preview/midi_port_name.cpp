/*
 * Matches port names in two passes: exact over the whole list, then with trailing numbers stripped
 * from both sides. The exact pass must finish first, or a port earlier in the list differing only
 * in numbers would win.
 */
#include "preview/midi_port_name.h"

namespace tph {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the run of digits that ends at `end` starts; `end` when there is none.
std::size_t DigitsBefore(std::string_view s, std::size_t end)
{
    std::size_t i = end;
    while (i > 0 && IsDigit(s[i - 1]))
        --i;
    return i;
}

} // namespace

std::string WithoutPortNumbers(std::string_view name)
{
    const std::size_t port = DigitsBefore(name, name.size());
    if (port == name.size() || port == 0 || name[port - 1] != ':')
        return std::string(name);
    // For "Keys 24:0", port is 8 and client becomes 5, so the cut before the space leaves "Keys".
    const std::size_t client = DigitsBefore(name, port - 1);
    if (client == port - 1 || client == 0 || name[client - 1] != ' ')
        return std::string(name);
    return std::string(name.substr(0, client - 1));
}

int FindPort(const std::vector<std::string>& names, std::string_view wanted)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return static_cast<int>(i);
    const std::string loose = WithoutPortNumbers(wanted);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (WithoutPortNumbers(names[i]) == loose)
            return static_cast<int>(i);
    return -1;
}

} // namespace tph

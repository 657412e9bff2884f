/*
 * Turns a whole instrument into one byte string of fixed size and back. Both functions walk the
 * parts in the same order, so a change to one has to be made in the other. The record is copied as
 * it lies in memory, while table entries are taken apart and rebuilt with shifts, whatever the
 * machine's byte order.
 */
#include "files/session_file.h"

#include <cstring>

namespace tph {

namespace {
constexpr char Magic[8] = {'T', 'P', 'H', 'S', 'E', 'S', 'S', '1'};
constexpr std::size_t TableBytes = WaveTableLength * 4;
constexpr std::size_t SessionSize = sizeof Magic + InstrumentRecSize + 2 * TableBytes;
} // namespace

std::vector<std::uint8_t> EncodeSession(const InstrumentState& s)
{
    std::vector<std::uint8_t> b;
    b.reserve(SessionSize);
    for (char c : Magic)
        b.push_back(static_cast<std::uint8_t>(c));
    const auto* rec = reinterpret_cast<const std::uint8_t*>(&s.Instrument);
    for (std::size_t i = 0; i < InstrumentRecSize; ++i)
        b.push_back(rec[i]);
    for (const WaveTable* t : {&s.WaveTable1, &s.WaveTable2})
        for (std::int32_t v : *t) {
            // Shifted as unsigned: -2 becomes 0xFFFFFFFE and is written FE FF FF FF.
            const auto u = static_cast<std::uint32_t>(v);
            for (int k = 0; k < 4; ++k)
                b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
        }
    return b;
}

std::optional<InstrumentState> DecodeSession(const std::vector<std::uint8_t>& bytes, std::string& why)
{
    // The size is compared first, so that memcmp and the unchecked reads below stay inside the
    // bytes.
    if (bytes.size() != SessionSize || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) {
        why = "not a Tessaphon session file";
        return std::nullopt;
    }
    InstrumentState s;
    std::size_t at = sizeof Magic;
    std::memcpy(&s.Instrument, bytes.data() + at, InstrumentRecSize);
    at += InstrumentRecSize;
    for (WaveTable* t : {&s.WaveTable1, &s.WaveTable2})
        for (std::int32_t& v : *t) {
            std::uint32_t u = 0;
            for (int k = 0; k < 4; ++k)
                u |= static_cast<std::uint32_t>(bytes[at++]) << (8 * k);
            v = static_cast<std::int32_t>(u);
        }
    return s;
}

} // namespace tph

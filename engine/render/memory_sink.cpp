#include "render/memory_sink.h"

#include <cstring>

namespace tph {

void MemorySink::Write(const void* data, std::size_t size)
{
    if (stop_ && stop_())
        throw Stopped{};
    const std::size_t at = values_.size();
    values_.resize(at + size / 2);
    std::memcpy(values_.data() + at, data, size / 2 * 2); // the renderer's values, as the machine holds them
}

} // namespace tph

// A sink that keeps the rendered values in memory.
#pragma once

#include "render/renderer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tph {

class MemorySink final : public SampleSink {
public:
    // What Write throws when `stop` answers true: the rendering ends between
    // two blocks.
    struct Stopped {};

    // `stop`, when given, is asked before each block is kept.
    explicit MemorySink(std::vector<std::int16_t>& values, std::function<bool()> stop = {})
        : values_(values), stop_(std::move(stop))
    {
    }
    void Write(const void* data, std::size_t size) override;

private:
    std::vector<std::int16_t>& values_;
    std::function<bool()> stop_;
};

} // namespace tph

// Delta coding of sample values: each stored as its difference from the
// value before it, wrapping around modulo the width of T.
#pragma once

namespace tph {

// `last` is the previous value itself (0 before the first), never the
// stored difference.
template <typename T>
T NextDelta(T value, T& last)
{
    const T delta = static_cast<T>(value - last);
    last = value;
    return delta;
}

} // namespace tph

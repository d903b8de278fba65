#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>

// Record fields that are plain ints take wire numbers that may be wider; out-of-range values saturate
// rather than wrap into a different meaning.
inline int narrowToInt(qint64 v)
{
    return static_cast<int>(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

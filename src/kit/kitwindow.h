#pragma once

#include <QtGlobal>

namespace Kit {

// The inside test of the drawn buttons: all four comparisons strict, so the
// first column and row count as outside, the last ones (w - 1, h - 1) inside.
constexpr bool strictlyInside(qint64 x, qint64 y, qint64 width, qint64 height)
{
    return 0 < x && x < width && 0 < y && y < height;
}

} // namespace Kit

#pragma once

// The median of a case's rounds, the figure the benchmarks report.

#include <algorithm>
#include <vector>

namespace BenchFigures {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace BenchFigures

// The median the benchmarks report: of an odd count the middle value, of
// an even count the mean of the two middle ones; 0 of none.
#pragma once

#include <algorithm>
#include <vector>

namespace reelsmith::bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace reelsmith::bench

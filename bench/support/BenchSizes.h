#pragma once
// What the benches that run at several sizes share: the sizes from SIZES
// (comma-separated counts) and the median of a round's figures.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// The counts in SIZES, else those in fallback (same form).
inline std::vector<int> Sizes(const char* fallback) {
  const char* text = std::getenv("SIZES");
  std::string s = text && *text ? text : fallback;
  std::vector<int> out;
  for (size_t at = 0; at <= s.size();) {
    size_t end = std::min(s.find(',', at), s.size());
    int n = std::atoi(s.substr(at, end - at).c_str());
    if (n > 0) out.push_back(n);
    at = end + 1;
  }
  return out;
}

// ROUNDS when it is a positive count, else fallback.
inline int Rounds(int fallback) {
  const char* text = std::getenv("ROUNDS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench

/*
 * Small stateless computations, plus a scope guard whose destructor runs a stored callback and
 * swallows whatever it throws.
 */
#include "run_records.h"

#include <cmath>

namespace qen {

OverheadScope::~OverheadScope() {
  if (!stop_) return;
  try {
    stop_();
  } catch (...) {
    /* a timing failure never escapes the end of a scope */
  }
  stop_ = nullptr;
}

// a = 200 and b = 210 give 0.05; a = 0 and b = 3 give 3, so nothing is divided by zero.
double relativeGap(double a, double b) {
  double diff = std::fabs(b - a);
  if ((a > 0 && b < 0) || (a < 0 && b > 0) || std::fabs(a) < 1e-9) return diff;
  return diff / std::fabs(a);
}

// The end is reached at nine tenths of maximum: 45 of 100 gives 0.5, 95 gives 1.
double scrollTrackFraction(int maximum, int track) {
  if (maximum <= 0) return 0;
  double f = static_cast<double>(track) / maximum / 0.9;
  return f > 1 ? 1 : f;
}

std::vector<std::string> splitString(const std::string &text, const std::string &sep) {
  std::vector<std::string> out;
  // An empty separator would match without moving from forward, and the loop would not end.
  if (sep.empty()) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  size_t from = 0;
  for (;;) {
    size_t at = text.find(sep, from);
    std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!piece.empty()) out.push_back(piece);
    if (at == std::string::npos) break;
    from = at + sep.size();
  }
  return out;
}

} // namespace qen

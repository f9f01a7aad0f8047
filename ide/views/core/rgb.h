/* A colour as (red, green, blue), shared by the views. */
#ifndef QEN_VIEWS_RGB_H
#define QEN_VIEWS_RGB_H

#include <cstdint>

namespace qen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb &o) const { return !(*this == o); }
};

} // namespace qen

#endif

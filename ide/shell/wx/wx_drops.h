/*
 * A drop target's answer (the core's effect) as the toolkit's drag result:
 * what the toolkit's drag can carry of it.
 */
#ifndef QEN_WX_DROPS_H
#define QEN_WX_DROPS_H

#include <wx/dnd.h>

#include "text_drops.h"

namespace qen {

inline wxDragResult dragResultOf(DropEffect answer) {
  switch (carriedEffect(answer)) {
  case DropEffect::Copy: return wxDragCopy;
  case DropEffect::Move: return wxDragMove;
  case DropEffect::Link: return wxDragLink;
  case DropEffect::None: break;
  }
  return wxDragNone;
}

} // namespace qen

#endif

/*
** The "IIS" tab: the listing of the irreducible infeasible subsets that the
** matrix optimisation found (texts with their places, fonts and colours,
** for the window to draw), its scrolling, and the "Write Out" button's
** files of each subset in the formats chosen.
*/
#ifndef QEN_VIEWS_IIS_VIEW_H
#define QEN_VIEWS_IIS_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "matrix_optimise.h"

namespace qen {

struct IisText {
  int x, y;
  std::string text;
  bool bold;
  uint32_t rgb;  /* 0xRRGGBB */
};
struct IisListing {
  std::vector<IisText> texts;
  std::vector<int> lineYs;  /* lines across the window */
  int contentHeight = 0;
};

/* recorded: an optimisation has been recorded (else only the frame) */
IisListing layoutIisListing(const IisData &d, bool recorded, int clientHeight);

/* "MAT" check box: 0 unchecked, 1 MPS, 2 hex MPS */
struct IisFormats {
  int mat = 0;
  bool lp = false, csv = false;
};
/* Writes every subset's files named <problem name>_iis_<n>[.lp|.csv];
   returns the status text. */
std::string writeIisFiles(TRNSprob p, int count, const IisFormats &f);

} // namespace qen

#endif

/*
** Page layout of a printed list.
*/
#include "list_print.h"

#include <cstdio>

namespace qen {

std::string ListPrintJob::pageLabel(int page, int pages) const {
  /* the page text holds two integer fields: the page and the page count */
  std::string out;
  int field = 0;
  for (size_t i = 0; i < pageText.size(); ++i) {
    if (pageText[i] == '%' && i + 1 < pageText.size() && pageText[i + 1] == 'd' && field < 2) {
      out += std::to_string(field++ == 0 ? page : pages);
      ++i;
    } else if (pageText[i] == '%' && i + 1 < pageText.size() && pageText[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += pageText[i];
    }
  }
  return out;
}

int printPageCount(int rows, int rowsPerPage) {
  if (rowsPerPage <= 0) return 1;
  int pages = (rows + rowsPerPage - 1) / rowsPerPage;
  return pages < 1 ? 1 : pages;
}

ListPrintLayout layoutListPrint(const ListPrintJob &job, double pageWidth, double pageHeight,
                                double unitsPerMm, double textHeight, double titleBlock) {
  ListPrintLayout L;
  L.left = job.marginLeft * unitsPerMm;
  L.top = job.marginTop * unitsPerMm;
  L.right = pageWidth - job.marginRight * unitsPerMm;
  L.bottom = pageHeight - job.marginBottom * unitsPerMm;
  L.rowHeight = textHeight + 4;
  L.titleBlockHeight = titleBlock;
  double total = 0;
  for (const PrintColumn &c : job.columns) total += c.width;
  double width = L.right - L.left, run = 0;
  for (const PrintColumn &c : job.columns) {
    run += c.width;
    L.columnRight.push_back(total > 0 ? L.left + run * width / total : L.left);
  }
  double height = (L.bottom - L.top) - titleBlock - L.rowHeight;
  L.rowsPerPage = static_cast<int>(height / (L.rowHeight + 1)) - 1;
  if (L.rowsPerPage < 1) L.rowsPerPage = 1;  /* a page shows at least one row */
  L.pages = printPageCount(static_cast<int>(job.rows.size()), L.rowsPerPage);
  return L;
}

} // namespace qen

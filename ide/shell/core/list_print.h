/*
** Printing a list as a table: the page layout (margins, the title block,
** the heading row, rows per page, page count, column positions scaled to
** the printable width) and which rows each page shows. The window layer
** measures texts in its fonts and draws what this computes.
*/
#ifndef QEN_CORE_LIST_PRINT_H
#define QEN_CORE_LIST_PRINT_H

#include <string>
#include <vector>

namespace qen {

enum ColumnAlign { AlignLeft, AlignRight, AlignCentre };

struct PrintColumn {
  std::string heading;  /* at most 128 characters */
  ColumnAlign align = AlignLeft;
  int width = 0;        /* the list's width; scaled when printing starts */
};

struct ListPrintJob {
  std::string title, pageText = "Page %d of %d", footer;
  std::string documentTitle = "senza nome";
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;  /* mm */
  std::vector<PrintColumn> columns;
  std::vector<std::vector<std::string>> rows;
  /* false when there is nothing to print (no rows or no columns) */
  bool prepare() const { return !rows.empty() && !columns.empty(); }
  /* the page text of page p */
  std::string pageLabel(int page, int pages) const;
};

/* What printing starts with, in device units. */
struct ListPrintLayout {
  double left = 0, top = 0, right = 0, bottom = 0;  /* the printable area */
  double rowHeight = 0, titleBlockHeight = 0;
  std::vector<double> columnRight;  /* running sums scaled to the printable width */
  int rowsPerPage = 0, pages = 0;
  /* rows shown on page p (1-based): [first, first + rowsPerPage), clipped to count */
  int firstRow(int page) const { return (page - 1) * rowsPerPage; }
};

/* Lays out a job on a page of pageWidth x pageHeight device units at
   unitsPerMm; textHeight is the height of "X" in the body font,
   titleBlock the measured height of the wrapped title and page text. */
ListPrintLayout layoutListPrint(const ListPrintJob &job, double pageWidth, double pageHeight,
                                double unitsPerMm, double textHeight, double titleBlock);

/* the pages for a number of rows at rowsPerPage (at least 1) */
int printPageCount(int rows, int rowsPerPage);

} // namespace qen

#endif

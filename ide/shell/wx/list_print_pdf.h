/*
** Printing a list. No printer is set up on the machines this runs on, so a
** job is printed to a PDF file (cairo's PDF surface, A4 portrait) with the
** core's page layout: the title and page text, the heading row, the rows
** of each page in grid lines and the footer.
*/
#ifndef QEN_WX_LIST_PRINT_PDF_H
#define QEN_WX_LIST_PRINT_PDF_H

#include <string>

#include "list_print.h"

class wxWindow;

namespace qen {

/* Writes the job to a PDF file; the number of pages, 0 when nothing was
   printed (nothing to print, or the file could not be written). */
int printListToPdf(const ListPrintJob &job, const std::string &path);
/* The print command: asks for the output file (the print-to-file path),
   then prints. False when cancelled or nothing was printed. */
bool printList(wxWindow *parent, const ListPrintJob &job);

} // namespace qen

#endif

/*
** Printing a list with the core's page layout (A4 portrait): the title and
** page text, the heading row, the rows of each page in grid lines and the
** footer. The print command goes through the toolkit's print dialog (the
** printers there are, or its PDF file, with a page range); the PDF writer
** of its own is cairo's PDF surface.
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
/* The print command: the print dialog, then the pages it asks for. False
   when there is nothing to print or the dialog was cancelled. */
bool printList(wxWindow *parent, const ListPrintJob &job);

} // namespace qen

#endif

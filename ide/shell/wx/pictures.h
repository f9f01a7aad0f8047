/*
** The IDE's pictures of identifier kinds, sections and modules, drawn from
** what the core says each index shows (pictureLook in symbol_tips.h): an
** image list whose index i is picture i, for the trees and lists that show
** identifiers. Each caller gets a list of its own to hand to its control.
*/
#ifndef QEN_WX_PICTURES_H
#define QEN_WX_PICTURES_H

#include <wx/bitmap.h>
#include <wx/imaglist.h>

namespace qen {

/* picture index (0 .. kPictureCount - 1), on white; an empty white square
   for an index without a picture */
wxBitmap pictureBitmap(int index);
/* a new image list of every picture, white as the mask colour */
wxImageList *newPictureList();
/* the index a control shows for a picture index: -1 when there is none */
int pictureImage(int index);

} // namespace qen

#endif

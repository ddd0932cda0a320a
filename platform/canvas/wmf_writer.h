// Windows metafiles (WMF) holding one bitmap: the placeable (Aldus) header, the metafile header,
// window origin and extent, one META_STRETCHDIB record and the end record. Older programs read
// pictures in this form that they cannot read as EMF.
#pragma once

#include <string>

#include "platform/image/image.h"

namespace rs {

// A placeable WMF of the picture's size (one unit per pixel, 96 units per inch) drawing the
// picture as a 24-bit DIB. Sizes beyond the format's 16-bit coordinates throw ImageError.
std::string WritePlaceableWmf(const Image& picture);

}  // namespace rs

// Rendering an object that is neither text nor a line into the picture an export grid shows in
// its cell: a bitmap (white paper, one pixel per report unit) or a metafile.
#pragma once

#include <string>

#include "engine/model/view.h"
#include "platform/image/image.h"

namespace rs {
class FontService;
}

namespace rs::engine {

struct IEMPicture {
  bool metafile = false;
  Image image;       // when !metafile
  std::string emf;   // when metafile; empty when the drawing failed
  // How far the picture starts left of / above the object, when its drawing reaches beyond the
  // object (a shadow, a pen wider than the object, arrow heads).
  double shift_x = 0, shift_y = 0;
};

// Draws `view`, placed at (left, top) on the page, at scale 1. A frame with sides draws without its width (the grid shows it as cell
// borders); a line keeps its pen.
IEMPicture RenderIEMPicture(const TfrxView& view, double left, double top, bool as_metafile, FontService& fonts);

}  // namespace rs::engine

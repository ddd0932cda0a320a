// The vector picture of a view: its drawing recorded as an enhanced metafile, for the filters
// that embed vectors (PDF and SVG translators play it back) or pictures of objects.
#pragma once

#include <string>

#include "engine/model/view.h"
#include "platform/canvas/geometry.h"

namespace rs {
class FontService;
}

namespace rs::engine {

struct VectorPicture {
  std::string metafile;  // EMF bytes; the picture frame is `bounds`, one unit per 96-dpi pixel
  RectF bounds;          // GetRealBounds of the view: where the picture goes on the page
};

// Draws the view at scale 1 into a metafile whose frame is exactly its real bounds.
VectorPicture DrawVectorPicture(const TfrxView& view, FontService& fonts);

}  // namespace rs::engine

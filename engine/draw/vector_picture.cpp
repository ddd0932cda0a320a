#include "engine/draw/vector_picture.h"

#include <algorithm>

#include "engine/draw/draw_view.h"
#include "platform/canvas/emf_canvas.h"

namespace rs::engine {

VectorPicture DrawVectorPicture(const TfrxView& view, FontService& fonts) {
  VectorPicture picture;
  picture.bounds = GetRealBounds(view);
  const double width = std::max(1.0, picture.bounds.Width()), height = std::max(1.0, picture.bounds.Height());
  EmfCanvas::Options options;
  options.description = view.ClassName() + std::string(" ") + view.Name;
  EmfCanvas canvas(fonts, width, height, options);
  Draw(view, canvas, 1, 1, -picture.bounds.left, -picture.bounds.top);
  picture.metafile = canvas.Finish();
  return picture;
}

}  // namespace rs::engine

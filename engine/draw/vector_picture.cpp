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
  // Text as characters: other programs that open the picture (office suites, browsers' helpers)
  // draw those with their own fonts, while glyph indices only mean something with our fonts.
  options.text_mode = EmfCanvas::TextMode::kCharacters;
  options.description = view.ClassName() + std::string(" ") + view.Name;
  EmfCanvas canvas(fonts, width, height, options);
  Draw(view, canvas, 1, 1, -picture.bounds.left, -picture.bounds.top);
  picture.metafile = canvas.Finish();
  return picture;
}

}  // namespace rs::engine

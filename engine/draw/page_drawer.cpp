/*
 * Chooses and orders the views of a page and paints them. DrawPage fills the page area white at
 * the given scale and offset, then passes each view from PageViews to Draw with the same scale and
 * offset. PageViews walks all descendants of the page, keeps only exported views, and moves page
 * background pictures to the front.
 */
#include "engine/draw/page_drawer.h"

#include "engine/draw/draw_view.h"
#include "engine/model/views.h"

namespace rs::engine {

bool IsPageBackground(const TfrxView& view) {
  // Both are required: a view with the background name that is not a picture is drawn in document
  // order.
  return view.Name == kPageBackgroundName && dynamic_cast<const TfrxPictureView*>(&view);
}

bool IsExported(const TfrxView& view, bool export_not_printable) {
  return view.ExportVisible() && (view.Printable || export_not_printable);
}

std::vector<const TfrxView*> PageViews(const TfrxReportPage& page, bool export_not_printable) {
  std::vector<const TfrxView*> views;
  ForEachDescendant(page, [&](const TfrxComponent& c) {
    auto* view = dynamic_cast<const TfrxView*>(&c);
    if (!view || !IsExported(*view, export_not_printable)) return;
    // Each background goes to the front, so several backgrounds end up in reverse document order.
    if (IsPageBackground(*view)) views.insert(views.begin(), view);
    else views.push_back(view);
  });
  return views;
}

void DrawPage(const TfrxReportPage& page, Canvas& canvas, double scale_x, double scale_y, double offset_x,
              double offset_y, bool export_not_printable) {
  // Save and Restore keep the null pen and white brush from reaching the views.
  canvas.Save();
  canvas.SetPen({kBlack, 0, PenStyle::kNull});
  canvas.SetBrush({kWhite, BrushStyle::kSolid});
  // The paper is the page size times the scale: a 100 × 200 page at scale 2 with offset (0, 300)
  // covers {0, 300, 200, 700}.
  canvas.DrawRectangle({offset_x, offset_y, offset_x + page.Width * scale_x, offset_y + page.Height * scale_y});
  canvas.Restore();
  for (const TfrxView* view : PageViews(page, export_not_printable)) Draw(*view, canvas, scale_x, scale_y, offset_x, offset_y);
}

}  // namespace rs::engine

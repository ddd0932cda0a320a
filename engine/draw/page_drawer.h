// Drawing a prepared page: white paper, then the page background picture, then every view of
// the bands in order, at a scale and offset like Draw (draw_view.h).
#pragma once

#include <vector>

#include "engine/model/report_page.h"
#include "engine/model/view.h"
#include "platform/canvas/canvas.h"

namespace rs::engine {

// The name of the picture view that is the page's background.
inline constexpr const char* kPageBackgroundName = "_pagebackground";
bool IsPageBackground(const TfrxView& view);

// Whether an export draws the view: visible for export, and printable unless
// `export_not_printable` asks for the others too.
bool IsExported(const TfrxView& view, bool export_not_printable);

// The views of a page in drawing order: the background picture first, then document order.
std::vector<const TfrxView*> PageViews(const TfrxReportPage& page, bool export_not_printable);

void DrawPage(const TfrxReportPage& page, Canvas& canvas, double scale_x, double scale_y, double offset_x,
              double offset_y, bool export_not_printable = false);

}  // namespace rs::engine

// Cell formats (XFs) and fonts of a workbook made from the grid styles of a report page.
//
// TfrxBiffStyles caches, per conversion, the workbook format of each grid style in four
// variants (with or without a background fill, left-to-right or right-to-left), so a style
// becomes a workbook format once per sheet; the workbook shares equal formats across sheets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/layout/html_tags.h"
#include "engine/model/appearance.h"
#include "exports/matrix/iem_style.h"
#include "exports/xls/biff_font.h"
#include "exports/xls/biff_xf.h"

namespace rs::engine {
struct FormatSettings;
}

namespace rs::xls {

class TBiffWorkbook;

// The BIFF8 line style of a frame line: none at a width of about 0, thin, medium or thick (the
// thicker choice at a boundary), dashed, dotted, double, hair.
std::uint8_t BiffLineStyle(engine::TfrxFrameStyle style, double width);
// Text rotation in degrees as an XF stores it: 1-90 up, 91-180 for -1 to -90 down, else 0.
std::uint8_t BiffRotation(int degrees);

// The font of a report font (with `charset`, a script and a colour) added to the workbook.
TBiffFont MakeBiffFont(TBiffWorkbook& wb, const engine::TfrxFont& font, int charset,
                       engine::HtmlScript script = engine::HtmlScript::kNormal);

// The cell format of a grid style, added to the workbook with its font and number format.
// `tsw` is the width of three blanks in pixels (indent steps).
TBiffXF MakeBiffXF(TBiffWorkbook& wb, const engine::TfrxIEMStyle& style, bool background, bool rtl, double tsw,
                   const engine::FormatSettings& locale);

class TfrxBiffStyles {
 public:
  TfrxBiffStyles(TBiffWorkbook& wb, int styles_count, double tsw, const engine::FormatSettings& locale);
  // The XF index for the style (15 when there is none).
  int Get(const engine::TfrxIEMStyle* style, int style_index, bool background, bool rtl);

 private:
  TBiffWorkbook& wb_;
  std::vector<int> cache_;
  double tsw_;
  const engine::FormatSettings& locale_;
};

}  // namespace rs::xls

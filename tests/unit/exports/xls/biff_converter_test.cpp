// The converter's window over the grid and its sheet options: sheets that go on where a grid is
// wider or longer than a sheet holds, grid lines, row height scale, fitting to the paper.
#include "exports/xls/biff_converter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/xls/biff_sheet.h"
#include "exports/xls/biff_workbook.h"

namespace rs::xls {
namespace {

using engine::PreparedPagesBuilder;
using engine::TfrxIEMatrix;
using engine::TfrxMemoView;

// A grid of rows × cols memos, each `w` × 20 units, with "r,c" in each.
std::unique_ptr<TfrxIEMatrix> Grid(int rows, int cols, double w = 50) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<engine::TfrxMasterData>(0, rows * 20);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) b.View<TfrxMemoView>(c * w, r * 20, w, 20).Text = std::to_string(r) + "," + std::to_string(c);
  const engine::TfrxPreparedPages pages = b.Finish();
  auto m = std::make_unique<TfrxIEMatrix>();
  m->Inaccuracy = 1;
  const auto page = pages.GetPage(0);
  engine::ForEachDescendant(*page, [&](const engine::TfrxComponent& c) {
    if (auto* v = dynamic_cast<const engine::TfrxView*>(&c)) m->AddObject(*v);
  });
  m->Prepare();
  return m;
}

TfrxBiffPageOptions Options(TBiffWorkbook& wb, TfrxIEMatrix& m) {
  TfrxBiffPageOptions o;
  o.Matrix = &m;
  o.WorkBook = &wb;
  o.ZCW = 8;
  return o;
}

std::string TextAt(TBiffWorkbook& wb, const TBiffSheet& sheet, int row, int col) {
  auto it = sheet.Rows().find(row);
  if (it == sheet.Rows().end()) return "?";
  for (const TBiffCell& c : it->second.Cells)
    if (c.Col == col) return c.Kind == TBiffCellKind::kText ? std::string(wb.String(static_cast<int>(c.Sst)).Data.begin(), wb.String(static_cast<int>(c.Sst)).Data.end()) : "";
  return "?";
}

TEST(BiffConverter, LongerGridsGoOnInFurtherSheets) {
  TBiffWorkbook wb;
  auto m = Grid(25, 2);
  TfrxBiffConverter converter(Options(wb, *m));
  converter.Options.PageId = 4;
  const auto sheets = converter.GetSheets(9);  // ten rows a sheet
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0]->Bounds().LR, 9);
  EXPECT_EQ(sheets[2]->Bounds().LR, 4);
  EXPECT_EQ(TextAt(wb, *sheets[1], 0, 0), "10,0");
  EXPECT_EQ(TextAt(wb, *sheets[2], 4, 1), "24,1");
  for (const auto& s : sheets) EXPECT_EQ(s->Name, "Page 4") << "the workbook numbers the names that repeat";
}

TEST(BiffConverter, OneSheetHoldsAtMost255Columns) {
  TBiffWorkbook wb;
  auto m = Grid(1, 260, 12);
  TfrxBiffConverter converter(Options(wb, *m));
  const auto sheets = converter.GetSheets(65534);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0]->Bounds().LC, 254);
  EXPECT_EQ(sheets[0]->ColInfos().size(), 255u);
  EXPECT_EQ(TextAt(wb, *sheets[1], 0, 0), "0,255");
  EXPECT_EQ(sheets[1]->Bounds().LC, 4);
}

TEST(BiffConverter, SheetOptions) {
  TBiffWorkbook wb;
  auto m = Grid(3, 4, 100);
  TfrxBiffPageOptions o = Options(wb, *m);
  o.GridLines = false;
  o.RHScale = 2;
  o.Page.PaperWidth = 100;  // 80 mm printable: about 302 of the grid's 400 pixels
  o.Page.PaperSize = 200;   // not a paper code the sheet knows
  o.FitPages = true;
  const auto sheet = TfrxBiffConverter(o).GetSheet(65534);
  EXPECT_EQ(sheet->View.Options & kWindow2GridLines, 0);
  EXPECT_EQ(sheet->Rows().at(0).Height, 20 * 15 * 2);
  EXPECT_EQ(sheet->PageSetup.Size, 9);
  const double f = 80.0 / ((4 + 400) / 96.0 * 25.4);
  EXPECT_EQ(sheet->ColInfos().at(0).Width, static_cast<int>(std::lround(f * 100 * 256 / 8)));
  o.FitPages = false;
  o.GridLines = true;
  const auto plain = TfrxBiffConverter(o).GetSheet(65534);
  EXPECT_EQ(plain->ColInfos().at(0).Width, 100 * 256 / 8);
  EXPECT_NE(plain->View.Options & kWindow2GridLines, 0);
}

}  // namespace
}  // namespace rs::xls

/*
 * Checks how TfrxIEMatrix turns report views into a grid of cells for table-like exports. Objects
 * go in through AddObject, which already converts them (lines to bordered cells, shapes, shadows,
 * pictures, wrapped text) and assigns shared styles; AddPage closes a page and shifts later
 * objects below it. Prepare then builds the grid: it collects edges, merges close ones, splits
 * rows taller than the limit, splits covered objects into fragments, trims frames and can drop
 * empty rows. The getters read the finished grid, and picture objects fetch their images back from
 * the matrix's picture cache.
 */
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include <filesystem>
#include <unistd.h>

#include "engine/export/picture_cache.h"
#include "engine/layout/text_measurer.h"
#include "engine/layout/word_wrap.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

// Position and size in the same units as the view fields; Memo and Picture copy them onto a view
// unchanged.
struct Rect {
  double left, top, width, height;
};

// Only the geometry and the text are set, so every other look field keeps its default, which lets
// cases differ by one field at a time.
TfrxMemoView Memo(const Rect& r, const std::string& text = "") {
  TfrxMemoView m;
  m.Left = r.left, m.Top = r.top, m.Width = r.width, m.Height = r.height;
  m.Text = text;
  return m;
}

// The grid as text: one string per row, a digit per cell (the object id), "." for no object.
std::vector<std::string> Grid(const TfrxIEMatrix& m) {
  std::vector<std::string> rows;
  for (int y = 0; y < m.Height(); ++y) {
    std::string row;
    for (int x = 0; x < m.Width(); ++x) {
      const int id = m.GetCell(x, y);
      // A free cell reads -1 and prints "."; ids only map to single digits below ten, which every
      // grid checked here stays under.
      row += id < 0 ? '.' : static_cast<char>('0' + id);
    }
    rows.push_back(row);
  }
  return rows;
}

// Width equals the number of column edges, so the last column starts at the right edge of the
// rightmost object and never holds an object; that is why each expected grid ends in a "." column
// and a "." row.
std::vector<double> XEdges(const TfrxIEMatrix& m) {
  std::vector<double> v;
  for (int i = 0; i < m.Width(); ++i) v.push_back(m.GetCellXPos(i));
  return v;
}

std::vector<double> YEdges(const TfrxIEMatrix& m) {
  std::vector<double> v;
  for (int i = 0; i < m.Height(); ++i) v.push_back(m.GetCellYPos(i));
  return v;
}

// inaccuracy is the distance within which edges merge, max_cell_height the row height limit (0
// leaves rows whole), and grid, xedges and yedges are the expected results of Prepare.
struct LayoutCase {
  const char* name;
  std::vector<Rect> rects;
  double inaccuracy;
  double max_cell_height;
  std::vector<std::string> grid;
  std::vector<double> xedges, yedges;
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, BuildsExpectedGrid) {
  const LayoutCase& c = GetParam();
  TfrxIEMatrix m;
  // Options are set before any object is added, as in the other cases, and only Prepare reads the
  // edges into a grid.
  m.Inaccuracy = c.inaccuracy;
  m.MaxCellHeight = c.max_cell_height;
  for (const Rect& r : c.rects) m.AddObject(Memo(r));
  m.Prepare();
  EXPECT_EQ(Grid(m), c.grid);
  EXPECT_EQ(XEdges(m), c.xedges);
  EXPECT_EQ(YEdges(m), c.yedges);
  // Every object in the finished grid covers exactly its recorded rectangle.
  for (int id = 0; id < m.GetObjectsCount(); ++id) {
    int x = -1, y = -1, dx = 0, dy = 0;
    m.GetObjectPos(id, x, y, dx, dy);
    // Objects that were split into fragments no longer exist in the grid and hold no area of their
    // own, so only live objects and fragments are checked.
    if (!m.IsExist(id)) continue;
    for (int j = y; j < y + dy; ++j)
      for (int i = x; i < x + dx; ++i) EXPECT_EQ(m.GetCell(i, j), id) << "object " << id;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    testing::Values(
        LayoutCase{"SideBySide", {{0, 0, 10, 10}, {10, 0, 10, 10}}, 0, 0, {"01.", "..."}, {0, 10, 20}, {0, 10}},
        LayoutCase{"Stacked", {{0, 0, 10, 10}, {0, 10, 10, 10}}, 0, 0, {"0.", "1.", ".."}, {0, 10}, {0, 10, 20}},
        // The later object overwrites the middle; the earlier one is split into two fragments.
        LayoutCase{"Overlap", {{0, 0, 30, 10}, {10, 0, 10, 10}}, 0, 0, {"213.", "...."}, {0, 10, 20, 30}, {0, 10}},
        LayoutCase{"RowSpan",
                   {{0, 0, 20, 20}, {20, 0, 10, 10}, {20, 10, 10, 10}},
                   0, 0, {"01.", "02.", "..."}, {0, 20, 30}, {0, 10, 20}},
        LayoutCase{"ColumnSpan",
                   {{0, 0, 20, 10}, {0, 10, 10, 10}, {10, 10, 10, 10}},
                   0, 0, {"00.", "12.", "..."}, {0, 10, 20}, {0, 10, 20}},
        // 10 and 10.3 are closer than 0.5: both merge onto 10.3; 0 and 0.3 onto 0.3.
        LayoutCase{"MergeWithinTolerance",
                   {{0, 0, 10, 10}, {0.3, 10, 10, 10}},
                   0.5, 0, {"0.", "1.", ".."}, {0.3, 10.3}, {0, 10, 20}},
        LayoutCase{"NoMergeWithoutTolerance",
                   {{0, 0, 10, 10}, {0.3, 10, 10, 10}},
                   0, 0, {"00..", ".11.", "...."}, {0, 0.3, 10, 10.3}, {0, 10, 20}},
        // A chain of close edges collapses onto its largest member.
        LayoutCase{"MergeChain",
                   {{0, 0, 10, 10}, {0, 10, 10.4, 10}, {0, 20, 10.8, 10}},
                   0.5, 0, {"0.", "1.", "2.", ".."}, {0, 10.8}, {0, 10, 20, 30}},
        // A 250-unit row with a 100-unit limit gains edges at +100 and +200.
        LayoutCase{"Subdivision", {{0, 0, 10, 250}}, 0, 100, {"0.", "0.", "0.", ".."}, {0, 10}, {0, 100, 200, 250}},
        LayoutCase{"ZeroWidthSpansNothing", {{5, 0, 0, 10}, {0, 0, 10, 10}}, 0, 0,
                   {"11.", "..."}, {0, 5, 10}, {0, 10}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Big covers 0..30 with all four borders; Small, added later, takes the middle cell. Big breaks
// into fragment 2 (the whole top row), 3 and 4 (left and right columns below it) and 5 (under
// Small).
TEST(IEMatrixSplit, FragmentInUpperLeftTakesTextAndOthersKeepOnlyParentEdgeBorders) {
  TfrxIEMatrix m;
  TfrxMemoView big = Memo({0, 0, 30, 30}, "Big");
  big.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
  m.AddObject(big);
  m.AddObject(Memo({10, 10, 10, 10}, "Small"));
  m.Prepare();
  EXPECT_EQ(Grid(m), (std::vector<std::string>{"222.", "314.", "354.", "...."}));
  EXPECT_FALSE(m.IsExist(0));
  EXPECT_TRUE(m.GetObjectById(0)->Memo.empty());
  struct Expected {
    int id;
    std::vector<std::string> memo;
    int sides;
  };
  // Each fragment keeps only the sides of the parent it lies on: 2 gets top, left and right, 3
  // left and bottom, 4 right and bottom, 5 bottom only; none gets a border along Small.
  for (const Expected& e : {Expected{2, {"Big"}, ftLeft | ftRight | ftTop}, Expected{3, {}, ftLeft | ftBottom},
                            Expected{4, {}, ftRight | ftBottom}, Expected{5, {}, ftBottom}}) {
    TfrxIEMObject* frag = m.GetObjectById(e.id);
    ASSERT_NE(frag, nullptr);
    EXPECT_EQ(frag->Parent, m.GetObjectById(0)) << e.id;
    EXPECT_EQ(frag->Memo, e.memo) << e.id;
    EXPECT_EQ(frag->Style->FrameTyp, e.sides) << e.id;
    EXPECT_TRUE(m.IsExist(e.id));
  }
  // The frame of Big is not copied onto the object that split it.
  EXPECT_EQ(m.GetObjectById(1)->Style->FrameTyp, 0);
}

// Tall spans 0..30 and Cover 0..25, so only the strip 25..30 of Tall stays visible, as fragment 2.
TEST(IEMatrixSplit, ContentStaysWithParentWhenVisiblePartStartsLow) {
  TfrxIEMatrix m;
  m.AddObject(Memo({0, 0, 10, 30}, "Tall"));
  m.AddObject(Memo({0, 0, 10, 25}, "Cover"));
  m.Prepare();
  // The visible part starts 25 below the top, beyond two thirds of 30: it gets no text.
  EXPECT_EQ(Grid(m), (std::vector<std::string>{"1.", "2.", ".."}));
  EXPECT_TRUE(m.GetObjectById(2)->Memo.empty());
  // Here the parent keeps its text, while in the split above the parent's memo is emptied once a
  // fragment takes it.
  EXPECT_EQ(m.GetObjectById(0)->Memo, std::vector<std::string>{"Tall"});
}

// The shape is a 20x20 filled rectangle under a memo with no fill of its own. With black text the
// memo cell shows the red fill beneath; when the font colour equals that fill (0x0000FF on
// 0x0000FF) the cell gets kColorNone instead.
TEST(IEMatrixFill, TransparentTextTakesFillOfWhatLiesBeneath) {
  struct Case {
    uint32_t font_color;
    uint32_t expected_fill;
  };
  for (const Case& c : {Case{kColorBlack, 0x0000FF}, Case{0x0000FF, kColorNone}}) {
    TfrxIEMatrix m;
    TfrxShapeView rect;
    rect.Width = rect.Height = 20;
    rect.Color = 0x0000FF;
    m.AddObject(rect);
    TfrxMemoView text = Memo({0, 0, 20, 20}, "x");
    text.Font.Color = c.font_color;
    m.AddObject(text);
    m.Prepare();
    EXPECT_EQ(m.GetStyle(0, 0)->Color, c.expected_fill) << c.font_color;
  }
}

TEST(IEMatrixFrames, StackedEqualBordersKeepOnlyUpperOne) {
  struct Case {
    double lower_width;
    bool optimise;
    bool lower_keeps_top;
  };
  // Width 1 on the lower top line matches the upper bottom line and is dropped when
  // FramesOptimization is on; width 2 does not match and stays; with optimisation off the line
  // always stays.
  for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{1, false, true}}) {
    TfrxIEMatrix m;
    m.FramesOptimization = c.optimise;
    TfrxMemoView upper = Memo({0, 0, 10, 10});
    upper.Frame.Typ = ftBottom;
    TfrxMemoView lower = Memo({0, 10, 10, 10});
    lower.Frame.Typ = ftTop;
    lower.Frame.TopLine.Width = c.lower_width;
    m.AddObject(upper);
    m.AddObject(lower);
    m.Prepare();
    // The upper cell keeps its bottom line in every case.
    EXPECT_EQ(m.GetStyle(0, 0)->FrameTyp, ftBottom);
    EXPECT_EQ((m.GetStyle(0, 1)->FrameTyp & ftTop) != 0, c.lower_keeps_top) << c.lower_width << c.optimise;
  }
}

// Where a's right line and b's left line meet, b gives up its left side and keeps only its right.
TEST(IEMatrixFrames, SideBySideEqualBordersKeepOnlyLeftOne) {
  TfrxIEMatrix m;
  m.FramesOptimization = true;
  TfrxMemoView a = Memo({0, 0, 10, 10});
  a.Frame.Typ = ftRight | ftLeft;
  TfrxMemoView b = Memo({10, 0, 10, 10});
  b.Frame.Typ = ftLeft | ftRight;
  m.AddObject(a);
  m.AddObject(b);
  m.Prepare();
  EXPECT_EQ(m.GetStyle(0, 0)->FrameTyp, ftLeft | ftRight);
  EXPECT_EQ(m.GetStyle(1, 0)->FrameTyp, ftRight);
}

// Styles are assigned in AddObject, so no Prepare is needed: a and b share the first style (index
// 0), the red memo adds style 1, and the thousand separator does not create a third.
TEST(IEMatrixStyles, EqualLooksShareOneStyle) {
  TfrxIEMatrix m;
  m.AddObject(Memo({0, 0, 10, 10}, "a"));
  m.AddObject(Memo({10, 0, 10, 10}, "b"));
  TfrxMemoView red = Memo({20, 0, 10, 10}, "c");
  red.Font.Color = 0x0000FF;
  m.AddObject(red);
  TfrxMemoView sep = Memo({30, 0, 10, 10}, "d");
  sep.DisplayFormat.ThousandSeparator = ",";  // not part of the look of a cell
  m.AddObject(sep);
  EXPECT_EQ(m.GetStylesCount(), 2);
  EXPECT_EQ(m.GetObjectById(0)->StyleIndex, m.GetObjectById(1)->StyleIndex);
  EXPECT_EQ(m.GetObjectById(2)->StyleIndex, 1);
  EXPECT_EQ(m.GetObjectById(3)->StyleIndex, 0);
  EXPECT_EQ(m.GetObjectById(2)->Style, m.GetStyleById(1));
}

// AddPage closes the page of the objects added before it. The first page ends at 480 + 20 = 500,
// so the next memo at Top 0 moves to 500 and that page ends at 520.
TEST(IEMatrixPages, NextPageStartsBelowLowestObject) {
  TfrxIEMatrix m;
  m.AddObject(Memo({0, 480, 10, 20}));
  // After orientation, width and height come the left, top, right and bottom margins, the mirror
  // flag and the page index, as the getters below read them back.
  m.AddPage(TfrxPrinterOrientation::poLandscape, 1123, 794, 10, 11, 12, 13, true, 0);
  m.AddObject(Memo({0, 0, 10, 20}));
  m.AddPage(TfrxPrinterOrientation::poPortrait, 794, 1123, 10, 11, 12, 13, true, 1);
  EXPECT_EQ(m.GetObjectById(1)->Top, 500);
  EXPECT_EQ(m.GetPagesCount(), 2);
  EXPECT_EQ(m.GetPageBreak(0), 500);
  EXPECT_EQ(m.GetPageBreak(1), 520);
  EXPECT_EQ(m.GetPageOrientation(0), TfrxPrinterOrientation::poLandscape);
  // Mirrored margins swap left and right on even page numbers.
  EXPECT_FALSE(m.GetPageMirrorMargin(0));
  EXPECT_EQ(m.GetPageLMargin(0), 10);
  EXPECT_TRUE(m.GetPageMirrorMargin(1));
  EXPECT_EQ(m.GetPageLMargin(1), 12);
  EXPECT_EQ(m.GetPageRMargin(1), 10);
  EXPECT_EQ(m.GetPageTMargin(1), 11);
  EXPECT_EQ(m.GetPageBMargin(1), 13);
  // Indexes outside the recorded pages give 0 and portrait rather than failing.
  EXPECT_EQ(m.GetPageWidth(5), 0);
  EXPECT_EQ(m.GetPageOrientation(-1), TfrxPrinterOrientation::poPortrait);
}

TEST(IEMatrixRows, EmptyRowsRemovedWhenAskedAndLaterRowsMoveUp) {
  // The memos leave an empty band from 10 to 30. With EmptyLines on the band stays a row; with it
  // off the row goes, and b moves from 30..40 to 10..20, from row 2 up to row 1.
  for (bool empty_lines : {true, false}) {
    TfrxIEMatrix m;
    m.EmptyLines = empty_lines;
    m.AddObject(Memo({0, 0, 10, 10}, "a"));
    m.AddObject(Memo({0, 30, 10, 10}, "b"));
    m.Prepare();
    int x, y, dx, dy;
    m.GetObjectPos(1, x, y, dx, dy);
    if (empty_lines) {
      EXPECT_EQ(Grid(m), (std::vector<std::string>{"0.", "..", "1.", ".."}));
      EXPECT_EQ(YEdges(m), (std::vector<double>{0, 10, 30, 40}));
      EXPECT_EQ(y, 2);
    } else {
      EXPECT_EQ(Grid(m), (std::vector<std::string>{"0.", "1.", ".."}));
      EXPECT_EQ(YEdges(m), (std::vector<double>{0, 10, 20}));
      EXPECT_EQ(y, 1);
      EXPECT_TRUE(m.IsExist(1));
    }
  }
}

// Filters find page boundaries by comparing page breaks with row tops, so a break must move up
// with the rows when empty rows above it go.
TEST(IEMatrixRows, PageBreaksMoveUpWithTheRowsWhenEmptyRowsGo) {
  TfrxIEMatrix m;
  m.EmptyLines = false;
  m.AddObject(Memo({0, 0, 10, 10}, "a"));
  m.AddObject(Memo({0, 30, 10, 10}, "b"));
  m.AddPage(TfrxPrinterOrientation::poPortrait, 794, 1123, 10, 10, 10, 10, false, 0);
  // Page 0 ends at b's bottom, 40, so c lands at 40 + 20 = 60. Removing the empty bands 10..30 and
  // 40..60 moves b to 10..20 and c to 20..30, the first break from 40 to 20 and the second from 70
  // to 30.
  m.AddObject(Memo({0, 20, 10, 10}, "c"));  // 40 below: 60..70
  m.AddPage(TfrxPrinterOrientation::poPortrait, 794, 1123, 10, 10, 10, 10, false, 1);
  m.Prepare();
  EXPECT_EQ(YEdges(m), (std::vector<double>{0, 10, 20, 30}));
  // The second page's first row ("c") starts where its break now lies.
  EXPECT_EQ(m.GetPageBreak(0), 20);
  EXPECT_EQ(m.GetCellYPos(2), 20);
  EXPECT_EQ(m.GetObjectById(m.GetCell(0, 2))->Memo, std::vector<std::string>{"c"});
  EXPECT_EQ(m.GetPageBreak(1), 30);
}

// The three memos give column edges 0, 10, 20 and row edges 0, 10, 20, 30, so 3 x 4 = 12 cells. A
// limit of 12 passes and 0 sets no limit; 11 throws TfrxGridTooLarge while Width is still 0, so no
// grid was built.
TEST(IEMatrixPrepare, GridLargerThanMaxCellsRaisesBeforeAllocating) {
  for (size_t max_cells : {0u, 12u, 11u}) {
    TfrxIEMatrix m;
    m.MaxCells = max_cells;
    // 3 column edges x 4 row edges.
    m.AddObject(Memo({0, 0, 10, 10}, "a"));
    m.AddObject(Memo({10, 10, 10, 10}, "b"));
    m.AddObject(Memo({0, 20, 10, 10}, "c"));
    if (max_cells == 11) {
      EXPECT_THROW(m.Prepare(), TfrxGridTooLarge);
      EXPECT_EQ(m.Width(), 0);
    } else {
      m.Prepare();
      EXPECT_EQ(m.Width() * m.Height(), 12);
    }
  }
}

TEST(IEMatrixRows, DeleteMatrixLineIgnoresRowsOutsideGrid) {
  TfrxIEMatrix m;
  m.AddObject(Memo({0, 0, 10, 10}));
  m.Prepare();
  // Height is 2 here, so rows -1 and 2 lie outside and change nothing.
  m.DeleteMatrixLine(-1);
  m.DeleteMatrixLine(2);
  EXPECT_EQ(m.Height(), 2);
  m.DeleteMatrixLine(1);  // the last row has no height
  EXPECT_EQ(YEdges(m), std::vector<double>{0});
}

// A horizontal line becomes a text cell one unit high with a top border and font size 1. The
// vertical one has a negative height, so its top becomes 40 - 30 = 10 with height 30, one unit
// wide with a left border.
TEST(IEMatrixShapes, LinesBecomeBorderedCells) {
  TfrxIEMatrix m;
  TfrxLineView horizontal;
  horizontal.Left = 0, horizontal.Top = 10, horizontal.Width = 50, horizontal.Height = 0;
  TfrxLineView vertical;
  vertical.Left = 60, vertical.Top = 40, vertical.Width = 0, vertical.Height = -30;
  m.AddObject(horizontal);
  m.AddObject(vertical);
  const TfrxIEMObject& h = *m.GetObjectById(0);
  EXPECT_TRUE(h.IsText);
  EXPECT_EQ(h.Height, 1);
  EXPECT_EQ(h.Style->FrameTyp, ftTop);
  EXPECT_EQ(h.Style->Font.Size, 1);
  const TfrxIEMObject& v = *m.GetObjectById(1);
  EXPECT_EQ(v.Top, 10);
  EXPECT_EQ(v.Height, 30);
  EXPECT_EQ(v.Width, 1);
  EXPECT_EQ(v.Style->FrameTyp, ftLeft);
}

// With no fill colour the rectangle becomes four one-unit Line objects at its top, left, bottom
// and right edges, each Right being Left + Width and Bottom Top + Height; once a colour is set it
// stays one filled Rect with all four borders.
TEST(IEMatrixShapes, RectangleBecomesFourLinesOrOneFilledCell) {
  TfrxShapeView rect;
  rect.Left = 10, rect.Top = 20, rect.Width = 100, rect.Height = 50;
  {
    TfrxIEMatrix m;
    m.AddObject(rect);
    ASSERT_EQ(m.GetObjectsCount(), 4);
    const std::vector<TfrxIEMBounds> expected = {
        {10, 20, 110, 21}, {10, 20, 11, 70}, {10, 70, 110, 71}, {110, 20, 111, 70}};
    for (int i = 0; i < 4; ++i) {
      TfrxIEMBounds b = TfrxIEMatrix::GetObjectBounds(*m.GetObjectById(i));
      EXPECT_EQ(m.GetObjectById(i)->Name, "Line");
      EXPECT_EQ((std::vector<double>{b.Left, b.Top, b.Right, b.Bottom}),
                (std::vector<double>{expected[i].Left, expected[i].Top, expected[i].Right, expected[i].Bottom}));
    }
  }
  rect.Color = 0x00FF00;
  TfrxIEMatrix m;
  m.AddObject(rect);
  ASSERT_EQ(m.GetObjectsCount(), 1);
  EXPECT_EQ(m.GetObjectById(0)->Name, "Rect");
  EXPECT_EQ(m.GetObjectById(0)->Style->FrameTyp, ftLeft | ftRight | ftTop | ftBottom);
  EXPECT_EQ(m.GetObjectById(0)->Style->Color, 0x00FF00u);
}

// The body shrinks by the shadow width to 10..106 x 10..46 and keeps the text; the right strip
// covers 106..110 x 14..50 and the bottom strip 14..110 x 46..50, both offset by 4 and painted in
// the shadow colour, so the whole still ends at 110 x 50.
TEST(IEMatrixShapes, DropShadowAddsBodyAndTwoStrips) {
  TfrxIEMatrix m;
  TfrxMemoView text = Memo({10, 10, 100, 40}, "x");
  text.Frame.DropShadow = true;
  text.Frame.ShadowWidth = 4;
  text.Frame.ShadowColor = 0x808080;
  m.AddObject(text);
  ASSERT_EQ(m.GetObjectsCount(), 3);
  auto bounds = [&](int id) {
    TfrxIEMBounds b = TfrxIEMatrix::GetObjectBounds(*m.GetObjectById(id));
    return std::vector<double>{b.Left, b.Top, b.Right, b.Bottom};
  };
  EXPECT_EQ(bounds(0), (std::vector<double>{10, 10, 106, 46}));
  EXPECT_EQ(m.GetObjectById(0)->Memo, std::vector<std::string>{"x"});
  EXPECT_EQ(bounds(1), (std::vector<double>{106, 14, 110, 50}));
  EXPECT_EQ(bounds(2), (std::vector<double>{14, 46, 110, 50}));
  EXPECT_EQ(m.GetObjectById(1)->Style->Color, 0x808080u);
}

TEST(IEMatrixAdd, TextObjectsAndOptions) {
  TfrxIEMatrix m;
  // DotMatrix is shown to set the style font size to 9; the text is split at "\n" into memo lines,
  // and the negative position ends at 0, 0.
  m.DotMatrix = true;
  TfrxMemoView text = Memo({-5, -5, 10, 10}, "one\ntwo");
  text.AllowHTMLTags = true;
  // With URL empty, the hyperlink value becomes the object's URL.
  text.URL = "";
  text.Hyperlink.Kind = TfrxHyperlinkKind::hkURL;
  text.Hyperlink.Value = "http://example.com/";
  m.AddObject(text);
  TfrxMemoView rotated = Memo({0, 0, 10, 10}, "r");
  rotated.Rotation = 90;
  // RotatedAsImage is set before the rotated memo is added, so that memo comes out as a non-text
  // object.
  m.RotatedAsImage = true;
  m.AddObject(rotated);
  const TfrxIEMObject& o = *m.GetObjectById(0);
  EXPECT_EQ(o.Memo, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(o.HTMLTags);
  EXPECT_EQ(o.URL, "http://example.com/");
  EXPECT_EQ(o.Left, 0);
  EXPECT_EQ(o.Top, 0);
  EXPECT_EQ(o.Style->Font.Size, 9);
  EXPECT_FALSE(m.GetObjectById(1)->IsText);
}

TEST(IEMatrixAdd, PageBackgroundOnlyWhenAsked) {
  TfrxPictureView bg;
  bg.Name = "_pagebackground";
  bg.Width = bg.Height = 100;
  struct Case {
    bool background, printable, picture_printable;
    int added;
  };
  // In order: Background off drops the page background; Background on keeps it; with both
  // Printable flags false it is added even with Background off; with the picture printable and the
  // matrix not, it is dropped.
  for (const Case& c : {Case{false, true, true, 0}, Case{true, true, true, 1}, Case{false, false, false, 1},
                        Case{false, false, true, 0}}) {
    TfrxIEMatrix m;
    m.Background = c.background;
    m.Printable = c.printable;
    bg.Printable = c.picture_printable;
    m.AddObject(bg);
    EXPECT_EQ(m.GetObjectsCount(), c.added) << c.background << c.printable << c.picture_printable;
  }
}

// MinLeft starts at 99999 before any object. MaxWidth and MaxHeight are the largest right and
// bottom (20 + 10 = 30, 40 + 10 = 50); Clear resets them and the objects but keeps MinLeft.
TEST(IEMatrixAdd, ExtentsAndRecordedEdges) {
  TfrxIEMatrix m;
  EXPECT_EQ(m.MinLeft(), 99999);
  m.AddObject(Memo({20, 30, 10, 10}));
  m.AddObject(Memo({5, 40, 10, 10}));
  EXPECT_EQ(m.MaxWidth(), 30);
  EXPECT_EQ(m.MaxHeight(), 50);
  EXPECT_EQ(m.MinLeft(), 5);
  EXPECT_EQ(m.MinTop(), 30);
  EXPECT_EQ(m.Left(), 5);
  EXPECT_EQ(m.Top(), 30);
  m.Clear();
  EXPECT_EQ(m.MaxWidth(), 0);
  EXPECT_EQ(m.MinLeft(), 5);  // kept across pages
  EXPECT_EQ(m.GetObjectsCount(), 0);
}

TEST(IEMatrixPrepare, AreaFillGoesUnderEverything) {
  // AreaFill makes Prepare put a white fill in front as object 0, so the memo becomes object 1.
  // Uncropped the fill starts at 0; with CropAreaFill it starts at the memo's left, 10.
  for (bool crop : {false, true}) {
    TfrxIEMatrix m;
    m.AreaFill = true;
    m.CropAreaFill = crop;
    m.AddObject(Memo({10, 10, 10, 10}, "a"));
    m.Prepare();
    const TfrxIEMObject& fill = *m.GetObjectById(0);
    EXPECT_EQ(fill.Style->Color, kColorWhite);
    EXPECT_EQ(fill.Left, crop ? 10 : 0);
    EXPECT_EQ(m.GetObjectById(1)->Memo, std::vector<std::string>{"a"});
    EXPECT_EQ(XEdges(m), (std::vector<double>{0, 10, 20}));
    // The fill is split around the text into fragments that keep the white.
    if (!crop) {
      // Fragments 2 and 3 of the fill lie above and left of the memo.
      EXPECT_EQ(Grid(m), (std::vector<std::string>{"22.", "31.", "..."}));
      EXPECT_EQ(m.GetStyle(0, 0)->Color, kColorWhite);
    }
  }
}

// Outside indexes give -1 for a cell, nullptr for objects and styles, false for IsExist and 0 for
// a position.
TEST(IEMatrixGetters, OutsideIndexesAnswerEmpty) {
  TfrxIEMatrix m;
  m.AddObject(Memo({0, 0, 10, 10}));
  m.Prepare();
  EXPECT_EQ(m.GetCell(-1, 0), -1);
  EXPECT_EQ(m.GetCell(0, 5), -1);
  EXPECT_EQ(m.GetObject(1, 1), nullptr);
  EXPECT_EQ(m.GetStyle(1, 1), nullptr);
  EXPECT_EQ(m.GetObjectById(1), nullptr);
  EXPECT_EQ(m.GetStyleById(7), nullptr);
  EXPECT_FALSE(m.IsExist(3));
  EXPECT_EQ(m.GetXPosById(9), 0);
  EXPECT_EQ(m.GetObject(0, 0), m.GetObjectById(0));
}

}  // namespace
}  // namespace rs::engine

namespace rs::engine {
namespace {

// The source picture is a 4x4 PNG in one colour; the checks at 40x30 show it stretched to the
// object's size.
TfrxPictureView Picture(const Rect& r, uint32_t argb = 0xFF3366CCu) {
  TfrxPictureView p;
  p.Left = r.left, p.Top = r.top, p.Width = r.width, p.Height = r.height;
  p.Picture = EncodePng(Image(4, 4, argb));
  return p;
}

// Read as plain text this gives the lines "Rich bold" and "second", as the rich_as_plain_text case
// expects.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Rich \\b bold\\b0\\par second}";

TfrxRichView Rich(const Rect& r) {
  TfrxRichView v;
  v.Left = r.left, v.Top = r.top, v.Width = r.width, v.Height = r.height;
  v.RichText = kRtf;
  return v;
}

// What each kind of object becomes in a cell, by the options that decide it.
struct ContentCase {
  const char* name;
  std::function<void(TfrxIEMatrix&)> add;
  std::function<void(TfrxIEMatrix&)> options;
  bool is_text, is_rich, has_picture, metafile;
  std::vector<std::string> memo;  // checked when is_text
};

class ContentTest : public testing::TestWithParam<ContentCase> {};

TEST_P(ContentTest, ObjectBecomesExpectedCell) {
  const ContentCase& c = GetParam();
  TfrxIEMatrix m;
  // Options run before add because AddObject already decides what the object becomes.
  c.options(m);
  c.add(m);
  ASSERT_EQ(m.GetObjectsCount(), 1);
  TfrxIEMObject& o = *m.GetObjectById(0);
  EXPECT_EQ(o.IsText, c.is_text);
  EXPECT_EQ(o.IsRichText, c.is_rich);
  EXPECT_EQ(o.HasPicture(), c.has_picture);
  if (c.is_text) {
    EXPECT_EQ(o.Memo, c.memo);
  }
  if (!c.has_picture) return;
  EXPECT_EQ(o.IsMetaFile, c.metafile);
  EXPECT_GE(o.ImageIndex, 0) << "kept in the picture cache, not in memory";
  // An EMF header holds " EMF" at byte 40, and the size check keeps the substring inside the data.
  if (c.metafile) {
    const std::string* emf = o.GetMetafile();
    ASSERT_TRUE(emf && emf->size() > 88);
    EXPECT_EQ(emf->substr(40, 4), " EMF");
  } else {
    const Image* image = o.GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 30);
    // Only the cases whose names start with "picture" check the colour; the shape and rich cases
    // draw other content.
    if (std::string(c.name).rfind("picture", 0) == 0) {
      EXPECT_EQ(image->At(20, 15) & 0xFFFFFF, 0x3366CCu);  // the picture's colour, stretched
    }
  }
}

auto NoOptions = [](TfrxIEMatrix&) {};

// Pictures off leave an empty text cell; a page background is drawn only with Background,
// BackgroundImage and Images all on; shapes stay pictures with Images off. RichText with default
// options gives plain lines; PlainRich off keeps the RTF as one rich memo; without RichText a rich
// view becomes a picture. DeleteHTMLTags expects "bold & <script>", and a hatched fill makes a
// memo a picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTest,
    testing::Values(
        ContentCase{"picture_as_bitmap", [](TfrxIEMatrix& m) { m.AddObject(Picture({10, 10, 40, 30})); }, NoOptions,
                    false, false, true, false, {}},
        ContentCase{"picture_as_metafile", [](TfrxIEMatrix& m) { m.AddObject(Picture({10, 10, 40, 30})); },
                    [](TfrxIEMatrix& m) { m.EMFPictures = true; }, false, false, true, true, {}},
        ContentCase{"pictures_off_leave_empty_cell", [](TfrxIEMatrix& m) { m.AddObject(Picture({10, 10, 40, 30})); },
                    [](TfrxIEMatrix& m) { m.Images = false; }, true, false, false, false, {}},
        ContentCase{"background_not_rendered_without_BackgroundImage",
                    [](TfrxIEMatrix& m) {
                      TfrxPictureView bg = Picture({0, 0, 40, 30});
                      bg.Name = "_pagebackground";
                      m.AddObject(bg);
                    },
                    [](TfrxIEMatrix& m) { m.Background = true; }, true, false, false, false, {}},
        ContentCase{"background_needs_Images_as_well",
                    [](TfrxIEMatrix& m) {
                      TfrxPictureView bg = Picture({0, 0, 40, 30});
                      bg.Name = "_pagebackground";
                      m.AddObject(bg);
                    },
                    [](TfrxIEMatrix& m) { m.Background = m.BackgroundImage = true, m.Images = false; }, true, false,
                    false, false, {}},
        // The frame becomes cell borders: the picture neither shows it nor grows for it.
        ContentCase{"picture_framed_is_drawn_without_its_frame",
                    [](TfrxIEMatrix& m) {
                      TfrxPictureView p = Picture({10, 10, 40, 30});
                      p.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
                      p.Frame.Width = 2;
                      // All four frame lines are set to width 2 as well as the frame, so every
                      // side has a width the picture could grow for.
                      for (TfrxFrameLine* l : {&p.Frame.LeftLine, &p.Frame.TopLine, &p.Frame.RightLine, &p.Frame.BottomLine})
                        l->Width = 2;
                      m.AddObject(p);
                    },
                    NoOptions, false, false, true, false, {}},
        // Pictures switched off concern picture objects; a shape is still drawn.
        ContentCase{"shape_drawn_with_pictures_off",
                    [](TfrxIEMatrix& m) {
                      TfrxShapeView e;
                      e.Left = 10, e.Top = 10, e.Width = 40, e.Height = 30;
                      e.Shape = TfrxShapeKind::skEllipse;
                      m.AddObject(e);
                    },
                    [](TfrxIEMatrix& m) { m.Images = false; }, false, false, true, false, {}},
        ContentCase{"rich_as_plain_text", [](TfrxIEMatrix& m) { m.AddObject(Rich({0, 0, 100, 40})); },
                    [](TfrxIEMatrix& m) { m.RichText = true; }, true, false, false, false,
                    {"Rich bold", "second"}},
        ContentCase{"rich_kept_as_rich_text", [](TfrxIEMatrix& m) { m.AddObject(Rich({0, 0, 100, 40})); },
                    [](TfrxIEMatrix& m) {
                      m.RichText = true;
                      m.PlainRich = false;
                    },
                    true, true, false, false, {kRtf}},
        ContentCase{"rich_without_RichText_is_picture", [](TfrxIEMatrix& m) { m.AddObject(Rich({0, 0, 40, 30})); },
                    NoOptions, false, false, true, false, {}},
        ContentCase{"html_tags_removed_when_asked",
                    [](TfrxIEMatrix& m) {
                      TfrxMemoView t = Memo({0, 0, 300, 20}, "<b>bold</b> &amp; <script>");
                      t.AllowHTMLTags = true;
                      m.AddObject(t);
                    },
                    [](TfrxIEMatrix& m) { m.DeleteHTMLTags = true; }, true, false, false, false,
                    {"bold & <script>"}},
        ContentCase{"hatched_memo_is_picture",
                    [](TfrxIEMatrix& m) {
                      TfrxMemoView t = Memo({0, 0, 40, 30}, "x");
                      t.Fill.Style = TfrxBrushStyle::bsCross;
                      m.AddObject(t);
                    },
                    NoOptions, false, false, true, false, {}}),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// No Prepare is called, so the lines are already split in AddObject; the measurer is set before
// that, and the result equals what WrapMemo gives with the same measurer.
TEST(IEMatrixContent, WrapTextGivesTheLinesTheMemoDraws) {
  FixedWidthMeasurer measurer;
  TfrxMemoView t = Memo({0, 0, 60, 100}, "alpha beta gamma delta");
  t.WordWrap = true;
  TfrxIEMatrix m;
  m.SetTextMeasurer(measurer);
  m.WrapText = true;
  m.AddObject(t);
  const std::vector<std::string> lines = m.GetObjectById(0)->Memo;
  EXPECT_GT(lines.size(), 1u);
  EXPECT_EQ(lines, WrapMemo(t, measurer));
}

// Equal pictures share one cache entry; walking the grid keeps at most one picture loaded, and a
// picture unloaded comes back unchanged.
TEST(IEMatrixPictures, CachedOnceAndReloadedOnDemand) {
  TfrxIEMatrix m;
  m.AddObject(Picture({0, 0, 40, 30}));
  m.AddObject(Picture({50, 0, 40, 30}));
  m.AddObject(Picture({100, 0, 40, 30}, 0xFF00FF00u));
  m.Prepare();
  // The first two pictures share pixels and so one cache index; the green one gets its own,
  // leaving two entries for three objects.
  EXPECT_EQ(m.GetObjectById(0)->ImageIndex, m.GetObjectById(1)->ImageIndex);
  EXPECT_NE(m.GetObjectById(0)->ImageIndex, m.GetObjectById(2)->ImageIndex);
  EXPECT_EQ(m.Pictures().Count(), 2u);
  // The green image is copied before another object is looked up, then fetched again and compared
  // pixel for pixel.
  const Image first = *m.GetObjectById(2)->GetImage();
  m.GetObjectById(0);
  const Image again = *m.GetObjectById(2)->GetImage();
  EXPECT_EQ(first.pixels, again.pixels);
  EXPECT_EQ(again.At(5, 5) & 0xFFFFFF, 0x00FF00u);
}

TEST(IEMatrixPictures, FileCacheKeepsPicturesOutOfMemoryAndLeavesNoFile) {
  // The process id keeps parallel runs from sharing one directory.
  const std::string dir = testing::TempDir() + "iem_cache_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  {
    // The matrix is built with a file-backed picture cache in dir; its scope ends before the
    // directory is checked for leftovers.
    TfrxIEMatrix m(true, dir);
    m.AddObject(Picture({0, 0, 40, 30}));
    EXPECT_TRUE(m.Pictures().UsesFile());
    EXPECT_EQ(m.GetObjectById(0)->GetImage()->At(20, 15) & 0xFFFFFF, 0x3366CCu);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the cache file is nameless";
  std::filesystem::remove_all(dir);
}

// A picture partly covered by a later text keeps its picture in the fragment that starts in its
// upper-left two thirds.
TEST(IEMatrixPictures, SplitMovesPictureToFragment) {
  // The memo covers the picture's lower-right 60..90 square, so the fragment at cell 0, 0 starts
  // at the picture's corner and takes the picture, while the parent no longer has it.
  TfrxIEMatrix m;
  m.AddObject(Picture({0, 0, 90, 90}));
  m.AddObject(Memo({60, 60, 30, 30}, "x"));
  m.Prepare();
  TfrxIEMObject* fragment = m.GetObject(0, 0);
  ASSERT_NE(fragment, nullptr);
  EXPECT_TRUE(fragment->HasPicture());
  EXPECT_FALSE(fragment->IsText);
  EXPECT_FALSE(m.GetObjectById(0)->HasPicture());
}

TEST(IEMatrixFonts, CharsetFromTheInstalledFace) {
  TfrxIEMatrix m;
  TfrxFont font;
  font.Name = "Arial";
  // The charset comes from the face found for the name, and both a known name and an unknown one
  // give 0.
  EXPECT_EQ(m.GetFontCharset(font), 0);
  font.Name = "No Such Font Family";
  EXPECT_EQ(m.GetFontCharset(font), 0);  // the fallback face is Latin
  TfrxMemoView t = Memo({0, 0, 10, 10}, "x");
  t.Font.Charset = 1;
  m.AddObject(t);
  // The memo's own Charset of 1 is not kept; its style gets the charset of the face.
  EXPECT_EQ(m.GetObjectById(0)->Style->Charset, 0);
}

}  // namespace
}  // namespace rs::engine

// Texts read back as numbers and dates, number formats, and the tables of the cell format
// (rotation, border lines, alignment).
#include "exports/xls/biff_cell_values.h"

#include <gtest/gtest.h>

#include "engine/date_time.h"
#include "exports/xls/biff_cell_format.h"
#include "exports/xls/biff_records.h"
#include "exports/xls/biff_workbook.h"

namespace rs::xls {
namespace {

using engine::TfrxFormatKind;

// NumberFromText takes the text, the field's decimal separator ("" falls back to the locale's) and
// the locale. It yields a value, or nullopt when the text stays text. These cases accept thousands
// groups, blanks between digit groups, brackets for negatives, signed exponents, a leading
// currency word, and digit runs too long for 64 bits.
TEST(BiffCellValues, NumbersFromTheTextAReportShows) {
  const engine::FormatSettings locale;  // "." decimal separator
  struct Case {
    const char* text;
    const char* separator;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5e3", ".", 1500},
      {"12,345.67", ".", 12345.67},
      {"12,5", ",", 12.5},
      {"1 234,50", ",", 1234.5},
      {"(12)", ".", -12},
      {"-0.25", "", -0.25},               // the locale's separator
      {"2.5E-2", ".", 0.025},
      {"+3e+2", ".", 300},
      {"EUR 1,200.00", ".", 1200},
      {"123456789012345678901234567890", ".", 123456789012345678901234567890.0},  // past 64 bits
      {"", ".", std::nullopt},
      {"n/a", ".", std::nullopt},         // no digit: stays text
      {"Eleven", ".", std::nullopt},      // an "e" but no digit
  };
  for (const Case& c : cases) {
    const std::optional<double> v = NumberFromText(c.text, c.separator, locale);
    // Comparing has_value with ASSERT first stops the case before an empty optional is
    // dereferenced below.
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
    }
  }
}

// DateFromText reads day, month and year in the order the display format names them, so "09/12"
// and "12/09" give the same day under dd/mm and mm/dd. The time is the day's fraction: 18:00 adds
// 0.75, and 06:00:00 alone is 0.25. Month names and days that do not exist yield nullopt.
TEST(BiffCellValues, DatesInTheDisplayFormatsOrder) {
  const double dec9 = engine::FromCivil({2021, 12, 9}).days;
  struct Case {
    const char* text;
    const char* format;
    std::optional<double> days;
  };
  const Case cases[] = {
      {"09/12/2021", "dd/mm/yyyy", dec9},
      {"12/09/2021", "mm/dd/yyyy", dec9},
      {"2021-12-09", "yyyy-mm-dd", dec9},
      {" 9.12.2021 ", "d.m.yyyy", dec9},
      {"09/12/2021 18:00", "dd/mm/yyyy hh:nn", dec9 + 0.75},
      {"06:00:00", "hh:nn:ss", 0.25},
      {"09 Dec 2021", "dd mmm yyyy", std::nullopt},  // month names are not read
      {"no date", "dd/mm/yyyy", std::nullopt},
      {"31/02/2021", "dd/mm/yyyy", std::nullopt},    // no such day
      {"", "dd/mm/yyyy", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> v = DateFromText(c.text, c.format);
    ASSERT_EQ(v.has_value(), c.days.has_value()) << c.text;
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.days) << c.text;
    }
  }
}

// With an empty format string, NumberFormatFor picks a built-in index by kind. Otherwise it builds
// a custom string: nn outside quotes becomes mm, a bare percent sign is escaped, and the
// printf-like %d, %f, %n and %m become digit patterns with their precision (%m takes the locale's
// currency string). Specifiers it cannot translate are escaped as literal text, or give an empty
// string, as %g does.
TEST(BiffCellValues, NumberFormatsFromDisplayFormats) {
  engine::FormatSettings locale;
  locale.currency_string = "€";
  struct Case {
    TfrxFormatKind kind;
    const char* format;
    int builtin;
    const char* custom;
  };
  const Case cases[] = {
      {TfrxFormatKind::fkNumeric, "", 2, ""},
      {TfrxFormatKind::fkDateTime, "", 22, ""},
      {TfrxFormatKind::fkText, "", 0, ""},
      {TfrxFormatKind::fkNumeric, "#,##0.00", 0, "#,##0.00"},
      {TfrxFormatKind::fkNumeric, "0.0%", 0, "0.0\\%"},        // the report shows a plain percent sign
      {TfrxFormatKind::fkDateTime, "dd.mm.yyyy hh:nn", 0, "dd.mm.yyyy hh:mm"},
      {TfrxFormatKind::fkDateTime, "\"on\" dd \"nn\"", 0, "\"on\" dd \"nn\""},
      {TfrxFormatKind::fkNumeric, "%2.2f", 0, "0.00"},
      {TfrxFormatKind::fkNumeric, "%d", 0, "0"},
      {TfrxFormatKind::fkNumeric, "%.3d", 0, "000"},
      {TfrxFormatKind::fkNumeric, "%g", 0, ""},
      {TfrxFormatKind::fkNumeric, "%2.1n", 0, "#,##0.0"},
      {TfrxFormatKind::fkNumeric, "%2.2m", 0, "\"€\"#,##0.00"},
      {TfrxFormatKind::fkNumeric, "%.xf", 0, "\\%.xf"},
      {TfrxFormatKind::fkNumeric, "%s", 0, "\\%s"},
  };
  for (const Case& c : cases) {
    engine::TfrxDisplayFormat f;
    f.Kind = c.kind;
    f.FormatStr = c.format;
    const TBiffNumberFormat n = NumberFormatFor(f, locale);
    EXPECT_EQ(n.custom, c.custom) << c.format;
    // builtin is compared only when custom is empty. The cases that expect a custom string list 0
    // for builtin, but that value is not checked.
    if (n.custom.empty()) {
      EXPECT_EQ(n.builtin, c.builtin) << c.format;
    }
  }
}

// BiffRotation keeps 0 to 90 as given. A downward angle maps to 90 plus its size: -45 gives 135,
// and -90 and 270 both give 180. 450 wraps to 90, and 120 falls back to 0.
TEST(BiffCellFormat, RotationAndBorderTables) {
  const std::pair<int, int> rotations[] = {{0, 0}, {45, 45}, {90, 90}, {270, 180}, {-45, 135}, {120, 0}, {-90, 180}, {450, 90}};
  for (auto [degrees, stored] : rotations) EXPECT_EQ(BiffRotation(degrees), stored) << degrees;
  using engine::TfrxFrameStyle;
  struct Line {
    TfrxFrameStyle style;
    double width;
    int code;
  };
  // BiffLineStyle picks the code from style and width. Solid goes from none at width 0, to thin at
  // 1, medium at 1.5 and 2, and thick at 2.5. Dash at 3 and dash-dot-dot at 2 take their medium
  // codes, while dot stays dotted at 3. fsSquare has no code of its own and becomes thin.
  const Line lines[] = {
      {TfrxFrameStyle::fsSolid, 0, kLineNone},          {TfrxFrameStyle::fsSolid, 1, kLineThin},
      {TfrxFrameStyle::fsSolid, 1.5, kLineMedium},      {TfrxFrameStyle::fsSolid, 2, kLineMedium},
      {TfrxFrameStyle::fsSolid, 2.5, kLineThick},       {TfrxFrameStyle::fsDash, 1, kLineDashed},
      {TfrxFrameStyle::fsDash, 3, kLineMediumDashed},   {TfrxFrameStyle::fsDot, 3, kLineDotted},
      {TfrxFrameStyle::fsDashDot, 1, kLineDashDot},     {TfrxFrameStyle::fsDashDotDot, 2, kLineMediumDashDotDot},
      {TfrxFrameStyle::fsDouble, 1, kLineDouble},       {TfrxFrameStyle::fsAltDot, 1, kLineHair},
      {TfrxFrameStyle::fsSquare, 4, kLineThin},
  };
  for (const Line& l : lines) EXPECT_EQ(BiffLineStyle(l.style, l.width), l.code) << static_cast<int>(l.style) << " " << l.width;
}

// TfrxBiffStyles turns an IEM style and its flags into an XF index in wb. An equal style with
// equal arguments returns the same index, and the third argument (the fill) is part of that key. A
// null style with -1 gives XF 15, the default cell format.
TEST(BiffCellFormat, StyleBecomesOneSharedCellFormat) {
  TBiffWorkbook wb;
  engine::TfrxIEMStyle s;
  s.Font.Name = "Courier New";
  s.Font.Size = 10;
  s.Font.Style = engine::fsBold | engine::fsUnderline;
  s.HAlign = engine::TfrxHAlign::haRight;
  s.VAlign = engine::TfrxVAlign::vaCenter;
  s.FrameTyp = engine::ftTop | engine::ftBottom;
  s.TopLine.Width = 2;
  s.BottomLine.Style = engine::TfrxFrameStyle::fsDash;
  s.BottomLine.Width = 3;
  s.BottomLine.Color = 0x0000FF;
  s.Color = 0xEEEEEE;
  s.DisplayFormat.Kind = TfrxFormatKind::fkNumeric;
  s.DisplayFormat.FormatStr = "#,##0.00";
  const engine::FormatSettings locale;
  TfrxBiffStyles styles(wb, 1, 13, locale);
  const int xf = styles.Get(&s, 0, true, false);
  EXPECT_EQ(styles.Get(&s, 0, true, false), xf);
  EXPECT_NE(styles.Get(&s, 0, false, false), xf) << "without the fill it is another format";
  EXPECT_EQ(styles.Get(nullptr, -1, true, false), 15);
  const TBiffXfData& d = wb.XF(xf).Data;
  EXPECT_EQ(d.HAlign, kHRight);
  EXPECT_EQ(d.VAlign, kVCentre);
  // The two-unit solid top line maps to medium and the three-unit dashed bottom line to medium
  // dashed, the same mapping BiffLineStyle applies. The left side is not in FrameTyp, so it has no
  // line.
  EXPECT_EQ(d.T.Style, kLineMedium);
  EXPECT_EQ(d.B.Style, kLineMediumDashed);
  EXPECT_EQ(wb.Color(d.B.Color), 0x0000FFu);
  EXPECT_EQ(d.L.Style, kLineNone);
  EXPECT_EQ(d.Patt, 1);
  // The fill colour goes into the workbook palette, and wb.Color gives the RGB value back from the
  // stored palette index.
  EXPECT_EQ(wb.Color(d.PattColor), 0xEEEEEEu);
  // 164 is the first custom format number, the same one AddFormat returns for a workbook's first
  // new format string.
  EXPECT_EQ(d.Format, 164);
  EXPECT_EQ(d.Direction, 1);
  const TBiffFont& font = wb.Font(d.Font);
  EXPECT_EQ(font.Name, u"Courier New");
  // Heights are stored in twentieths of a point, so 10 points give 200.
  EXPECT_EQ(font.Data.Height, 200);
  EXPECT_EQ(font.Data.Weight, 700);
  EXPECT_EQ(font.Data.Options, kFontBold) << "bold in the options too, for readers that look there";
  EXPECT_EQ(font.Data.Underline, 1);
  EXPECT_EQ(font.Data.Family, 3) << "fixed pitch";
  // Rotated text swaps the alignments: 90 degrees reads upwards.
  s.Rotation = 90;
  s.HAlign = engine::TfrxHAlign::haLeft;
  s.VAlign = engine::TfrxVAlign::vaTop;
  TfrxBiffStyles rotated(wb, 1, 13, locale);
  // A separate TfrxBiffStyles is built for the rotated style. With Rotation 90, top alignment
  // becomes bottom, left stays left, and Direction reads 2 instead of the 1 seen above.
  const TBiffXfData& r = wb.XF(rotated.Get(&s, 0, false, true)).Data;
  EXPECT_EQ(r.VAlign, kVBottom);
  EXPECT_EQ(r.HAlign, kHLeft);
  EXPECT_EQ(r.Rotation, 90);
  EXPECT_EQ(r.Direction, 2);
}

}  // namespace
}  // namespace rs::xls

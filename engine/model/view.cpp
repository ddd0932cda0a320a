/*
 * Describes the properties shared by every object placed on a band, after the base component's,
 * for the template reader, the template writer and the prepared-pages serializer. Fill, frame and
 * hyperlink properties are handed to their own describers.
 */
#include "engine/model/view.h"

namespace rs::engine {
namespace {
// Names by bit position: name i stands for bit 1 << i, matching vsPreview, vsExport and vsPrint.
const char* const kVisibility[] = {"vsPreview", "vsExport", "vsPrint"};
// Kept in TfrxShiftMode order, whose value VisitEnum passes as the index.
const char* const kShiftModes[] = {"smAlways", "smWhenOverlapped", "smDontShift"};
// Designers write the cursors that have names by name, any other cursor by number.
constexpr NamedValue kCursors[] = {
    {"crDefault", 0},      {"crArrow", -2},     {"crCross", -3},       {"crIBeam", -4},    {"crSizeNESW", -6},
    {"crSizeNS", -7},      {"crSizeNWSE", -8},  {"crSizeWE", -9},      {"crUpArrow", -10}, {"crHourGlass", -11},
    {"crDrag", -12},       {"crNoDrop", -13},   {"crHSplit", -14},     {"crVSplit", -15},  {"crMultiDrag", -16},
    {"crSQLWait", -17},    {"crNo", -18},       {"crAppStart", -19},   {"crHelp", -20},    {"crHandPoint", -21},
    {"crSizeAll", -22},
};
}  // namespace

void TfrxView::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Flag("Visible", Visible);
  v.Flag("Printable", Printable);
  v.Flags("Visibility", Visibility, kVisibility);
  v.Color("Color", Color);
  DescribeFill(v, Fill);
  DescribeFrame(v, Frame);
  v.Text("URL", URL);
  DescribeHyperlink(v, Hyperlink);
  v.NamedInteger("Cursor", Cursor, kCursors);
  v.Text("Hint", Hint);
  v.Flag("ShowHint", ShowHint);
  v.Flag("AllowVectorExport", AllowVectorExport);
  v.Text("DataSet", DataSet);
  v.Text("DataField", DataField);
  v.Text("Anchor", Anchor);
  VisitEnum(v, "ShiftMode", ShiftMode, kShiftModes);
}

}  // namespace rs::engine

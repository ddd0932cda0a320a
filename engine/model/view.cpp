#include "engine/model/view.h"

namespace rs::engine {
namespace {
const char* const kVisibility[] = {"vsPreview", "vsExport", "vsPrint"};
}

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
  v.Integer("Cursor", Cursor);
  v.Text("Hint", Hint);
  v.Flag("ShowHint", ShowHint);
  v.Flag("AllowVectorExport", AllowVectorExport);
  v.Text("DataSet", DataSet);
  v.Text("DataField", DataField);
  v.Text("Anchor", Anchor);
}

}  // namespace rs::engine

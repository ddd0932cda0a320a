/*
 * Declares the stored properties of the band classes that add any to a PropertyVisitor. Each
 * method calls its base first, so a visitor meets Name and geometry, then the shared band flags
 * and texts, then the class's own fields.
 */
#include "engine/model/band.h"

namespace rs::engine {

void TfrxBand::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Flag("Visible", Visible);
  v.Flag("Stretched", Stretched);
  v.Flag("StartNewPage", StartNewPage);
  v.Flag("KeepChild", KeepChild);
  v.Flag("AllowSplit", AllowSplit);
  v.Text("Child", Child);
  v.Text("OutlineText", OutlineText);
}

// Data bands add their dataset link and record options after the common band properties; master
// and detail bands share this one list.
void TfrxDataBand::DescribeProperties(PropertyVisitor& v) {
  TfrxBand::DescribeProperties(v);
  v.Text("DataSet", DataSet);
  v.Integer("RowCount", RowCount);
  v.Flag("PrintIfDetailEmpty", PrintIfDetailEmpty);
  v.Flag("KeepTogether", KeepTogether);
}

void TfrxPageHeader::DescribeProperties(PropertyVisitor& v) {
  TfrxBand::DescribeProperties(v);
  v.Flag("PrintOnFirstPage", PrintOnFirstPage);
}

void TfrxHeader::DescribeProperties(PropertyVisitor& v) {
  TfrxBand::DescribeProperties(v);
  v.Flag("ReprintOnNewPage", ReprintOnNewPage);
}

void TfrxGroupHeader::DescribeProperties(PropertyVisitor& v) {
  TfrxBand::DescribeProperties(v);
  v.Text("Condition", Condition);
  v.Flag("KeepTogether", KeepTogether);
  v.Flag("ReprintOnNewPage", ReprintOnNewPage);
}

void TfrxPageFooter::DescribeProperties(PropertyVisitor& v) {
  TfrxBand::DescribeProperties(v);
  v.Flag("PrintOnFirstPage", PrintOnFirstPage);
  v.Flag("PrintOnLastPage", PrintOnLastPage);
}

}  // namespace rs::engine

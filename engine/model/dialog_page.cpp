/*
 * Describes the properties of dialog pages and dialog controls for a PropertyVisitor, each class
 * after its base, and splits a combo box's Items into its list of items.
 */
#include "engine/model/dialog_page.h"

namespace rs::engine {
namespace {
// Names are in TfrxModalResult enumerator order; the dialog page and the button control share this
// table.
const char* const kModalResults[] = {"mrNone", "mrOk", "mrCancel"};
}

void TfrxDialogPage::DescribeProperties(PropertyVisitor& v) {
  TfrxPage::DescribeProperties(v);
  v.Text("Caption", Caption);
  v.Color("Color", Color);
  DescribeFont(v, "Font", Font);
  VisitEnum(v, "ModalResult", ModalResult, kModalResults);
  v.Text("OnActivate", OnActivate);
  v.Text("OnDeactivate", OnDeactivate);
}

// Every control class calls this first, so Caption, colour, font and the Enabled and Visible flags
// come before the class's own properties.
void TfrxDialogControl::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Text("Caption", Caption);
  v.Color("Color", Color);
  DescribeFont(v, "Font", Font);
  v.Flag("Enabled", Enabled);
  v.Flag("Visible", Visible);
}

void TfrxEditControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Text("Text", Text);
  v.Integer("MaxLength", MaxLength);
  v.Text("PasswordChar", PasswordChar);
}

void TfrxDateEditControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Text("Date", Date);
}

void TfrxButtonControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  VisitEnum(v, "ModalResult", ModalResult, kModalResults);
}

void TfrxRadioButtonControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Flag("Checked", Checked);
}

void TfrxCheckBoxControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Flag("Checked", Checked);
}

void TfrxMemoControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Text("Lines", Lines);
}

void TfrxComboBoxControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Text("Items", Items);
  v.Integer("ItemIndex", ItemIndex);
  v.Text("Text", Text);
}

// Empty items are kept: a, LF, LF, b gives three items with an empty one in the middle, and a
// trailing newline adds an empty last item. A trailing CR on each item is dropped.
std::vector<std::string> TfrxComboBoxControl::ItemList() const {
  std::vector<std::string> items;
  size_t start = 0;
  // The empty check makes empty Items give no items instead of one empty item.
  while (start <= Items.size() && !Items.empty()) {
    size_t end = Items.find('\n', start);
    if (end == std::string::npos) end = Items.size();
    std::string item = Items.substr(start, end - start);
    if (!item.empty() && item.back() == '\r') item.pop_back();
    items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

void TfrxListBoxControl::DescribeProperties(PropertyVisitor& v) {
  TfrxDialogControl::DescribeProperties(v);
  v.Text("Items", Items);
  v.Integer("ItemIndex", ItemIndex);
}

}  // namespace rs::engine

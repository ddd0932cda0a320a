// Dialog pages ask the user for parameters before the report pages print. The engine calls the
// installed dialog handler for each visible dialog page that has controls; expressions read the
// answers as Edit1.Text, CheckBox1.Checked, ComboBox1.ItemIndex, DateEdit1.Date.
#pragma once

#include <string>
#include <vector>

#include "engine/model/appearance.h"
#include "engine/model/report_page.h"

namespace rs::engine {

enum class TfrxModalResult { mrNone, mrOk, mrCancel };

class TfrxDialogPage final : public TfrxPage {
 public:
  RS_COMPONENT_CLASS(TfrxDialogPage)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Caption;
  uint32_t Color = 0xF0F0F0;
  TfrxFont Font;
  TfrxModalResult ModalResult = TfrxModalResult::mrOk;
  // Expressions evaluated when the page is shown and when it is left (may be empty).
  std::string OnActivate, OnDeactivate;
};

class TfrxDialogControl : public TfrxComponent {
 public:
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Caption;
  uint32_t Color = 0xF0F0F0;
  TfrxFont Font;
  bool Enabled = true;
  bool Visible = true;
};

class TfrxLabelControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxLabelControl)
};

class TfrxEditControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxEditControl)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Text;
  int MaxLength = 0;
  std::string PasswordChar;
};

// Date holds "YYYY-MM-DD"; empty means today.
class TfrxDateEditControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxDateEditControl)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Date;
};

class TfrxButtonControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxButtonControl)
  void DescribeProperties(PropertyVisitor& v) override;
  TfrxModalResult ModalResult = TfrxModalResult::mrNone;
};

class TfrxRadioButtonControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxRadioButtonControl)
  void DescribeProperties(PropertyVisitor& v) override;
  bool Checked = false;
};

class TfrxCheckBoxControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxCheckBoxControl)
  void DescribeProperties(PropertyVisitor& v) override;
  bool Checked = false;
};

// Lines holds the text, one line per "\n".
class TfrxMemoControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxMemoControl)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Lines;
};

// Items holds one item per line; ItemIndex -1 = none chosen.
class TfrxComboBoxControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxComboBoxControl)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Items;
  int ItemIndex = -1;
  std::string Text;
  std::vector<std::string> ItemList() const;
};

class TfrxListBoxControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxListBoxControl)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Items;
  int ItemIndex = -1;
};

// Plain containers: their controls are their children.
class TfrxPanelControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxPanelControl)
};

class TfrxGroupBoxControl final : public TfrxDialogControl {
 public:
  RS_COMPONENT_CLASS(TfrxGroupBoxControl)
};

}  // namespace rs::engine

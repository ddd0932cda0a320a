// The controls of a dialog page as HTML form elements: one TfrxCustomWebControl subclass per
// control kind, each filling its form_* page template. The field names and values written here
// are the ones ApplyVariableAnswers reads back when the browser submits the form:
// "<parent>_<control>" for every field, the parent's name for a group of radio buttons, the
// field's own name as a check box's value, the item index for a combo box, dates as YYYY-MM-DD.
//
// Every text taken from the report (captions, values, items, names) is HTML-escaped before it
// goes into the page; the templates insert variables as they are.
//
// One object per control, made and freed while its cell is written, on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/appearance.h"
#include "server/web/server_template.h"

namespace rs {

namespace engine {
class TfrxComponent;
}

enum class TfrxWebAlignment { waLeft, waRight, waCenter };

// "#rrggbb" in lower case for a colour 0x00BBGGRR; system colours (high byte 0x80 or 0xFF, the
// low byte the system colour index) as their usual RGB values; no colour as white.
std::string WebColor(uint32_t color);
// Font points as CSS pixels at 96 dots per inch, halves to even.
int FontSizePx(double points);
// The caption centred by blanks in a button width wide: (width div 10 - length) / 2 blanks on
// each side (none when that is not positive), the caption itself without outer blanks.
std::string PadText(std::string_view text, int width);

class TfrxCustomWebControl {
 public:
  TfrxCustomWebControl() = default;
  virtual ~TfrxCustomWebControl() = default;
  TfrxCustomWebControl(const TfrxCustomWebControl&) = delete;
  TfrxCustomWebControl& operator=(const TfrxCustomWebControl&) = delete;

  // The control's HTML, UTF-8, each line followed by CR LF; empty for controls that show nothing.
  virtual std::string Build() = 0;
  // Takes name, geometry, font, colour and state from the dialog control; subclasses then take
  // their own values when the control has their class.
  virtual void Assign(const engine::TfrxComponent& value);
  std::string HTML() { return Build(); }

  TfrxWebAlignment Alignment = TfrxWebAlignment::waLeft;
  uint32_t Color = engine::kColorWhite;
  bool Enabled = true;
  engine::TfrxFont Font;  // Arial, 10 points, black, no style
  double Height = 1;
  double Left = 0;
  std::string Name;
  bool Readonly = false;  // nothing sets it: READONLY stays empty
  int Tabindex = 0;
  double Top = 0;
  double Width = 1;
  bool Visible = false;

 protected:
  struct Variable {
    const char* name;
    std::string value;
  };
  // Fills the named template with the variables and returns its expanded text.
  std::string Expand(const char* template_name, const std::vector<Variable>& variables);
  // The same with FONT_NAME, FONT_SIZE, FONT_COLOR and BCOLOR of this control added
  // (labels, check boxes and radio buttons).
  std::string ExpandWithFont(const char* template_name, std::vector<Variable> variables);
  // A text input (form_text, form_date) with this control's name and width.
  std::string BuildInput(const char* template_name, const std::string& text, int max_length);

  TfrxServerTemplate Template;
};

class TfrxWebLabelControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Caption = "Label";
};

class TfrxWebTextControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Text;
  int Size = 10;
  int Maxlength = 50;
  bool Password = false;  // nothing sets it: the field is always plain text
};

class TfrxWebDateControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Text;  // the date as YYYY-MM-DD
  int Size = 10;
  int Maxlength = 50;
};

class TfrxWebSubmitControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Caption = "Button";
};

class TfrxWebRadioControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Caption = "Radiobutton";
  bool Checked = false;
  // The group the button belongs to: its parent's name (the buttons of one page, panel or group
  // box answer together), its own name without a parent. Taken from the parent rather than cut
  // from Name, so parent names with "_" in them still work.
  std::string GroupName;
};

class TfrxWebCheckBoxControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::string Caption = "Checkbox";
  bool Checked = false;
};

class TfrxWebTextAreaControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::vector<std::string> Text;
  int Cols = 40;
  int Rows = 3;
};

class TfrxWebSelectControl final : public TfrxCustomWebControl {
 public:
  std::string Build() override;
  void Assign(const engine::TfrxComponent& value) override;
  std::vector<std::string> Items;
  int CheckedValue = -1;
};

// The web control for a dialog control, already assigned from it; nullptr for objects that get
// no element (list boxes, panels, group boxes and anything else).
std::unique_ptr<TfrxCustomWebControl> CreateWebControl(const engine::TfrxComponent& control);

}  // namespace rs

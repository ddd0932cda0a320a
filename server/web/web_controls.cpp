/*
 * Turns the controls of a report dialog page into HTML form fragments. CreateWebControl picks a
 * web class by testing the component's type, and Assign copies the name, geometry, font, colour
 * and state from it. Build later expands a named template with those values through the control's
 * own Template member, which each expansion clears and refills. Text headed for HTML passes
 * through Escaped, colours through WebColor and font sizes through FontSizePx. Field sizes derive
 * from Width and Height at one character or row per 10 units.
 */
#include "server/web/web_controls.h"

#include <cstdio>

#include "engine/date_time.h"
#include "engine/expr/formatting.h"
#include "engine/layout/utf8.h"
#include "engine/model/dialog_page.h"
#include "engine/model/system_colors.h"
#include "exports/html/html_text.h"
#include "platform/file_system.h"
#include "platform/text/xml_escape.h"

namespace rs {
namespace {

using namespace engine;

// No colour shows as white here: a control always has a face.
uint32_t ResolveColor(uint32_t color) {
  if (color == kColorNone) return kColorWhite;
  // The mask drops the top byte of the resolved value, so only the low 24 bits reach HtmlColor.
  return ResolveSystemColor(color) & 0xFFFFFF;
}

std::string Escaped(std::string_view text) { return rs::HtmlEscape(text); }

// Every byte up to 0x20 counts as blank, control characters included; the unsigned cast keeps
// UTF-8 bytes from 0x80 up from counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The dialog's date as YYYY-MM-DD, the one form the answers are read back in. An empty date
// means today; a text that is no date is passed on as it is, so the answer shows the problem.
std::string DateText(const std::string& date) {
  DateTime value;
  if (date.empty()) {
    value = NowLocal();
  } else if (!ParseShortDate(date, value)) {
    return date;
  }
  const CivilDateTime c = ToCivil(value);
  char buffer[32];
  // Zero padding gives fixed widths: month 3 and day 5 print as 03 and 05, and the year always
  // takes at least four digits.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buffer;
}

template <class T>
const T* As(const TfrxComponent& value) {
  // A pointer dynamic_cast yields nullptr on a mismatch, so As doubles as a type test in the if
  // conditions below.
  return dynamic_cast<const T*>(&value);
}

}  // namespace

std::string WebColor(uint32_t color) { return engine::HtmlColor(ResolveColor(color)); }

// Converts points to CSS pixels at 96 per inch over 72: 12 pt gives exactly 16, and 10 pt gives
// 13.33 before HtmlRound.
int FontSizePx(double points) { return engine::HtmlRound(points * 96.0 / 72.0); }

std::string PadText(std::string_view text, int width) {
  // The blanks per side come from the code-point count taken before trimming. For width 120 and
  // "OK": (12 - 2) / 2 = 5 blanks on each side. For width 40 and "Cancel": (4 - 6) / 2 = -1, so
  // the text is only trimmed.
  const int p = (width / 10 - static_cast<int>(engine::CodePointCount(text))) / 2;
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (p <= 0) return std::string(text);
  const std::string blanks(static_cast<size_t>(p), ' ');
  return blanks + std::string(text) + blanks;
}

// ---- the base ---------------------------------------------------------------------------------

void TfrxCustomWebControl::Assign(const TfrxComponent& value) {
  const TfrxComponent* parent = value.Parent();
  // Prefixing the parent's name keeps field names apart across dialog pages: Edit1 on Dialog1
  // becomes Dialog1_Edit1, and that name is what the answer comes back under.
  Name = parent ? parent->Name + "_" + value.Name : value.Name;
  Left = value.Left;
  Top = value.Top;
  Width = value.Width;
  Height = value.Height;
  // Only dialog controls carry a font, colour and state; for any other component these fields keep
  // their current values.
  if (const auto* control = As<TfrxDialogControl>(value)) {
    Font = control->Font;
    Color = control->Color;
    Enabled = control->Enabled;
    Visible = control->Visible;
  }
}

std::string TfrxCustomWebControl::Expand(const char* template_name, const std::vector<Variable>& variables) {
  // Cleared first because the same Template serves every expansion of this control; otherwise old
  // lines or variables would carry over.
  Template.Clear();
  Template.SetTemplate(template_name);
  for (const Variable& v : variables) Template.Variables().AddVariable(v.name, v.value);
  Template.Prepare();
  return Template.Text();
}

std::string TfrxCustomWebControl::ExpandWithFont(const char* template_name, std::vector<Variable> variables) {
  // The font variables go in front, so an entry the caller passes under the same name is added
  // later and replaces them.
  variables.insert(variables.begin(), {{"FONT_NAME", Escaped(Font.Name)},
                                       {"FONT_SIZE", std::to_string(FontSizePx(Font.Size))},
                                       {"FONT_COLOR", WebColor(Font.Color)},
                                       {"BCOLOR", WebColor(Color)}});
  return Expand(template_name, variables);
}

// An invisible field is still sent, as a hidden one, so the report gets its value back.
std::string TfrxCustomWebControl::BuildInput(const char* template_name, const std::string& text, int max_length) {
  // SIZE allows one character per 10 units of Width, and READONLY expands to nothing for an
  // editable field.
  return Expand(template_name, {{"VISIBLE", Visible ? "text" : "hidden"},
                                {"NAME", Escaped(Name)},
                                {"VALUE", Escaped(text)},
                                {"SIZE", std::to_string(engine::HtmlRound(Width / 10))},
                                {"LENGTH", std::to_string(max_length)},
                                {"READONLY", Readonly ? "readonly" : ""}});
}

// ---- the subclasses ---------------------------------------------------------------------------

void TfrxWebLabelControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* label = As<TfrxLabelControl>(value)) Caption = label->Caption;
}

std::string TfrxWebLabelControl::Build() {
  // An invisible label, button, radio, checkbox, memo or select yields no HTML at all.
  if (!Visible) return {};
  return ExpandWithFont("form_label", {{"CAPTION", Escaped(Caption)}});
}

void TfrxWebTextControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* edit = As<TfrxEditControl>(value)) {
    Text = edit->Text;
    // A MaxLength of zero or less leaves Maxlength as it was.
    if (edit->MaxLength > 0) Maxlength = edit->MaxLength;
  }
}

std::string TfrxWebTextControl::Build() { return BuildInput("form_text", Text, Maxlength); }

void TfrxWebDateControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  // Text is set only for a date-edit component, in the YYYY-MM-DD form that DateText produces.
  if (const auto* date = As<TfrxDateEditControl>(value)) Text = DateText(date->Date);
}

std::string TfrxWebDateControl::Build() { return BuildInput("form_date", Text, Maxlength); }

void TfrxWebSubmitControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* button = As<TfrxButtonControl>(value)) Caption = button->Caption;
}

std::string TfrxWebSubmitControl::Build() {
  if (!Visible) return {};
  // The rounded width serves both as the button size and as the basis for PadText's centring
  // blanks.
  const int width = engine::HtmlRound(Width);
  return Expand("form_button", {{"SIZE", std::to_string(width)}, {"VALUE", Escaped(PadText(Caption, width))}});
}

void TfrxWebRadioControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  // Radios that share a parent share a name attribute, so the browser lets only one of them be
  // checked; a radio without a parent forms a group of its own.
  GroupName = value.Parent() ? value.Parent()->Name : value.Name;
  if (const auto* radio = As<TfrxRadioButtonControl>(value)) {
    Caption = radio->Caption;
    Checked = radio->Checked;
  }
}

std::string TfrxWebRadioControl::Build() {
  if (!Visible) return {};
  // The value is the radio's own prefixed name, so the submitted answer shows which radio of the
  // group was chosen.
  return ExpandWithFont("form_radio", {{"NAME", Escaped(GroupName)},
                                       {"VALUE", Escaped(Name)},
                                       {"CHECKED", Checked ? "checked" : ""},
                                       {"CAPTION", Escaped(Caption)}});
}

void TfrxWebCheckBoxControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* check = As<TfrxCheckBoxControl>(value)) {
    Caption = check->Caption;
    Checked = check->Checked;
  }
}

std::string TfrxWebCheckBoxControl::Build() {
  if (!Visible) return {};
  // The checkbox sends its own name as its value; an unchecked box sends nothing, as HTML forms
  // do.
  return ExpandWithFont("form_checkbox",
                        {{"NAME", Escaped(Name)}, {"CHECKED", Checked ? "checked" : ""}, {"CAPTION", Escaped(Caption)}});
}

void TfrxWebTextAreaControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* memo = As<TfrxMemoControl>(value)) {
    Text = SplitLines(memo->Lines);
    // One row per 10 units of Height and one column per 10 units of Width; these are set only for
    // a memo component.
    Rows = engine::HtmlRound(Height / 10);
    Cols = engine::HtmlRound(Width / 10);
  }
}

std::string TfrxWebTextAreaControl::Build() {
  if (!Visible) return {};
  std::string text;
  // Each line is escaped here and ended with CR LF. TEXT is then passed as it is, so the lines are
  // not escaped twice.
  for (const std::string& line : Text) text += Escaped(line) + "\r\n";
  return Expand("form_memo", {{"NAME", Escaped(Name)},
                              {"ROWS", std::to_string(Rows)},
                              {"COLS", std::to_string(Cols)},
                              {"TEXT", text}});
}

void TfrxWebSelectControl::Assign(const TfrxComponent& value) {
  TfrxCustomWebControl::Assign(value);
  if (const auto* combo = As<TfrxComboBoxControl>(value)) {
    Items = combo->ItemList();
    // Holds the combo's item index; an index outside 0 to Items.size() - 1 leaves every option
    // unselected.
    CheckedValue = combo->ItemIndex;
  }
}

std::string TfrxWebSelectControl::Build() {
  if (!Visible) return {};
  // form_select opens only the select tag, so the options and the closing tag are appended here
  // rather than by the template.
  std::string html = Expand("form_select", {{"NAME", Escaped(Name)}});
  for (size_t i = 0; i < Items.size(); ++i) {
    const bool selected = static_cast<int>(i) == CheckedValue;
    // The option value is the item's index, not its text, so the answer carries a position in
    // Items.
    html += std::string("\r\n<option ") + (selected ? " selected" : "") + " value=\"" + std::to_string(i) + "\">" +
            Escaped(Items[i]) + "</option>";
  }
  html += "\r\n</select>";
  return html;
}

// Tried in this order; the first class that matches decides.
std::unique_ptr<TfrxCustomWebControl> CreateWebControl(const TfrxComponent& control) {
  // Returns nullptr for any component of a kind not listed, so the caller must check before use.
  std::unique_ptr<TfrxCustomWebControl> web;
  if (As<TfrxLabelControl>(control)) {
    web = std::make_unique<TfrxWebLabelControl>();
  } else if (As<TfrxEditControl>(control)) {
    web = std::make_unique<TfrxWebTextControl>();
  } else if (As<TfrxDateEditControl>(control)) {
    web = std::make_unique<TfrxWebDateControl>();
  } else if (As<TfrxButtonControl>(control)) {
    web = std::make_unique<TfrxWebSubmitControl>();
  } else if (As<TfrxRadioButtonControl>(control)) {
    web = std::make_unique<TfrxWebRadioControl>();
  } else if (As<TfrxCheckBoxControl>(control)) {
    web = std::make_unique<TfrxWebCheckBoxControl>();
  } else if (As<TfrxMemoControl>(control)) {
    web = std::make_unique<TfrxWebTextAreaControl>();
  } else if (As<TfrxComboBoxControl>(control)) {
    web = std::make_unique<TfrxWebSelectControl>();
  } else {
    return nullptr;
  }
  // Assign runs once the class is chosen, so the control comes back filled and ready for Build.
  web->Assign(control);
  return web;
}

}  // namespace rs

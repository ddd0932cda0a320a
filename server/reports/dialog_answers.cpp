#include "server/reports/dialog_answers.h"

#include <charconv>
#include <memory>

#include <pugixml.hpp>

#include "engine/model/dialog_page.h"
#include "engine/model/variables.h"
#include "engine/report_error.h"
#include "engine/template/component_xml.h"
#include "platform/text/ascii_case.h"
#include "server/reports/script_quoting.h"

namespace rs {
namespace {

using namespace engine;

// Copies the answer values of one control; false when the classes differ.
template <class T>
bool CopyIf(TfrxComponent& target, const TfrxComponent& source, void (*copy)(T&, const T&)) {
  auto* t = dynamic_cast<T*>(&target);
  auto* s = dynamic_cast<const T*>(&source);
  if (!t || !s) return false;
  copy(*t, *s);
  return true;
}

void CopyAnswer(TfrxComponent& target, const TfrxComponent& source) {
  CopyIf<TfrxEditControl>(target, source, [](auto& t, const auto& s) { t.Text = s.Text; }) ||
      CopyIf<TfrxMemoControl>(target, source, [](auto& t, const auto& s) { t.Lines = s.Lines; }) ||
      CopyIf<TfrxDateEditControl>(target, source, [](auto& t, const auto& s) { t.Date = s.Date; }) ||
      CopyIf<TfrxCheckBoxControl>(target, source, [](auto& t, const auto& s) { t.Checked = s.Checked; }) ||
      CopyIf<TfrxRadioButtonControl>(target, source, [](auto& t, const auto& s) { t.Checked = s.Checked; }) ||
      CopyIf<TfrxComboBoxControl>(target, source, [](auto& t, const auto& s) {
        t.ItemIndex = s.ItemIndex;
        t.Text = s.Text;
      }) ||
      CopyIf<TfrxListBoxControl>(target, source, [](auto& t, const auto& s) { t.ItemIndex = s.ItemIndex; });
}

bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

int StrictInteger(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) throw ReportError("'" + text + "' is not a valid integer value");
  return value;
}

const std::string* Answer(const std::vector<std::pair<std::string, std::string>>& variables, const std::string& key) {
  for (const auto& [name, value] : variables)
    if (EqualsIgnoreCase(name, key)) return &value;
  return nullptr;
}

// A browser sends a text area's lines joined by CR LF, and the form wrote a line break after
// each line: back to the memo's own form, lines joined by LF.
std::string MemoLines(const std::string& value) {
  std::string lines;
  lines.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i)
    if (!(value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')) lines += value[i];
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

// key: the name the control answers under ("<parent>_<name>"), which is also the value a
// checked check box or the chosen radio button sends; only that exact value checks it, so
// RadioButton1 is not checked by the answer RadioButton10.
void ApplyVariable(TfrxComponent& control, const std::string& key, const std::string& value) {
  if (auto* edit = dynamic_cast<TfrxEditControl*>(&control)) {
    edit->Text = value;
  } else if (auto* memo = dynamic_cast<TfrxMemoControl*>(&control)) {
    memo->Lines = MemoLines(value);
  } else if (auto* date = dynamic_cast<TfrxDateEditControl*>(&control)) {
    if (!IsDate(value)) throw ReportError("'" + value + "' is not a valid date");
    date->Date = value;
  } else if (auto* check = dynamic_cast<TfrxCheckBoxControl*>(&control)) {
    check->Checked = value == key;
  } else if (auto* radio = dynamic_cast<TfrxRadioButtonControl*>(&control)) {
    radio->Checked = value == key;
  } else if (auto* combo = dynamic_cast<TfrxComboBoxControl*>(&control)) {
    combo->ItemIndex = StrictInteger(value);
  }
}

void Uncheck(TfrxComponent& control) {
  if (auto* check = dynamic_cast<TfrxCheckBoxControl*>(&control)) check->Checked = false;
  if (auto* radio = dynamic_cast<TfrxRadioButtonControl*>(&control)) radio->Checked = false;
}

}  // namespace

std::string SerializeDialogPage(const TfrxDialogPage& page) {
  pugi::xml_document doc;
  WriteComponentXml(doc, page);
  return XmlDocumentToString(doc);
}

void ApplyNativeAnswers(TfrxDialogPage& page, std::string_view serialized) {
  const XmlSource source("result.frm", serialized);
  pugi::xml_document doc;
  ParseXml(doc, serialized, source);
  pugi::xml_node root = doc.first_child();
  if (!root) throw ReportError("result.frm: no dialog page");
  std::unique_ptr<TfrxComponent> answered = CreateComponentXml(root, source);
  ForEachDescendant(page, [&](TfrxComponent& control) {
    if (control.Name.empty()) return;
    if (TfrxComponent* source_control = answered->FindObject(control.Name)) CopyAnswer(control, *source_control);
  });
}

void ApplyVariableAnswers(TfrxDialogPage& page, const std::vector<std::pair<std::string, std::string>>& variables) {
  ForEachDescendant(page, [&](TfrxComponent& control) {
    const TfrxComponent* parent = control.Parent();
    const std::string key = parent ? parent->Name + "_" + control.Name : control.Name;
    const std::string* value = Answer(variables, key);
    // Only radio buttons answer under their parent's name: an edit or combo box without an
    // answer of its own must not take the group's chosen button as its value.
    if (!value && parent && dynamic_cast<TfrxRadioButtonControl*>(&control)) value = Answer(variables, parent->Name);
    if (!value) {
      Uncheck(control);
      return;
    }
    ApplyVariable(control, key, StripEnclosingQuotes(*value));
  });
}

}  // namespace rs

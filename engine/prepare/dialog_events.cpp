/*
 * Parses and runs dialog events written as lists of assignments. ParseDialogEvent splits the text
 * into statements outside string literals, finds each statement's assignment operator, and checks
 * that the target is two identifiers joined by a dot. RunDialogEvent then finds each control on
 * the owner, evaluates its expression and sets the property through Assign, which matches property
 * names regardless of case. Assignments run in order, so earlier ones stay in effect when a later
 * one fails. Every ReportError raised on the way is raised again with the event's name in front.
 */
#include "engine/prepare/dialog_events.h"

#include <cctype>

#include "engine/expr/evaluator.h"
#include "engine/expr/formatting.h"
#include "engine/model/dialog_page.h"
#include "engine/report_error.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// An empty text or one starting with a digit fails, so "" and "1Edit" are not names.
bool IsIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Statements end at ";" and line breaks outside string literals (a doubled quote inside a
// literal closes and reopens it, which leaves the state right).
std::vector<std::string_view> SplitStatements(std::string_view text, char quote) {
  std::vector<std::string_view> statements;
  bool in_string = false;
  size_t start = 0;
  // Running one step past the end with a made-up ";" closes the last statement, even one inside an
  // open literal. An empty text yields one empty statement, which the caller skips.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ';';
    if (c == quote) in_string = !in_string;
    if (in_string && i < text.size()) continue;
    if (c == ';' || c == '\n' || c == '\r') {
      statements.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return statements;
}

// Where the assignment operator stands: ":=", or else a single "=" that is no comparison.
size_t AssignmentAt(std::string_view s, char quote, size_t& length) {
  bool in_string = false;
  size_t single = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == quote) in_string = !in_string;
    if (in_string) continue;
    // A ":=" outside a literal wins as soon as it is seen, even when a plain "=" was found before
    // it.
    if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == '=') {
      length = 2;
      return i;
    }
    // Only the first plain "=" counts. "<=", ">=", "!=" and both characters of "==" are passed
    // over. Example: in "Edit1.Text = a <= b" the operator is the first "=".
    if (s[i] == '=' && single == std::string_view::npos) {
      const char before = i > 0 ? s[i - 1] : ' ';
      const char after = i + 1 < s.size() ? s[i + 1] : ' ';
      if (before != '<' && before != '>' && before != '!' && before != '=' && after != '=') single = i;
    }
  }
  // The length is set even when nothing was found; the caller tests for npos before using it.
  length = 1;
  return single;
}

// A DateTime value or a text that ParseShortDate accepts becomes yyyy-mm-dd. Anything else gives
// an empty text, which the caller reports as no date.
std::string DateText(const Value& v) {
  DateTime date;
  if (v.kind() == Value::Kind::DateTime) return FormatDateTime("yyyy-mm-dd", v.AsDateTime());
  if (ParseShortDate(v.AsText(), date)) return FormatDateTime("yyyy-mm-dd", date);
  return {};
}

// Sets one property of a control; false when the control has no such property.
bool Assign(TfrxDialogControl& control, const std::string& property, const Value& v, std::string& problem) {
  // Upper-casing makes property names match in any case. Caption, Enabled and Visible are tried
  // before any type check, so they apply to every control.
  const std::string p = UpperAscii(property);
  if (p == "CAPTION") return control.Caption = v.AsText(), true;
  if (p == "ENABLED") return control.Enabled = v.AsBoolean(), true;
  if (p == "VISIBLE") return control.Visible = v.AsBoolean(), true;
  if (auto* edit = dynamic_cast<TfrxEditControl*>(&control); edit && p == "TEXT") return edit->Text = v.AsText(), true;
  if (auto* memo = dynamic_cast<TfrxMemoControl*>(&control); memo && (p == "TEXT" || p == "LINES"))
    return memo->Lines = v.AsText(), true;
  if (auto* date = dynamic_cast<TfrxDateEditControl*>(&control); date && (p == "DATE" || p == "TEXT")) {
    const std::string text = DateText(v);
    if (text.empty()) {
      problem += '"';
      problem += v.AsText();
      problem += "\" is not a date";
    }
    // A value that is no date leaves Date unchanged but still returns true. The caller then
    // reports the problem text rather than a missing property.
    date->Date = text.empty() ? date->Date : text;
    return true;
  }
  if (auto* check = dynamic_cast<TfrxCheckBoxControl*>(&control); check && p == "CHECKED")
    return check->Checked = v.AsBoolean(), true;
  if (auto* radio = dynamic_cast<TfrxRadioButtonControl*>(&control); radio && p == "CHECKED")
    return radio->Checked = v.AsBoolean(), true;
  // A combo box without the named property falls through to the list box test and then to false.
  if (auto* combo = dynamic_cast<TfrxComboBoxControl*>(&control)) {
    if (p == "ITEMINDEX") return combo->ItemIndex = static_cast<int>(v.AsInteger()), true;
    if (p == "TEXT") return combo->Text = v.AsText(), true;
    if (p == "ITEMS") return combo->Items = v.AsText(), true;
  }
  if (auto* list = dynamic_cast<TfrxListBoxControl*>(&control)) {
    if (p == "ITEMINDEX") return list->ItemIndex = static_cast<int>(v.AsInteger()), true;
    if (p == "ITEMS") return list->Items = v.AsText(), true;
  }
  return false;
}

}  // namespace

std::vector<DialogAssignment> ParseDialogEvent(std::string_view text, bool pascal_strings) {
  const char quote = pascal_strings ? '\'' : '"';
  std::vector<DialogAssignment> assignments;
  size_t number = 0;
  for (std::string_view statement : SplitStatements(text, quote)) {
    // Empty statements still count, so in "A.B := 1;;C" the statement C is number 3 in messages.
    ++number;
    statement = Trim(statement);
    if (statement.empty()) continue;
    auto fail = [&](const std::string& reason) {
      return ReportError("statement " + std::to_string(number) + " \"" + std::string(statement) + "\": " + reason);
    };
    size_t length = 0;
    const size_t at = AssignmentAt(statement, quote, length);
    // The message asks for ":=" even though a single "=" is accepted as well.
    if (at == std::string_view::npos) throw fail("\":=\" is expected");
    const std::string_view target = Trim(statement.substr(0, at));
    const std::string_view value = Trim(statement.substr(at + length));
    const size_t dot = target.find('.');
    if (dot == std::string_view::npos || !IsIdentifier(Trim(target.substr(0, dot))) ||
        !IsIdentifier(Trim(target.substr(dot + 1))))
      throw fail("the target must be Control.Property");
    if (value.empty()) throw fail("the value is missing");
    assignments.push_back({std::string(Trim(target.substr(0, dot))), std::string(Trim(target.substr(dot + 1))),
                           std::string(value)});
  }
  return assignments;
}

void RunDialogEvent(const std::string& where, const std::string& text, TfrxComponent& owner,
                    ExpressionContext& context, bool pascal_strings) {
  // A blank event returns at once without parsing.
  if (Trim(text).empty()) return;
  try {
    for (const DialogAssignment& a : ParseDialogEvent(text, pascal_strings)) {
      auto* control = dynamic_cast<TfrxDialogControl*>(owner.FindObject(a.control));
      if (!control) throw ReportError("there is no dialog control named " + a.control);
      // The expression is evaluated only after its control was found, so a wrong name fails before
      // the value is computed.
      const Value v = EvaluateText(a.expression, context, pascal_strings);
      std::string problem;
      if (!Assign(*control, a.property, v, problem))
        throw ReportError(a.control + " has no property \"" + a.property + "\" to set");
      if (!problem.empty()) throw ReportError(a.control + "." + a.property + ": " + problem);
    }
  } catch (const ReportError& e) {
    // Only ReportError gets the event's name put in front; other exceptions pass through
    // unchanged.
    throw ReportError(where + ": " + e.what());
  }
}

}  // namespace rs::engine

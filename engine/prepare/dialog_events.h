// Dialog page events (OnActivate before the page is shown, OnDeactivate after it was answered).
// The engine has no script interpreter, so an event is a short list of assignments to dialog
// controls, each value an expression of the report language:
//
//   DateEdit1.Date := Date - 30; CheckBox1.Checked := <ShowAll>
//   Edit1.Text := '2024-01-01'
//
// Statements are separated by ";" or line breaks; ":=" assigns ("=" too, for the C-like script
// languages). Targets are `Control.Property` with the properties expressions read (Text, Date,
// Checked, ItemIndex, Lines, Items, Caption) and Enabled and Visible.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

class ExpressionContext;
class TfrxComponent;

struct DialogAssignment {
  std::string control;     // name of the control
  std::string property;    // as written
  std::string expression;  // the value's expression text
};

// Splits an event's text into assignments. Raises ReportError naming the statement (1-based) and
// what is wrong with it.
std::vector<DialogAssignment> ParseDialogEvent(std::string_view text, bool pascal_strings);

// Parses and runs an event; `owner` (the report) is where controls are looked up by name, and
// `where` names the event in messages ("DialogPage1.OnActivate").
void RunDialogEvent(const std::string& where, const std::string& text, TfrxComponent& owner,
                    ExpressionContext& context, bool pascal_strings);

}  // namespace rs::engine

/*
 * Checks ParseDialogEvent, which turns event text into control, property and expression triples,
 * against table cases. The cases cover splitting at semicolons and line breaks outside quoted
 * strings, and the errors raised for statements it cannot read. Error messages name the statement
 * by its 1-based position and its text, so the second test matches on a fragment of each message.
 */
#include <gtest/gtest.h>

#include "engine/prepare/dialog_events.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TEST(DialogEventsTest, StatementsSplitOutsideStringsIntoAssignments) {
  struct Case {
    const char* text;
    bool pascal;
    std::vector<std::vector<std::string>> expected;  // control, property, expression
  } cases[] = {
      {"Edit1.Text := '2024-01-01'", true, {{"Edit1", "Text", "'2024-01-01'"}}},
      {"  Edit1.Text:='a;b'; CheckBox1.Checked := True;\n", true,
       {{"Edit1", "Text", "'a;b'"}, {"CheckBox1", "Checked", "True"}}},
      {"Edit1.Text := 'it''s; fine'\r\nCombo.ItemIndex := 2", true,
       {{"Edit1", "Text", "'it''s; fine'"}, {"Combo", "ItemIndex", "2"}}},
      // The value may compare: only the first "=" that is no comparison assigns.
      {"Check.Checked := <Total> >= 10", true, {{"Check", "Checked", "<Total> >= 10"}}},
      {"Check.Checked = Edit1.Text <> \"x;y\"", false, {{"Check", "Checked", "Edit1.Text <> \"x;y\""}}},
      {"Edit1.Text := 'a := b'", true, {{"Edit1", "Text", "'a := b'"}}},
      {";;\n  \n", true, {}},
  };
  for (const Case& c : cases) {
    // One loop runs every case, so the trace labels a failure with its input text.
    SCOPED_TRACE(c.text);
    std::vector<std::vector<std::string>> got;
    // Each DialogAssignment is flattened into three strings so the whole result, in order,
    // compares in one EXPECT_EQ. The ";;" case shows that empty statements yield no assignment at
    // all rather than empty ones.
    for (const DialogAssignment& a : ParseDialogEvent(c.text, c.pascal)) got.push_back({a.control, a.property, a.expression});
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DialogEventsTest, MalformedStatementsNameTheStatement) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Edit1.Text := 'a'; ShowMessage('hi')", "statement 2 \"ShowMessage('hi')\": \":=\" is expected"},
      {"Edit1 := 'a'", "statement 1 \"Edit1 := 'a'\": the target must be Control.Property"},
      {"Edit1.Text.Length := 1", "the target must be Control.Property"},
      {"1Edit.Text := 1", "the target must be Control.Property"},
      {"Edit1.Text :=   ", "the value is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Pascal mode is used because every case assigns with ":=", as the first test does for
      // Pascal text.
      ParseDialogEvent(c.text, true);
      // ADD_FAILURE rather than FAIL lets the loop go on to the remaining cases when one input
      // parses without throwing.
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      // A substring match lets the short cases check only the reason, while the first two also
      // check the "statement N" prefix with the quoted statement.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rs::engine

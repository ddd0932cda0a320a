/*
 * Checks how answers to a dialog page are written back onto the template page, which is the page
 * the report run goes on with. A native answer is the serialized text of a whole page, and it must
 * change only the answer values of controls that already exist with the same name and class.
 * Variable answers arrive as quoted values under "<parent>_<name>" keys and are parsed according
 * to each control's kind. The Page fixture gives every test a fresh page named "Ask" with known
 * starting values. Each test applies an answer with ApplyNativeAnswers or ApplyVariableAnswers and
 * then compares the fixture's controls.
 */
#include "server/reports/dialog_answers.h"

#include <gtest/gtest.h>

#include "engine/model/dialog_page.h"
#include "engine/report_error.h"

namespace rs {
namespace {

using namespace engine;

// One page holding one control of each answering kind, plus two radio buttons that form one group.
// The pointers are the ones Add returned for this page, so tests read and set the page's own
// controls through them.
struct Page {
  TfrxDialogPage page;
  TfrxEditControl* edit;
  TfrxDateEditControl* date;
  TfrxCheckBoxControl* check;
  TfrxComboBoxControl* combo;
  TfrxRadioButtonControl* red;
  TfrxRadioButtonControl* blue;
  // Each control gets a non-default starting value, so a test can tell a value that was kept from
  // one that was overwritten.
  Page() {
    page.Name = "Ask";
    edit = page.Add<TfrxEditControl>();
    edit->Name = "Edit1";
    edit->Text = "start";
    date = page.Add<TfrxDateEditControl>();
    date->Name = "From";
    date->Date = "2020-01-01";
    check = page.Add<TfrxCheckBoxControl>();
    check->Name = "Shipped";
    check->Checked = true;
    combo = page.Add<TfrxComboBoxControl>();
    combo->Name = "Kind";
    combo->Items = "a\nb\nc";
    combo->ItemIndex = 0;
    red = page.Add<TfrxRadioButtonControl>();
    red->Name = "Red";
    blue = page.Add<TfrxRadioButtonControl>();
    blue->Name = "Blue";
    // Blue starts checked and red does not, so a test can see the group's choice move from one
    // button to the other.
    blue->Checked = true;
  }
};

// The answered page differs from the original in four ways: answer values, layout, captions or
// choices, and an extra control. Only the answer values may reach the original.
TEST(DialogAnswers, NativeAnswerCopiesOnlyAnswerValuesOfExistingControls) {
  Page original;
  Page answered;
  answered.edit->Text = "typed";
  answered.edit->Left = 999;           // layout is not an answer
  answered.edit->Caption = "renamed";  // nor is a caption
  answered.date->Date = "2021-05-06";
  answered.check->Checked = false;
  answered.combo->ItemIndex = 2;
  answered.combo->Items = "x\ny";      // the choices stay the template's
  answered.page.Add<TfrxEditControl>()->Name = "Injected";
  answered.page.Caption = "changed";

  // The answer is passed as the serialized text of the answered page, the same form a native
  // client sends back.
  ApplyNativeAnswers(original.page, SerializeDialogPage(answered.page));
  EXPECT_EQ(original.edit->Text, "typed");
  EXPECT_EQ(original.edit->Left, 0);
  EXPECT_EQ(original.edit->Caption, "");
  EXPECT_EQ(original.date->Date, "2021-05-06");
  EXPECT_FALSE(original.check->Checked);
  EXPECT_EQ(original.combo->ItemIndex, 2);
  EXPECT_EQ(original.combo->Items, "a\nb\nc");
  // Still six controls: the "Injected" edit exists only in the answer, so it is not created.
  EXPECT_EQ(original.page.Children().size(), 6u);
  EXPECT_EQ(original.page.Caption, "");
}

TEST(DialogAnswers, NativeAnswerThatIsNotAPageIsAnError) {
  Page p;
  // The text fails to parse, so the call throws before any value is copied. That is why the edit
  // still reads "start".
  EXPECT_THROW(ApplyNativeAnswers(p.page, "not xml at all <"), std::exception);
  EXPECT_EQ(p.edit->Text, "start");
}

// Matching needs both the name and the class. A check box named "Edit1" does not match the edit
// named "Edit1", so its value is not applied.
TEST(DialogAnswers, NativeAnswerIgnoresAControlOfAnotherClassWithTheSameName) {
  Page original;
  TfrxDialogPage answered;
  auto* imposter = answered.Add<TfrxCheckBoxControl>();
  imposter->Name = "Edit1";
  imposter->Checked = true;
  ApplyNativeAnswers(original.page, SerializeDialogPage(answered));
  EXPECT_EQ(original.edit->Text, "start");
}

TEST(DialogAnswers, VariableAnswersByParentAndName) {
  Page p;
  // The keys match the parent's and the control's names without regard to case ("ask_edit1"
  // reaches Edit1). The surrounding single quotes are stripped from each value, and "'1'" becomes
  // ItemIndex 1.
  ApplyVariableAnswers(p.page, {{"ask_edit1", "'typed'"},
                                {"Ask_From", "'2022-02-03'"},
                                {"Ask_Kind", "'1'"},
                                {"Ask", "'Ask_Red'"}});  // the radio group answers under the page's name
  EXPECT_EQ(p.edit->Text, "typed");
  EXPECT_EQ(p.date->Date, "2022-02-03");
  // Unlike a native answer, a check box with no variable counts as unchecked and loses its
  // starting true.
  EXPECT_FALSE(p.check->Checked);  // no answer: unchecked
  EXPECT_EQ(p.combo->ItemIndex, 1);
  EXPECT_TRUE(p.red->Checked);
  EXPECT_FALSE(p.blue->Checked);
}

// A check box sends its own "<parent>_<name>" as its value, the radio group the chosen button's.
TEST(DialogAnswers, OnlyTheExactNameChecksACheckBoxOrRadioButton) {
  // Each case names the expected end state of the check box and both radio buttons.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> answers;
    bool check, red, blue;
  } cases[] = {
      {"exact names", {{"Ask_Shipped", "'Ask_Shipped'"}, {"Ask", "'Ask_Blue'"}}, true, false, true},
      {"a longer name containing it", {{"Ask_Shipped", "'Ask_Shipped2'"}, {"Ask", "'Ask_Red1'"}}, false, false, false},
      {"the bare control name", {{"Ask_Shipped", "'Shipped'"}, {"Ask", "'Red'"}}, false, false, false},
      {"a value that holds both names", {{"Ask", "'Ask_Red,Ask_Blue'"}}, false, false, false},
      {"no answer at all", {}, false, false, false},
  };
  for (const Case& c : cases) {
    Page p;
    // Red is checked before each case, so a value that names no button provably clears the whole
    // group rather than leaving it untouched.
    p.red->Checked = true;
    ApplyVariableAnswers(p.page, c.answers);
    EXPECT_EQ(p.check->Checked, c.check) << c.what;
    EXPECT_EQ(p.red->Checked, c.red) << c.what;
    EXPECT_EQ(p.blue->Checked, c.blue) << c.what;
  }
}

// The parent names contain underscores, so a key cannot be split at an underscore. Each radio
// group answers under its direct parent's full name: the page for one and ten, the group box for
// inner.
TEST(DialogAnswers, RadioGroupOfAPageOrBoxWithUnderscoresInItsName) {
  TfrxDialogPage page;
  page.Name = "Page_1";
  auto* one = page.Add<TfrxRadioButtonControl>();
  one->Name = "RadioButton1";
  auto* ten = page.Add<TfrxRadioButtonControl>();
  ten->Name = "RadioButton10";
  auto* box = page.Add<TfrxGroupBoxControl>();
  box->Name = "Group_A";
  auto* inner = box->Add<TfrxRadioButtonControl>();
  inner->Name = "RadioButton1";
  // "Page_1_RadioButton10" must check only RadioButton10, not RadioButton1, whose name is a prefix
  // of it.
  ApplyVariableAnswers(page, {{"Page_1", "'Page_1_RadioButton10'"}, {"Group_A", "'Group_A_RadioButton1'"}});
  EXPECT_FALSE(one->Checked);
  EXPECT_TRUE(ten->Checked);
  EXPECT_TRUE(inner->Checked);
}

// The page-named key carries the radio group's value. A combo box given that value would have no
// number to parse.
TEST(DialogAnswers, OnlyRadioButtonsAnswerUnderTheirParentsName) {
  Page p;
  // The combo box and the edit have no answer of their own: they keep their values rather than
  // taking the radio group's (which is no number and would fail the preparation).
  ApplyVariableAnswers(p.page, {{"Ask", "'Ask_Red'"}});
  EXPECT_EQ(p.combo->ItemIndex, 0);
  EXPECT_EQ(p.edit->Text, "start");
  EXPECT_TRUE(p.red->Checked);
}

// Each case pairs what a browser sends with the Lines the memo ends up holding.
TEST(DialogAnswers, MemoLinesComeBackInTheMemosOwnForm) {
  struct Case {
    const char* sent;
    const char* lines;
  } cases[] = {
      {"one\r\ntwo\r\n", "one\ntwo"},  // a browser's text area: CR LF, a break after the last line
      {"one\ntwo", "one\ntwo"},
      {"one\r\n\r\n", "one\n"},       // an empty last line stays
      {"", ""},
      {"a\rb", "a\rb"},                // a lone CR is text
  };
  // Trace of "one\r\n\r\n": the CR LF pairs become LF, giving "one\n\n". The single break after
  // the last line is then dropped, giving "one\n".
  for (const Case& c : cases) {
    TfrxDialogPage page;
    page.Name = "Ask";
    auto* memo = page.Add<TfrxMemoControl>();
    memo->Name = "Notes";
    ApplyVariableAnswers(page, {{"Ask_Notes", std::string("'") + c.sent + "'"}});
    EXPECT_EQ(memo->Lines, c.lines) << c.sent;
  }
}

// Dates must be year-month-day with a real month, and an index must be digits with nothing after
// them. An empty index fails too, and each failure throws ReportError.
TEST(DialogAnswers, MalformedDateOrIndexFailsThePreparation) {
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"Ask_From", "'03.02.2022'"}, {"Ask_From", "'2022-13-01'"}, {"Ask_Kind", "'1x'"}, {"Ask_Kind", "''"}}) {
    Page p;
    EXPECT_THROW(ApplyVariableAnswers(p.page, {{key, value}}), ReportError) << key << "=" << value;
  }
}

}  // namespace
}  // namespace rs

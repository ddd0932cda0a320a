// Dialog pages as HTML forms: each control kind as its form element, the table that keeps the
// dialog's layout, and the round trip through a browser's submission back into the controls.
#include "server/web/web_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/model/dialog_page.h"
#include "platform/file_system.h"
#include "server/core/config.h"
#include "server/reports/dialog_answers.h"
#include "server/web/web_controls.h"

namespace rs {
namespace {

using namespace engine;

// Built-in templates only: the templates folder is a fresh empty one.
class WebFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id and is wiped first, so leftover files from an earlier
    // run cannot act as templates.
    folder_ = ::testing::TempDir() + "web_form_test_" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(ForceDirectories(folder_));
    const std::string xml = "<servers><server><http desc=\"HTTP\"><set name=\"TemplatesPath\" value=\"" + folder_ +
                            "\"/></http></server></servers>";
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
  }
  void TearDown() override {
    // Clearing the global configuration keeps this folder's path out of later tests in the same
    // process.
    GlobalConfig().Clear();
    std::filesystem::remove_all(folder_);
  }
  std::string folder_;
};

// Adds a control of type T under parent, names it and sets its bounds. Tests keep the returned
// pointer to set further properties.
template <class T>
T* Place(TfrxComponent& parent, const std::string& name, double left, double top, double width, double height) {
  T* control = parent.Add<T>();
  control->Name = name;
  control->Left = left;
  control->Top = top;
  control->Width = width;
  control->Height = height;
  return control;
}

// ---- helpers ----------------------------------------------------------------------------------

TEST(WebFormHelpers, ColoursFontSizesAndPadding) {
  struct SizeCase {
    double points;
    int px;
  } sizes[] = {{12, 16}, {10, 13}, {7.5, 10}, {4.5, 6}, {8, 11}, {9, 12}, {9.375, 12}, {10.125, 14}};
  for (const SizeCase& c : sizes) EXPECT_EQ(FontSizePx(c.points), c.px) << c.points;

  struct ColorCase {
    uint32_t color;
    const char* html;
  } colors[] = {
      {kColorWhite, "#ffffff"}, {0x0000FF, "#ff0000"},   {0x123456, "#563412"}, {0xABCDEF, "#efcdab"},
      {0x8000000F, "#f0f0f0"},  {0xFF000005, "#ffffff"}, {0x80000008, "#000000"}, {kColorNone, "#ffffff"},
  };
  for (const ColorCase& c : colors) EXPECT_EQ(WebColor(c.color), c.html) << std::hex << c.color;

  struct PadCase {
    const char* text;
    int width;
    const char* padded;
  } pads[] = {
      {"OK", 100, "    OK    "},          // (10 - 2) / 2 blanks each side
      {" OK ", 100, "   OK   "},          // the length counts the blanks, the result drops them
      {"Cancel", 50, "Cancel"},           // (5 - 6) / 2 is 0 toward zero: no blanks
      {"A long caption  ", 60, "A long caption"},
      {"Gr\xC3\xB6\xC3\x9F" "e", 90, "  Gr\xC3\xB6\xC3\x9F" "e  "},  // five characters, not seven bytes
  };
  // Width counts ten units per character. In the last case 90 gives room for 9, the five-character
  // word leaves 4, and 2 blanks go on each side.
  for (const PadCase& c : pads) EXPECT_EQ(PadText(c.text, c.width), c.padded) << c.text;
}

// ---- one control each -------------------------------------------------------------------------

struct ControlCase {
  const char* what;
  std::function<TfrxComponent*(TfrxDialogPage&)> make;
  std::string html;  // expected Build() result; empty: nothing
};

TEST_F(WebFormTest, EachControlKindAsItsFormElement) {
  const ControlCase cases[] = {
      {"edit without maximum length: 50, size width / 10 with halves to even",
       [](TfrxDialogPage& p) {
         // Width 125 gives size 12.5, which goes to 12. Width 135 in the next case gives 13.5,
         // which goes to 14. The value shows quotes, < and & escaped.
         auto* e = Place<TfrxEditControl>(p, "Edit1", 10, 10, 125, 21);
         e->Text = "a\"<&b";
         return e;
       },
       "<input type=\"text\" name=\"DialogPage1_Edit1\" value=\"a&quot;&lt;&amp;b\" id=\"DialogPage1_Edit1\" "
       "size=\"12\" maxlength=\"50\" >\r\n"},
      {"edit with its own maximum length",
       [](TfrxDialogPage& p) {
         auto* e = Place<TfrxEditControl>(p, "Code", 0, 0, 135, 21);
         e->MaxLength = 8;
         return e;
       },
       "<input type=\"text\" name=\"DialogPage1_Code\" value=\"\" id=\"DialogPage1_Code\" size=\"14\" "
       "maxlength=\"8\" >\r\n"},
      {"invisible edit: a hidden field that still carries its value",
       [](TfrxDialogPage& p) {
         auto* e = Place<TfrxEditControl>(p, "Secret", 0, 0, 100, 21);
         e->Text = "42";
         e->Visible = false;
         return e;
       },
       "<input type=\"hidden\" name=\"DialogPage1_Secret\" value=\"42\" id=\"DialogPage1_Secret\" size=\"10\" "
       "maxlength=\"50\" >\r\n"},
      {"date in the one date form, also when written otherwise",
       [](TfrxDialogPage& p) {
         // A month and day without leading zeros come out padded to two digits.
         auto* d = Place<TfrxDateEditControl>(p, "From", 0, 0, 200, 21);
         d->Date = "2023-1-5";
         return d;
       },
       "<input type=\"text\" name=\"DialogPage1_From\" value=\"2023-01-05\" id=\"DialogPage1_From\" size=\"20\" "
       "maxlength=\"50\" >\r\n"},
      {"label: 12 points is 16 pixels, colours lower case after resolving system colours",
       [](TfrxDialogPage& p) {
         auto* l = Place<TfrxLabelControl>(p, "Label1", 0, 0, 80, 20);
         // Every character HTML treats specially is escaped in the caption, double quotes
         // included.
         l->Caption = "Price <net> & \"gross\"";
         l->Font.Name = "Tahoma";
         l->Font.Size = 12;
         l->Font.Color = 0x0000FF;
         l->Color = 0x8000000F;
         return l;
       },
       "<font style=\"font-family: Tahoma; font-size: 16px; color: #ff0000; background-color: #f0f0f0;\">"
       "Price &lt;net&gt; &amp; &quot;gross&quot;</font>\r\n"},
      {"check box: its name is also its value; no blank after px;",
       [](TfrxDialogPage& p) {
         auto* c = Place<TfrxCheckBoxControl>(p, "Shipped", 0, 0, 200, 20);
         c->Caption = "Shipped only";
         c->Checked = true;
         // The colour is set to white here. The radio cases below are left at their default and
         // show #f0f0f0.
         c->Color = kColorWhite;
         return c;
       },
       "<input type=\"checkbox\" name=\"DialogPage1_Shipped\" value=\"DialogPage1_Shipped\" checked><font "
       "style=\"font-family: Arial; font-size: 13px;color: #000000; background-color: #ffffff;\">Shipped only"
       "</font>\r\n"},
      {"radio button: grouped by its parent's name, also one with \"_\" in it",
       [](TfrxDialogPage& p) {
         // The group name is the parent's whole name, and the value joins parent name, "_" and
         // control name, so a "_" inside the page name must not be taken as the separator.
         p.Name = "Page_1";
         auto* r = Place<TfrxRadioButtonControl>(p, "RadioButton1", 0, 0, 100, 20);
         r->Caption = "First";
         r->Checked = true;
         return r;
       },
       "<input type=\"radio\" name=\"Page_1\" value=\"Page_1_RadioButton1\" checked><font style=\"font-family: "
       "Arial; font-size: 13px; color: #000000; background-color: #f0f0f0;\">First</font>\r\n"},
      {"radio button in a group box: the box is its group",
       [](TfrxDialogPage& p) {
         auto* box = Place<TfrxGroupBoxControl>(p, "Box", 0, 0, 200, 100);
         // Inside a group box, both the group name and the value prefix come from the box, not
         // from the page.
         auto* r = Place<TfrxRadioButtonControl>(*box, "Two", 10, 10, 100, 20);
         r->Caption = "Two";
         return r;
       },
       "<input type=\"radio\" name=\"Box\" value=\"Box_Two\" ><font style=\"font-family: Arial; font-size: 13px; "
       "color: #000000; background-color: #f0f0f0;\">Two</font>\r\n"},
      {"memo: rows and cols from the size, every line followed by CR LF",
       [](TfrxDialogPage& p) {
         auto* m = Place<TfrxMemoControl>(p, "Notes", 0, 0, 200, 45);
         // The content is escaped like other text. cols 20 follows width / 10, as the edit's size
         // does.
         m->Lines = "one\n<two>";
         return m;
       },
       "<textarea name=\"DialogPage1_Notes\" rows=\"4\" cols=\"20\" wrap=\"virtual\">one\r\n&lt;two&gt;\r\n"
       "</textarea>\r\n"},
      {"combo box: one option per item, the chosen one selected",
       [](TfrxDialogPage& p) {
         auto* c = Place<TfrxComboBoxControl>(p, "Kind", 0, 0, 200, 21);
         c->Items = "A\nB & \"C\"\nD";
         // Option values are item indexes, not texts, so ItemIndex 1 marks the second option. The
         // two blanks before value are part of every option.
         c->ItemIndex = 1;
         return c;
       },
       "<select size=\"1\" name=\"DialogPage1_Kind\">\r\n"
       "\r\n<option  value=\"0\">A</option>"
       "\r\n<option  selected value=\"1\">B &amp; &quot;C&quot;</option>"
       "\r\n<option  value=\"2\">D</option>"
       "\r\n</select>"},
      {"button: no name, its caption centred by blanks, size its width",
       [](TfrxDialogPage& p) {
         auto* b = Place<TfrxButtonControl>(p, "Ok", 0, 0, 100, 25);
         // A submit input without a name sends nothing when the form is posted, so the answers
         // never see the button.
         b->Caption = "OK";
         return b;
       },
       "<input type=\"submit\" size=\"100\" value=\"    OK    \">\r\n"},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh page per case, named DialogPage1, so every field name starts with "DialogPage1_"
    // unless the case renames the page.
    TfrxDialogPage page;
    page.Name = "DialogPage1";
    TfrxComponent* control = c.make(page);
    std::unique_ptr<TfrxCustomWebControl> web = CreateWebControl(*control);
    // A null result would mean CreateWebControl found no web control for this kind.
    ASSERT_TRUE(web);
    EXPECT_EQ(web->HTML(), c.html);
  }
}

TEST_F(WebFormTest, InvisibleControlsOtherThanFieldsAndUnknownKindsShowNothing) {
  TfrxDialogPage page;
  page.Name = "DialogPage1";
  std::vector<TfrxDialogControl*> hidden = {
      Place<TfrxLabelControl>(page, "L", 0, 0, 10, 10),       Place<TfrxMemoControl>(page, "M", 0, 0, 10, 10),
      Place<TfrxCheckBoxControl>(page, "C", 0, 0, 10, 10),    Place<TfrxRadioButtonControl>(page, "R", 0, 0, 10, 10),
      Place<TfrxComboBoxControl>(page, "K", 0, 0, 10, 10),    Place<TfrxButtonControl>(page, "B", 0, 0, 10, 10),
  };
  // Each of these kinds still gets a web control once invisible, but its HTML is empty. The
  // invisible edit above became a hidden field instead.
  for (TfrxDialogControl* control : hidden) {
    control->Visible = false;
    std::unique_ptr<TfrxCustomWebControl> web = CreateWebControl(*control);
    ASSERT_TRUE(web) << control->Name;
    EXPECT_EQ(web->HTML(), "") << control->Name;
  }
  // List boxes and panels get no web control at all: CreateWebControl returns null for them.
  EXPECT_FALSE(CreateWebControl(*Place<TfrxListBoxControl>(page, "List", 0, 0, 10, 10)));
  EXPECT_FALSE(CreateWebControl(*Place<TfrxPanelControl>(page, "Panel", 0, 0, 10, 10)));
}

// ---- the whole form ---------------------------------------------------------------------------

// The <td> elements of each grid row (the caption and closing rows are not on lines of their own).
std::vector<std::vector<std::string>> BodyRows(const std::string& html) {
  std::vector<std::vector<std::string>> rows;
  // A grid row is a <tr> with a height and a line break after it. The lazy body stops at that
  // row's own </tr>. (.|\r|\n) is needed because . in ECMAScript regex does not match line breaks.
  const std::regex row(R"(<tr height="\d+">\r\n((?:.|\r|\n)*?)</tr>)");
  // Only opening tags with attributes count, so each <td ...> is one cell of the row.
  const std::regex cell(R"(<td [^>]*>)");
  for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string body = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(body.begin(), body.end(), cell); c != std::sregex_iterator(); ++c)
      cells.push_back(c->str());
    rows.push_back(cells);
  }
  return rows;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Each search resumes one past the last hit, so overlapping occurrences are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(WebFormTest, AControlSpanningCellsIsWrittenOnceWithItsSpans) {
  // Column edges 0, 75, 100, 150 and row edges 0, 30, 60, 90, 110: the memo covers two columns
  // and three rows, the second edit two columns of the last row.
  TfrxDialogPage page;
  page.Name = "DialogPage1";
  page.Caption = "Ask & answer";
  Place<TfrxMemoControl>(page, "Memo", 0, 0, 100, 90);
  for (int i = 0; i < 3; ++i) Place<TfrxLabelControl>(page, "L" + std::to_string(i), 100, 30.0 * i, 50, 30);
  Place<TfrxEditControl>(page, "E1", 0, 90, 75, 20);
  Place<TfrxEditControl>(page, "E2", 75, 90, 75, 20);
  // The second argument is the session id written into the hidden sessionid field.
  TfrxWebForm form(page, "sid_f0123");
  form.ReportName = "a&b.fr3";
  // Every test here calls Prepare before FormHtml.
  form.Prepare();
  const std::string html = form.FormHtml();

  // The memo covers six grid cells yet is written once.
  EXPECT_EQ(Count(html, "<textarea"), 1u);
  EXPECT_EQ(Count(html, "colspan=\"2\" rowspan=\"3\""), 1u);
  const auto rows = BodyRows(html);
  ASSERT_EQ(rows.size(), 4u);
  // Row 0 holds the spanning memo cell and L0. Rows 1 and 2 hold only their label, since the memo
  // covers the rest. Row 3 holds E1 and the two-column E2.
  const std::vector<size_t> cells_per_row = {2, 1, 1, 2};
  for (size_t y = 0; y < 4; ++y) EXPECT_EQ(rows[y].size(), cells_per_row[y]) << "row " << y;
  // The cell's width is the control's width, 100, not that of one column.
  EXPECT_EQ(rows[0][0], "<td align=\"left\" valign=\"top\" width=\"100\" colspan=\"2\" rowspan=\"3\">");
  EXPECT_EQ(rows[3][1], "<td align=\"left\" valign=\"top\" width=\"75\" colspan=\"2\">");
  // Three columns: the caption row and the closing row span all of them.
  EXPECT_NE(html.find("valign=\"middle\" colspan=\"3\">Ask &amp; answer</td></tr>"), std::string::npos);
  // The closing row also spans all three columns.
  EXPECT_NE(html.find("<td style=\"font-size:1px\" colspan=\"3\">&nbsp;</td></tr></table></form>"), std::string::npos);
  EXPECT_NE(html.find("<title>Ask &amp; answer</title>"), std::string::npos);
  // The report name is escaped in its hidden field too, and pagenav and multipage go out as 0.
  EXPECT_NE(html.find("<form method=\"get\" action=\"result\"><input type=\"hidden\" name=\"report\" "
                      "value=\"a&amp;b.fr3\"><input type=\"hidden\" name=\"pagenav\" value=\"0\"><input "
                      "type=\"hidden\" name=\"multipage\" value=\"0\"><input type=\"hidden\" name=\"sessionid\" "
                      "value=\"sid_f0123\"><table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                      "bgcolor=\"#f0f0f0\""),
            std::string::npos);
}

TEST_F(WebFormTest, CellsWithoutAControlAreFillersAndEveryPieceEndsTheLine) {
  TfrxDialogPage page;
  page.Name = "DialogPage1";
  // One button at (20, 30) sized 100 × 25 leaves a 20-wide column to its left and a 30-high row
  // above it.
  Place<TfrxButtonControl>(page, "Ok", 20, 30, 100, 25)->Caption = "OK";
  TfrxWebForm form(page, "sid_f1");
  form.Prepare();
  const std::string html = form.FormHtml();
  // Edges 0, 20, 120 and 0, 30, 55: the button sits in the middle of a white filler that was
  // split around it; only the button's cell holds a control.
  const std::string button_row =
      "<tr height=\"25\">\r\n"
      "<td align=\"left\" valign=\"top\" width=\"20\" style=\"font-size:1px\">\r\n&nbsp;\r\n</td>\r\n"
      "<td align=\"left\" valign=\"top\" width=\"100\">\r\n"
      "<input type=\"submit\" size=\"100\" value=\"    OK    \">\r\n\r\n"
      "</td>\r\n"
      "</tr>\r\n";
  EXPECT_NE(html.find(button_row), std::string::npos) << html;
  // Filler cells of width 100 carry a style attribute, so this exact opening tag matches only the
  // button's cell.
  EXPECT_EQ(Count(html, "<td align=\"left\" valign=\"top\" width=\"100\">"), 1u);
  // The last piece ends in CR LF after a text that already ends in one, giving two at the end.
  EXPECT_TRUE(html.ends_with("</body></html>\r\n\r\n"));
  // Writing the form again gives the same text.
  EXPECT_EQ(form.FormHtml(), html);
}

TEST_F(WebFormTest, SavingFailsLoudlyWhenTheFileOrATemplateCannotBeRead) {
  TfrxDialogPage page;
  page.Name = "DialogPage1";
  Place<TfrxEditControl>(page, "Edit1", 0, 0, 100, 20);
  TfrxWebForm form(page, "sid_f1");
  form.Prepare();
  // A save writes exactly the text FormHtml returns.
  form.SaveFormToFile(folder_ + "form.html");
  EXPECT_EQ(*ReadWholeFile(folder_ + "form.html"), form.FormHtml());
  // A missing folder makes the save throw instead of failing quietly.
  EXPECT_THROW(form.SaveFormToFile(folder_ + "missing/form.html"), std::runtime_error);
  // A template file that exists but cannot be read (reading the process's memory at address 0
  // fails, even for root).
  std::filesystem::create_symlink("/proc/self/mem", folder_ + "form_text.html");
  // The symlink's name shadows the built-in form_text template, so this save has to read it, and
  // the failed read throws.
  EXPECT_THROW(form.SaveFormToFile(folder_ + "form.html"), std::runtime_error);
}

// ---- the browser's answer back into the controls ----------------------------------------------

std::string Unescape(std::string text) {
  // &amp; is decoded last, so text such as &amp;lt; is decoded once to &lt; and not again to <.
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  // Scanning resumes one past the replacement, so a character it put in is never taken as the
  // start of another entity.
  for (const auto& [entity, plain] : entities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::strlen(entity), plain);
  return text;
}

std::string Attribute(const std::string& tag, const std::string& name) {
  std::smatch m;
  // The leading blank keeps name from matching the tail of another attribute such as maxlength.
  // The first match wins, and its value is unescaped as a browser would.
  if (!std::regex_search(tag, m, std::regex(" " + name + R"(="([^"]*)\")"))) return {};
  return Unescape(m[1]);
}

// What a browser submits for the form without the user changing anything: the fields in
// document order, each value as the request parser hands it over ('value').
std::vector<std::pair<std::string, std::string>> Submit(const std::string& html) {
  std::vector<std::pair<std::string, std::string>> fields;
  auto add = [&](const std::string& name, const std::string& value) { fields.emplace_back(name, "'" + value + "'"); };
  // Inputs are matched by their opening tag alone. Textareas capture their content in group 1 and
  // selects their options in group 2.
  const std::regex element(R"(<input [^>]*>|<textarea [^>]*>((?:.|\r|\n)*?)</textarea>|<select [^>]*>((?:.|\r|\n)*?)</select>)");
  for (auto e = std::sregex_iterator(html.begin(), html.end(), element); e != std::sregex_iterator(); ++e) {
    const std::string tag = e->str();
    const std::string name = Attribute(tag, "name");
    if (tag.starts_with("<textarea")) {
      add(name, Unescape((*e)[1]));
    } else if (tag.starts_with("<select")) {
      std::smatch m;
      const std::string options = (*e)[2];
      // Only the selected option's index is sent. A select with nothing selected sends nothing.
      if (std::regex_search(options, m, std::regex(R"(<option  selected value="(\d+)\")"))) add(name, m[1]);
    } else {
      const std::string type = Attribute(tag, "type");
      // Unchecked boxes and radios end their tag in " >", checked ones in " checked>".
      const bool checked = tag.find(" checked>") != std::string::npos;
      // Text and hidden inputs always go, boxes and radios only when checked. The nameless submit
      // button is left out.
      if (type == "text" || type == "hidden" || ((type == "checkbox" || type == "radio") && checked))
        add(name, Attribute(tag, "value"));
    }
  }
  return fields;
}

// Builds the same controls on two pages, one shown and one answered, so names and layout agree
// between them.
struct AllControls {
  TfrxDialogPage page;
  TfrxEditControl* edit;
  TfrxDateEditControl* date;
  TfrxCheckBoxControl* check;
  TfrxRadioButtonControl* first;
  TfrxRadioButtonControl* tenth;
  TfrxMemoControl* memo;
  TfrxComboBoxControl* combo;
  explicit AllControls(const std::string& page_name) {
    page.Name = page_name;
    edit = Place<TfrxEditControl>(page, "Edit1", 10, 10, 100, 20);
    date = Place<TfrxDateEditControl>(page, "Date1", 10, 40, 100, 20);
    check = Place<TfrxCheckBoxControl>(page, "Check1", 10, 70, 100, 20);
    first = Place<TfrxRadioButtonControl>(page, "RadioButton1", 10, 100, 100, 20);
    // RadioButton10's value starts with RadioButton1's, so an answer matched by prefix would check
    // the wrong button.
    tenth = Place<TfrxRadioButtonControl>(page, "RadioButton10", 10, 130, 100, 20);
    memo = Place<TfrxMemoControl>(page, "Memo1", 120, 10, 150, 50);
    combo = Place<TfrxComboBoxControl>(page, "Combo1", 120, 70, 150, 20);
    combo->Items = "x\ny\nz";
    Place<TfrxButtonControl>(page, "Ok", 120, 130, 80, 25)->Caption = "OK";
  }
  void Set(const std::string& text, const std::string& day, bool checked, bool tenth_chosen, const std::string& lines,
           int index) {
    edit->Text = text;
    date->Date = day;
    check->Checked = checked;
    // Exactly one of the two radios is checked, as a browser allows within one group.
    first->Checked = !tenth_chosen;
    tenth->Checked = tenth_chosen;
    memo->Lines = lines;
    combo->ItemIndex = index;
  }
};

TEST_F(WebFormTest, ASubmittedFormGivesTheControlsTheValuesItShowed) {
  struct Case {
    const char* page_name;
    bool tenth;
    bool checked;
  } cases[] = {
      {"DialogPage1", true, true},  // RadioButton10 chosen must not check RadioButton1
      {"DialogPage1", false, false},
      {"Page_1", false, true},      // a page name with "_" in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_name);
    AllControls shown(c.page_name);
    // The text holds an already escaped &amp; that must come back as those five characters, not as
    // &.
    shown.Set("it's <b>&amp;", "2024-02-29", c.checked, c.tenth, "first\nsecond line", 2);
    TfrxWebForm form(shown.page, "sid_f1");
    form.Prepare();
    const auto fields = Submit(form.FormHtml());

    AllControls answered(c.page_name);
    // The answering page starts with every value different from the shown one, so each check below
    // proves the answer changed it.
    answered.Set("", "2000-01-01", !c.checked, !c.tenth, "", 0);
    // The fields go in exactly as Submit gathered them, quotes included.
    ApplyVariableAnswers(answered.page, fields);
    EXPECT_EQ(answered.edit->Text, "it's <b>&amp;");
    EXPECT_EQ(answered.date->Date, "2024-02-29");
    EXPECT_EQ(answered.check->Checked, c.checked);
    EXPECT_EQ(answered.first->Checked, !c.tenth);
    EXPECT_EQ(answered.tenth->Checked, c.tenth);
    EXPECT_EQ(answered.memo->Lines, "first\nsecond line");
    EXPECT_EQ(answered.combo->ItemIndex, 2);
  }
}

}  // namespace
}  // namespace rs

/*
 * Loads report templates from XML and writes them back. The tests check that dotted attribute
 * names reach nested properties, that a second round writes the same text, that unknown attributes
 * and elements are kept, and that defaults are left out. kTemplate is shared by the first two
 * tests and by the writer test. The direct text writer AppendComponentXml is checked against a
 * pugixml document built by WriteComponentXml and printed raw. Malformed input must throw
 * ReportError, naming the file, the line and the reason, and leave the report empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/report_page.h"
#include "engine/model/views.h"
#include "engine/report_error.h"
#include "engine/template/component_xml.h"

namespace rs::engine {
namespace {

// Once read, &#10; becomes a newline and &quot; a double quote. Future.Property and the
// TfrxChartView's child element are not known properties, and both must be kept.
const char* kTemplate = R"xml(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ScriptLanguage="PascalScript" ReportOptions.Name="Sales" ReportOptions.Description.Text="Monthly&#10;sales"
            ReportOptions.Password="secret" Designer.Zoom="1.5">
  <Variables>
    <Variable Name="Year" Value="2020"/>
    <Variable Name="Title" Value="'Sales ' + IntToStr(Year)"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="297" PaperHeight="210" Orientation="poLandscape" LeftMargin="15">
    <TfrxMasterData Name="MasterData1" Top="40" Height="24.5" DataSet="Orders" Stretched="True">
      <TfrxMemoView Name="Memo1" Left="8" Width="120" Height="18" Text="line 1&#10;[Orders.&quot;Amount&quot;]"
                    Font.Name="Liberation Sans" Font.Style="fsBold,fsItalic" Frame.Typ="ftLeft,ftBottom" Frame.Width="2"
                    Frame.BottomLine.Color="#FF0000" HAlign="haRight" DisplayFormat.Kind="fkNumeric"
                    DisplayFormat.FormatStr="#,##0.00" Color="clYellow" Future.Property="kept"/>
      <TfrxPictureView Name="Picture1" Picture.Data="iVBORw0KGgo="/>
      <TfrxChartView Name="Chart1" Series="3"><TfrxSeries Kind="bar"/></TfrxChartView>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)xml";

TEST(TemplateIoTest, ReadsPropertiesByDottedPath) {
  TfrxReport report;
  report.LoadFromString(kTemplate, "sales.fr3");
  EXPECT_EQ(report.ReportOptions.Name, "Sales");
  EXPECT_EQ(report.ReportOptions.Description, "Monthly\nsales");
  EXPECT_EQ(report.ReportOptions.Password, "secret");
  ASSERT_EQ(report.Variables.Count(), 2u);
  EXPECT_EQ(report.Variables[1].Value, "'Sales ' + IntToStr(Year)");

  auto* page = dynamic_cast<TfrxReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  // Paper sizes are in millimetres and Width is in units of 96 per inch, so 297 mm gives 297 × 96
  // / 25.4 ≈ 1122.5.
  EXPECT_NEAR(page->Width, 297 * 96 / 25.4, 1e-9);
  EXPECT_EQ(page->Orientation, TfrxPrinterOrientation::poLandscape);

  auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, "line 1\n[Orders.\"Amount\"]");
  EXPECT_EQ(memo->Font.Name, "Liberation Sans");
  EXPECT_EQ(memo->Font.Style, fsBold | fsItalic);
  EXPECT_EQ(memo->Frame.Typ, ftLeft | ftBottom);
  // Frame.Width sets the width of each side, so the left line is 2 although only Frame.Width was
  // given.
  EXPECT_EQ(memo->Frame.LeftLine.Width, 2);       // sides follow the frame...
  EXPECT_EQ(memo->Frame.BottomLine.Color, 0x0000FFu);  // ...unless given on their own
  // Colours are held with red in the low byte: clYellow is 0x00FFFF, and the "#FF0000" above
  // becomes 0x0000FF.
  EXPECT_EQ(memo->Color, 0x00FFFFu);
  EXPECT_EQ(memo->HAlign, TfrxHAlign::haRight);
  // AbsLeft is the memo's own Left of 8; neither the band nor the page's LeftMargin of 15 adds to
  // it.
  EXPECT_EQ(memo->AbsLeft(), 8);
  EXPECT_EQ(memo->Parent()->Name, "MasterData1");

  auto* picture = dynamic_cast<TfrxPictureView*>(report.FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->PictureFormat(), "png");
}

// The first save is not compared with kTemplate. It must load and save again to the same text, and
// keep the designer setting, the unknown attribute and the chart with its child.
TEST(TemplateIoTest, WritingBackKeepsEverythingIncludingUnknownParts) {
  TfrxReport report;
  report.LoadFromString(kTemplate, "sales.fr3");
  const std::string written = report.SaveToString();
  TfrxReport again;
  again.LoadFromString(written, "written.fr3");
  EXPECT_EQ(again.SaveToString(), written);  // a fixed point after one round

  EXPECT_NE(written.find("Designer.Zoom=\"1.5\""), std::string::npos);
  EXPECT_NE(written.find("Future.Property=\"kept\""), std::string::npos);
  EXPECT_NE(written.find("<TfrxChartView Name=\"Chart1\" Series=\"3\">"), std::string::npos);
  EXPECT_NE(written.find("<TfrxSeries Kind=\"bar\""), std::string::npos);
  // Defaults are left out: a memo says nothing about its word wrap unless it was changed.
  EXPECT_EQ(written.find("WordWrap"), std::string::npos);

  auto* memo = dynamic_cast<TfrxMemoView*>(again.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, "line 1\n[Orders.\"Amount\"]");
  EXPECT_EQ(memo->Frame.BottomLine.Color, 0x0000FFu);
  EXPECT_EQ(memo->DisplayFormat.FormatStr, "#,##0.00");
  EXPECT_EQ(again.ReportOptions.Description, "Monthly\nsales");
}

// Designers write known cursors by name; numbers (also those without a name) come back as
// they were given.
TEST(TemplateIoTest, CursorsByNameOrNumber) {
  // Names match without regard to case (crhelp gives -20), and any whole number is kept, named or
  // not. crDefault is 0 and is not written at all.
  struct Case {
    const char* given;
    int cursor;
    const char* written;  // nullptr: the default, left out
  } cases[] = {
      {"crHandPoint", -21, "-21"}, {"crhelp", -20, "-20"}, {"crSizeAll", -22, "-22"}, {"crArrow", -2, "-2"},
      {"-21", -21, "-21"},         {"7", 7, "7"},          {"-100", -100, "-100"},    {"crDefault", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TfrxReport report;
    report.LoadFromString(std::string("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemoView Name=\"M\" Cursor=\"") +
                              c.given + "\"/></TfrxReportPage></TfrxReport>",
                          "cursor.fr3");
    auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject("M"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Cursor, c.cursor);
    const std::string written = report.SaveToString();
    // With no expected text, the Cursor attribute must be missing from the output altogether.
    if (c.written) EXPECT_NE(written.find(std::string("Cursor=\"") + c.written + "\""), std::string::npos) << written;
    else EXPECT_EQ(written.find("Cursor="), std::string::npos) << written;
  }
}

TEST(TemplateIoTest, TextWriterGivesTheBytesOfTheDocumentWriter) {
  // Prepared pages are written as text directly; templates through a document. Both must agree,
  // escapes, unknown classes and attributes, variables and empty elements included.
  TfrxReport report;
  report.LoadFromString(kTemplate, "sales.fr3");
  auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  std::string every_byte;
  // Bytes 1 to 255 include control characters and lone bytes that are not valid UTF-8; NUL goes
  // into Hint instead.
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  memo->Text = every_byte + "台北 <a href=\"x\">&amp;</a>\r\n\t'";
  // Both names are already taken on this memo, one by the template's Future.Property and one by
  // the Name property.
  memo->UnknownAttributes.emplace_back("Future.Property", "second of the same name is dropped");
  memo->UnknownAttributes.emplace_back("Name", "a property's name is not written twice");
  report.Variables.SetVariable("Quote", "'\"<&>'");
  // The explicit length 16 keeps the NUL and "after" in the string; without it the literal would
  // stop at the NUL.
  memo->Hint = std::string("before NUL\0after", 16);

  const std::vector<const TfrxComponent*> components = {&report, report.FindObject("Page1"), memo,
                                                       report.FindObject("Chart1")};
  for (const TfrxComponent* component : components) {
    SCOPED_TRACE(component->Name);
    pugi::xml_document doc;
    WriteComponentXml(doc, *component);
    std::ostringstream printed;
    // format_raw prints no indentation or line breaks, and first_child is the component's own
    // element.
    doc.first_child().print(printed, "", pugi::format_raw, pugi::encoding_utf8);
    std::string text;
    AppendComponentXml(text, *component);
    EXPECT_EQ(text, printed.str());
  }
}

// Every case must throw ReportError with the expected part of the message. The failed load must
// leave no children in the report.
TEST(TemplateIoTest, MalformedTemplatesNameFileLineAndReason) {
  struct Case {
    const char* xml;
    const char* message_part;
  } cases[] = {
      {"<TfrxReport>\n<TfrxReportPage>\n</TfrxReport>", "bad.fr3:3: "},
      {"", "bad.fr3:1: "},
      {"<Other/>", "bad.fr3:1: the root element is <Other>"},
      {"<TfrxReport>\n  <TfrxReportPage Name=\"P\" PaperWidth=\"wide\"/>\n</TfrxReport>",
       "bad.fr3:2: TfrxReportPage P property PaperWidth = \"wide\" is not a number"},
      {"<TfrxReport>\n<TfrxMemoView HAlign=\"haNowhere\"/></TfrxReport>", "bad.fr3:2: TfrxMemoView property HAlign"},
      {"<TfrxReport>\n<TfrxMemoView Frame.Typ=\"ftUp\"/></TfrxReport>", "property Frame.Typ"},
      {"<TfrxReport>\n<TfrxMemoView Cursor=\"crNowhere\"/></TfrxReport>", "property Cursor = \"crNowhere\" is not a whole number or one of crDefault"},
      {"<TfrxReport>\n<TfrxPictureView Picture.Data=\"@@\"/></TfrxReport>", "base64"},
      {"<TfrxReport><Variables><Item/></Variables></TfrxReport>", "Variables may hold only"},
      // XML forbids it, the parser lets it through: which value would count is anyone's guess.
      {"<TfrxReport>\n<TfrxMemoView Frame.Typ=\"0\" Text=\"a\" Frame.Typ=\"ftBottom\"/></TfrxReport>",
       "bad.fr3:2: TfrxMemoView: attribute Frame.Typ appears twice"},
      {"<TfrxReport>\n<Future.Thing X=\"1\" X=\"2\"/></TfrxReport>", "bad.fr3:2: Future.Thing: attribute X appears twice"},
  };
  for (const Case& c : cases) {
    TfrxReport report;
    try {
      report.LoadFromString(c.xml, "bad.fr3");
      // Reached only if the load returned without throwing.
      ADD_FAILURE() << "no error for " << c.xml;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
    EXPECT_TRUE(report.Children().empty());
  }
}

// 5000 nested elements under the root must be refused with ReportError rather than parsed to their
// full depth.
TEST(TemplateIoTest, DeepNestingIsRefused) {
  std::string xml = "<TfrxReport>";
  for (int i = 0; i < 5000; ++i) xml += "<TfrxChild>";
  for (int i = 0; i < 5000; ++i) xml += "</TfrxChild>";
  xml += "</TfrxReport>";
  TfrxReport report;
  EXPECT_THROW(report.LoadFromString(xml), ReportError);
}

}  // namespace
}  // namespace rs::engine

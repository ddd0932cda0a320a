/*
 * Tests the OpenDocument spreadsheet and text exporters by running them over prepared pages made
 * with PreparedPagesBuilder and reading back what they write. Export runs a filter against an
 * in-memory transport with a fixed file name and creation time, so equal reports give equal bytes.
 * Package then unpacks the result through the ZIP central directory, and Xml parses each part with
 * pugixml for XPath checks. CellText turns a cell's paragraphs back into plain text for
 * comparison. The groups cover the package layout, how pages map to tables and breaks, cell values
 * and text escaping, settings, and styles.xml.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "exports/odf/odf_cell_styles.h"
#include "exports/odf/odf_export.h"
#include "exports/odf/odf_format.h"
#include "exports/odf/odf_text.h"
#include "exports/settings_map.h"
#include "platform/bytes/byte_order.h"
#include "platform/bytes/deflate_stage.h"
#include "platform/image/encoders.h"
#include "platform/text/xml_writer.h"

namespace rs::engine {
namespace {

// The entries of a ZIP archive, read through its central directory.
struct Package {
  // Entry names in central-directory order, used to check that mimetype comes first.
  std::vector<std::string> order;
  // Each entry's content, inflated when it was stored deflated.
  std::map<std::string, std::string> parts;
  // The ZIP compression method of each entry: 0 for stored, 8 for deflated.
  std::map<std::string, int> methods;
  // The whole archive, kept for checks at raw byte offsets.
  std::string bytes;

  explicit Package(std::string zip) : bytes(std::move(zip)) {
    // The end-of-central-directory record is searched for from the back because it sits last in
    // the archive.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) {
      ADD_FAILURE() << "no ZIP directory";
      return;
    }
    // Offset 16 of that record holds where the central directory starts; offset 10 holds the total
    // entry count.
    size_t at = GetU32(bytes, end + 16);
    for (int i = 0, n = GetU16(bytes, end + 10); i < n; ++i) {
      // Central-directory fields: method at 10, compressed size at 20, name length at 28, local
      // header offset at 42, and the name from 46.
      const int method = GetU16(bytes, at + 10);
      const uint32_t size = GetU32(bytes, at + 20);
      const uint16_t name_length = GetU16(bytes, at + 28);
      const uint32_t offset = GetU32(bytes, at + 42);
      const std::string name = bytes.substr(at + 46, name_length);
      // The data follows the local header's fixed 30 bytes and its name, whose length is at offset
      // 26.
      const std::string data = bytes.substr(offset + 30 + GetU16(bytes, offset + 26), size);
      order.push_back(name);
      methods[name] = method;
      // Method 8 data is raw deflate with no zlib wrapper, hence the raw framing.
      parts[name] = method == 8 ? Inflate(data, DeflateFraming::kRaw) : data;
      // Each central record is 46 bytes plus its name, its extra field (length at 30) and its
      // comment (length at 32).
      at += 46 + name_length + GetU16(bytes, at + 30) + GetU16(bytes, at + 32);
    }
  }
  bool Has(const std::string& name) const { return parts.contains(name); }
};

struct Xml {
  explicit Xml(const std::string& text) {
    const pugi::xml_parse_result r = doc.load_string(text.c_str());
    // On a parse failure the start of the text is printed with the error, to help locate the
    // fault.
    EXPECT_TRUE(r) << r.description() << "\n" << text.substr(0, 2000);
  }
  pugi::xpath_node_set All(const std::string& xpath) const { return doc.select_nodes(xpath.c_str()); }
  // When nothing matches, this returns an empty node, whose attributes read as empty strings; a
  // missing element therefore shows up as a failed comparison rather than a crash.
  pugi::xml_node One(const std::string& xpath) const { return doc.select_node(xpath.c_str()).node(); }
  pugi::xml_document doc;
};

struct Output {
  std::string file;
  std::vector<std::string> errors;
};

template <class Filter>
Output Export(const TfrxPreparedPages& pages, const std::function<void(Filter&)>& configure = {}) {
  TfrxMemoryTransport transport;
  Filter filter;
  filter.SetIOTransport(&transport);
  // Both filters write under this name, .ods even for text documents, and the lookup below must
  // use the same string.
  filter.FileName = "out/report.ods";
  // A fixed creation time keeps meta.xml, and with it the whole package, the same from run to run.
  filter.CreationTime = DocumentTime{1700000000, true};
  // configure runs after these defaults, so a test can override any of them.
  if (configure) configure(filter);
  ExportPages(pages, filter);
  const auto it = transport.files.find("out/report.ods");
  // An empty file means the filter wrote nothing, as when the cell budget is exceeded.
  return {it == transport.files.end() ? std::string() : it->second, filter.Errors};
}

Package Ods(const TfrxPreparedPages& pages, const std::function<void(TfrxODSExport&)>& configure = {}) {
  return Package(Export<TfrxODSExport>(pages, configure).file);
}
Package Odt(const TfrxPreparedPages& pages, const std::function<void(TfrxODTExport&)>& configure = {}) {
  return Package(Export<TfrxODTExport>(pages, configure).file);
}

TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(37.8, 400);
  return b;
}

// Each page gets one band holding rows_per_page memos, each 100 × 20, stacked 20 units apart and
// reading "p1r1", "p1r2" and so on. Three pages of two rows give six filled rows.
TfrxPreparedPages Pages(int count, int rows_per_page = 2) {
  PreparedPagesBuilder b;
  for (int p = 0; p < count; ++p) {
    b.Page();
    b.Band<TfrxMasterData>(37.8, 20.0 * rows_per_page);
    for (int r = 0; r < rows_per_page; ++r)
      Text(b, 0, 20.0 * r, 100, 20, "p" + std::to_string(p + 1) + "r" + std::to_string(r + 1));
  }
  return b.Finish();
}

// The text of a cell's paragraphs, one line per paragraph, with text:s and text:tab spelled out.
std::string CellText(pugi::xml_node cell) {
  std::string text;
  for (pugi::xml_node p : cell.children("text:p")) {
    // Paragraphs are joined by newlines, with none before the first.
    if (!text.empty()) text += '\n';
    // Spans and links are walked into. text:s stands for text:c spaces, or one space when the
    // count is absent, and text:tab stands for a tab.
    const std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
      for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_pcdata) text += c.value();
        else if (std::string(c.name()) == "text:s") text += std::string(c.attribute("text:c").as_int(1), ' ');
        else if (std::string(c.name()) == "text:tab") text += '\t';
        else walk(c);
      }
    };
    walk(p);
  }
  return text;
}

// ---- the package ----

TEST(OdfPackage, MimetypeFirstAndStoredEveryPartListedAndWellFormed) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "Hello");
  b.View<TfrxPictureView>(0, 20, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  const TfrxPreparedPages pages = b.Finish();
  for (bool text_document : {false, true}) {
    SCOPED_TRACE(text_document ? "odt" : "ods");
    const Package p = text_document ? Odt(pages) : Ods(pages);
    const std::string mime = text_document ? "application/vnd.oasis.opendocument.text"
                                           : "application/vnd.oasis.opendocument.spreadsheet";
    // Readers recognise the package by the stored mimetype at the very start.
    ASSERT_FALSE(p.order.empty());
    EXPECT_EQ(p.order[0], "mimetype");
    EXPECT_EQ(p.methods.at("mimetype"), 0);
    // The first local header is at offset 0, so its 8-byte name starts after the 30-byte header
    // and the mimetype text follows right after the name.
    EXPECT_EQ(p.bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(p.bytes.substr(38, mime.size()), mime);
    EXPECT_EQ(p.parts.at("mimetype"), mime);
    // The manifest lists every part but itself and the mimetype, the thumbnail included.
    const Xml manifest(p.parts.at("META-INF/manifest.xml"));
    std::vector<std::string> listed;
    for (const auto& e : manifest.All("//manifest:file-entry")) listed.push_back(e.node().attribute("manifest:full-path").value());
    // The root entry "/" comes first, then every part in archive order.
    std::vector<std::string> expected = {"/"};
    for (const std::string& name : p.order)
      if (name != "mimetype" && name != "META-INF/manifest.xml") expected.push_back(name);
    EXPECT_EQ(listed, expected);
    EXPECT_STREQ(manifest.One("//manifest:file-entry[@manifest:full-path='/']").attribute("manifest:media-type").value(),
                 mime.c_str());
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "settings.xml", "Thumbnails/thumbnail.png",
                             "Pictures/Pic0.png"})
      EXPECT_TRUE(p.Has(part)) << part;
    for (const auto& [name, data] : p.parts)
      if (name.ends_with(".xml")) Xml check(data);
    // Bytes 1..3 of the PNG signature spell PNG.
    EXPECT_EQ(p.parts.at("Thumbnails/thumbnail.png").substr(1, 3), "PNG");
    const Xml meta(p.parts.at("meta.xml"));
    EXPECT_STREQ(meta.One("//meta:creation-date").child_value(), "2023-11-14T22:13:20");
    EXPECT_STREQ(meta.One("//meta:initial-creator").child_value(), "VivoRedevo");
  }
}

TEST(OdfPackage, SameReportAndTimeSameBytes) {
  const TfrxPreparedPages pages = Pages(3);
  // Two exports of the same pages must match byte for byte.
  EXPECT_EQ(Export<TfrxODSExport>(pages).file, Export<TfrxODSExport>(pages).file);
  EXPECT_EQ(Export<TfrxODTExport>(pages).file, Export<TfrxODTExport>(pages).file);
}

TEST(OdfPackage, RepeatedPictureIsStoredOnce) {
  PreparedPagesBuilder b;
  const std::string logo = EncodePng(Image(8, 8, 0xFF3366CCu));
  for (int page = 0; page < 3; ++page) {
    b.Page();
    b.Band<TfrxPageHeader>(37.8, 40);
    b.View<TfrxPictureView>(0, 0, 40, 30).Picture = logo;
    Text(b, 50, 0, 100, 20, "page " + std::to_string(page));
  }
  const Package p = Ods(b.Finish());
  // Identical picture bytes on three pages are stored as one file, Pic0.png.
  EXPECT_TRUE(p.Has("Pictures/Pic0.png"));
  EXPECT_FALSE(p.Has("Pictures/Pic1.png"));
  const Xml content(p.parts.at("content.xml"));
  const pugi::xpath_node_set images = content.All("//draw:frame/draw:image");
  ASSERT_EQ(images.size(), 3u);
  // All three frames refer to that one stored picture.
  for (const auto& image : images) EXPECT_STREQ(image.node().attribute("xlink:href").value(), "Pictures/Pic0.png");
}

TEST(OdfPackage, GridPastTheCellBudgetIsAnErrorAndNoFile) {
  // One page of 50 rows needs more than 20 cells, so the export is refused.
  const Output refused = Export<TfrxODSExport>(Pages(1, 50), [](TfrxODSExport& f) { f.MaxCells = 20; });
  // A refused export writes no file at all, not a partial one.
  EXPECT_TRUE(refused.file.empty());
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_NE(refused.errors[0].find("cells"), std::string::npos);
}

// ---- tables ----

TEST(OdfTables, OnePageIsOneTableNamedAfterItWithoutBreaks) {
  const Package p = Ods(Pages(1));
  const Xml content(p.parts.at("content.xml"));
  ASSERT_EQ(content.All("//table:table").size(), 1u);
  EXPECT_STREQ(content.One("//table:table").attribute("table:name").value(), "Page 1");
  // No table:print attribute is written.
  EXPECT_FALSE(content.One("//table:table").attribute("table:print"));  // the sheet prints
  EXPECT_EQ(content.All("//text:p[@text:style-name='pagebreak']").size(), 0u);
}

// The page-break style has a name and a family, or readers ignore it and the breaks with it.
TEST(OdfTables, PageBreakStyleIsANamedParagraphStyle) {
  const Xml content(Odt(Pages(2)).parts.at("content.xml"));
  const pugi::xml_node style = content.One("//style:style[@style:name='pagebreak']");
  ASSERT_TRUE(style);
  EXPECT_STREQ(style.attribute("style:family").value(), "paragraph");
  EXPECT_STREQ(style.child("style:paragraph-properties").attribute("fo:break-after").value(), "page");
}

// A spreadsheet keeps the report on one sheet; each page after the first begins at a row that
// breaks the page, and the empty rows above a page's first object are left out.
TEST(OdfTables, SingleSheetBreaksRowsWherePagesBegin) {
  const Xml content(Ods(Pages(3)).parts.at("content.xml"));
  const pugi::xpath_node_set rows = content.All("//table:table-row");
  // Three pages of two memos give six rows.
  ASSERT_EQ(rows.size(), 6u);
  std::vector<int> breaking;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string style = rows[i].node().attribute("table:style-name").value();
    // A row's page break is found through its style, whose table-row-properties carry
    // fo:break-before.
    const pugi::xml_node props =
        content.One("//style:style[@style:name='" + style + "']/style:table-row-properties");
    if (std::string(props.attribute("fo:break-before").value()) == "page") breaking.push_back(static_cast<int>(i));
  }
  // Rows 2 and 4 are the first rows of pages 2 and 3.
  EXPECT_EQ(breaking, (std::vector<int>{2, 4}));
  EXPECT_EQ(CellText(rows[2].node().child("table:table-cell")), "p2r1");

  const Xml unbroken(Ods(Pages(3), [](TfrxODSExport& f) { f.ExportPageBreaks = false; }).parts.at("content.xml"));
  // With breaks off there are six memo rows plus the two gap rows between pages.
  EXPECT_EQ(unbroken.All("//table:table-row").size(), 8u);  // the gaps stay
  EXPECT_EQ(unbroken.All("//style:table-row-properties[@fo:break-before='page']").size(), 0u);
}

// Text documents break pages between tables (their readers ignore breaks on rows): one table per
// page, a page-break paragraph between them.
TEST(OdfTables, TextDocumentHasATablePerPage) {
  for (bool single_sheet : {true, false}) {
    // SingleSheet makes no difference for a text document: either way it holds one table per page.
    const Xml content(Odt(Pages(3), [&](TfrxODTExport& f) { f.SingleSheet = single_sheet; }).parts.at("content.xml"));
    const pugi::xpath_node_set tables = content.All("//office:text/table:table");
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_STREQ(tables[2].node().attribute("table:name").value(), "Page 3");
    // Two break paragraphs separate the three tables.
    EXPECT_EQ(content.All("//office:text/text:p[@text:style-name='pagebreak']").size(), 2u);
    EXPECT_EQ(content.All("//table:table-row").size(), 6u);
  }
  // Without page breaks the report flows in one table.
  const Xml flowing(Odt(Pages(3), [](TfrxODTExport& f) { f.ExportPageBreaks = false; }).parts.at("content.xml"));
  // The report then flows through a single table.
  EXPECT_EQ(flowing.All("//table:table").size(), 1u);
}

TEST(OdfTables, SpreadsheetWithoutSingleSheetHasASheetPerPageAndNoParagraphs) {
  const Xml content(Ods(Pages(3), [](TfrxODSExport& f) { f.SingleSheet = false; }).parts.at("content.xml"));
  EXPECT_EQ(content.All("//office:spreadsheet/table:table").size(), 3u);
  EXPECT_EQ(content.All("//office:spreadsheet/text:p").size(), 0u);  // a spreadsheet holds tables only
}

TEST(OdfTables, SpanningObjectSpansAndCoversItsCells) {
  PreparedPagesBuilder b = OnePage();
  // The edges at x = 0, 30, 60, 90, 120 and y = 0, 20, 40, 60 make four columns and three rows.
  // Wide covers columns 1–3 in rows 1–2.
  Text(b, 0, 0, 90, 40, "Wide");
  Text(b, 90, 0, 30, 20, "e");
  Text(b, 90, 20, 30, 20, "f");
  Text(b, 0, 40, 30, 20, "g");
  Text(b, 30, 40, 30, 20, "h");
  const Xml content(Ods(b.Finish()).parts.at("content.xml"));
  const pugi::xpath_node_set rows = content.All("//table:table-row");
  ASSERT_EQ(rows.size(), 3u);
  const pugi::xml_node wide = rows[0].node().first_child();
  EXPECT_STREQ(wide.attribute("table:number-columns-spanned").value(), "3");
  EXPECT_STREQ(wide.attribute("table:number-rows-spanned").value(), "2");
  // Every row has a cell or covered cell for each of the four columns.
  const auto width = [](pugi::xml_node row) {
    int n = 0;
    // A cell carrying number-columns-repeated stands for that many columns.
    for (pugi::xml_node c : row.children()) n += c.attribute("table:number-columns-repeated").as_int(1);
    return n;
  };
  for (const auto& row : rows) EXPECT_EQ(width(row.node()), 4);
  std::string second;
  for (pugi::xml_node c : rows[1].node().children()) second += std::string(c.name()) + ":" + c.attribute("table:number-columns-repeated").value() + " ";
  // Row 2 holds three covered cells for the lower half of Wide, then the cell for f.
  EXPECT_EQ(second, "table:covered-table-cell:3 table:table-cell: ");
  EXPECT_EQ(content.All("//table:table-column").size(), 4u);
}

// ---- cells ----

struct ValueCase {
  const char* name;
  std::string text;
  TfrxFormatKind kind;
  std::string value_type;  // "" for an empty cell
  // office:value as written, empty when the cell is not a number.
  std::string value;
  // What the cell shows, with paragraphs joined by newlines as CellText returns them.
  std::string shown;
};

class OdfCellValueTest : public testing::TestWithParam<ValueCase> {};

// A cell is a number only when its whole text reads back as one, with that value.
TEST_P(OdfCellValueTest, TypeValueAndText) {
  const ValueCase& c = GetParam();
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 100, 40, c.text);
  m.DisplayFormat.Kind = c.kind;
  // Every case uses the same grouped format, so only the text and the kind decide the type.
  m.DisplayFormat.FormatStr = "#,##0.00";
  const Xml content(Ods(b.Finish()).parts.at("content.xml"));
  // The memo lands in the first cell of the first row.
  const pugi::xml_node cell = content.One("//table:table-row[1]/table:table-cell");
  EXPECT_EQ(std::string(cell.attribute("office:value-type").value()), c.value_type);
  EXPECT_EQ(std::string(cell.attribute("office:value").value()), c.value);
  EXPECT_EQ(CellText(cell), c.shown);
}

// Grouping separators and exponents still read as numbers, and a number's surrounding spaces are
// trimmed. Stray letters, a lone dash, or two lines keep a cell a string. fkText forces a string,
// and text of spaces only leaves the cell without a type.
INSTANTIATE_TEST_SUITE_P(
    Cases, OdfCellValueTest,
    testing::Values(ValueCase{"grouped", "1,234.50", TfrxFormatKind::fkNumeric, "float", "1234.5", "1,234.50"},
                    ValueCase{"exponent", "1.5e3", TfrxFormatKind::fkNumeric, "float", "1500", "1.5e3"},
                    ValueCase{"letters", "12abc", TfrxFormatKind::fkNumeric, "string", "", "12abc"},
                    ValueCase{"dash", "-", TfrxFormatKind::fkNumeric, "string", "", "-"},
                    ValueCase{"two_lines", "1\r\n2", TfrxFormatKind::fkNumeric, "string", "", "1\n2"},
                    ValueCase{"padded", "  42  ", TfrxFormatKind::fkNumeric, "float", "42", "42"},
                    ValueCase{"text", "42", TfrxFormatKind::fkText, "string", "", "42"},
                    ValueCase{"blank", "  ", TfrxFormatKind::fkText, "", "", ""}),
    [](const testing::TestParamInfo<ValueCase>& i) { return i.param.name; });

TEST(OdfCells, NumberStyleShowsTheFormatsDecimalsAndGrouping) {
  // For C-style %w.dx formats, d gives the decimals, and n and m group while f does not. Picture
  // formats count the zeros after the point and group when they contain a comma; a trailing
  // currency name changes neither.
  const std::tuple<const char*, int, bool> cases[] = {
      {"%2.2f", 2, false}, {"%2.3n", 3, true}, {"%2.2m", 2, true}, {"%2.0f", 0, false},
      {"#,##0.00", 2, true}, {"0.000", 3, false}, {"0", 0, false}, {"#,##0.00 EUR", 2, true},
  };
  for (const auto& [format, decimals, grouping] : cases) {
    const OdfNumberFormat f = OdfNumberFormatOf(format);
    EXPECT_EQ(f.decimals, decimals) << format;
    EXPECT_EQ(f.grouping, grouping) << format;
  }
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 100, 20, "1,234.50");
  m.DisplayFormat.Kind = TfrxFormatKind::fkNumeric;
  m.DisplayFormat.FormatStr = "#,##0.00";
  const Xml content(Ods(b.Finish()).parts.at("content.xml"));
  // The float cell's style names a data style, whose number:number element carries the decimals
  // and the grouping.
  const pugi::xml_node cell = content.One("//table:table-cell[@office:value-type='float']");
  const std::string style = cell.attribute("table:style-name").value();
  const std::string data_style =
      content.One("//style:style[@style:name='" + style + "']").attribute("style:data-style-name").value();
  const pugi::xml_node number = content.One("//number:number-style[@style:name='" + data_style + "']/number:number");
  EXPECT_STREQ(number.attribute("number:decimal-places").value(), "2");
  EXPECT_STREQ(number.attribute("number:grouping").value(), "true");
}

TEST(OdfCells, SpacesTabsAndControlCharacters) {
  // Every space becomes text:s, and runs of spaces carry text:c. Tabs and newlines become
  // elements, other control characters are dropped, and markup characters are escaped.
  const std::pair<const char*, const char*> cases[] = {
      {"a  b", "a<text:s text:c=\"2\"/>b"},
      {"a b", "a<text:s/>b"},
      {" a", "<text:s/>a"},
      {"a\tb", "a<text:tab/>b"},
      {"a\x01\x0B\x1F" "b", "ab"},
      {"x\ny", "x<text:line-break/>y"},
      {"<&>", "&lt;&amp;&gt;"},
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    XmlWriter xml(out);
    WriteOdfText(xml, text);
    EXPECT_EQ(out, expected) << text;
  }
}

TEST(OdfCells, ReportTextsCannotBreakTheDocument) {
  PreparedPagesBuilder b = OnePage();
  // The markup characters must survive as text while \x01 and \x0B are dropped.
  Text(b, 0, 0, 200, 40, std::string("R&D <b> \"q\"\x01\x0B end"));
  TfrxMemoView& link = Text(b, 0, 40, 200, 20, "site");
  // Reserved characters in a URL must come back unchanged once the escaping is undone.
  link.URL = "https://example.com/?a=1&b=<2>";
  // A javascript: link produces no text:a, so only the first link is counted below.
  Text(b, 0, 60, 200, 20, "bad link").URL = "javascript:alert(1)";
  TfrxReport report;
  report.EngineOptions.SilentMode = true;
  const Package p = Ods(b.Finish(), [&](TfrxODSExport& f) {
    f.Report = &report;
    f.Creator = "R&D <x>";
  });
  const Xml content(p.parts.at("content.xml"));
  EXPECT_EQ(CellText(content.One("//table:table-row[1]/table:table-cell")), "R&D <b> \"q\" end");
  EXPECT_STREQ(content.One("//text:a").attribute("xlink:href").value(), "https://example.com/?a=1&b=<2>");
  EXPECT_EQ(content.All("//text:a").size(), 1u);
  EXPECT_STREQ(Xml(p.parts.at("meta.xml")).One("//meta:initial-creator").child_value(), "R&D <x>");
  // No raw control byte may reach content.xml, since XML 1.0 does not allow it.
  EXPECT_EQ(p.parts.at("content.xml").find('\x01'), std::string::npos);
}

TEST(OdfCells, TaggedTextBecomesStyledSpans) {
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 200, 40, "plain <b>bold</b> <font color=\"#ff0000\">red</font>");
  // With AllowHTMLTags the tags become styled spans instead of literal text.
  m.AllowHTMLTags = true;
  const Xml content(Ods(b.Finish()).parts.at("content.xml"));
  const pugi::xml_node cell = content.One("//table:table-row[1]/table:table-cell");
  EXPECT_EQ(CellText(cell), "plain bold red");
  const pugi::xpath_node_set spans = cell.select_nodes(".//text:span");
  ASSERT_EQ(spans.size(), 2u);
  const auto props = [&](const pugi::xml_node span) {
    return content.One(std::string("//style:style[@style:name='") + span.attribute("text:style-name").value() +
                       "']/style:text-properties");
  };
  // Each span's text:style-name leads to a style carrying the matching text properties.
  EXPECT_STREQ(props(spans[0].node()).attribute("fo:font-weight").value(), "bold");
  EXPECT_STREQ(props(spans[1].node()).attribute("fo:color").value(), "#ff0000");
}

// ---- settings ----

TEST(OdfSettings, ReadFromTheFormatsSection) {
  // The values yes and no map to booleans.
  const OpenDocumentSettings site = ReadOpenDocumentSettings(SettingsMap(
      {{"continuous", "yes"}, {"emptylines", "no"}, {"pagebreaks", "yes"}, {"wysiwyg", "no"}, {"background", "yes"}}));
  EXPECT_TRUE(site.continuous && site.page_breaks && site.background);
  EXPECT_FALSE(site.empty_lines || site.wysiwyg);
  EXPECT_EQ(site.max_cells, kDefaultMaxGridCells);
  // maxcells takes a whole number, and "4e2" is rejected by throwing.
  EXPECT_EQ(ReadOpenDocumentSettings(SettingsMap(SettingsValues{{"maxcells", "42"}})).max_cells, 42u);
  EXPECT_THROW(ReadOpenDocumentSettings(SettingsMap(SettingsValues{{"maxcells", "4e2"}})), std::exception);
  // Stand-alone, the filter's own defaults.
  const OpenDocumentSettings alone;
  EXPECT_TRUE(alone.empty_lines && alone.page_breaks && alone.wysiwyg && alone.background && !alone.continuous);
}

// The writer the format table runs: a document at the job's file name, errors in the result.
TEST(OdfSettings, WriterRunsTheFilterOverTheJob) {
  const TfrxPreparedPages pages = Pages(2);
  const std::string file = (std::filesystem::temp_directory_path() / "rs_odf_writer_test.odt").string();
  ExportJob job;
  job.pages = &pages;
  job.file_name = file;
  // The writer reports the job's file name both as the document and as the only file written.
  const ExportResult written = ExportOpenDocument(job, OdfKind::kText, OpenDocumentSettings{});
  EXPECT_TRUE(written.ok()) << written.FirstError();
  EXPECT_EQ(written.document, file);
  EXPECT_EQ(written.files, std::vector<std::string>{file});
  // The file went to the real temporary folder, so it is removed here.
  std::filesystem::remove(file);
  OpenDocumentSettings tight;
  // Two pages of two memos need more than 3 cells, so the spreadsheet is refused and no document
  // is reported.
  tight.max_cells = 3;
  const ExportResult refused = ExportOpenDocument(job, OdfKind::kSpreadsheet, tight);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.document.empty());
}

// ---- styles.xml ----

TEST(OdfStyles, OneLayoutPerDistinctPageInOneElementEach) {
  const auto two_layouts = [](bool differ) {
    PreparedPagesBuilder b;
    for (int page = 0; page < 2; ++page) {
      // Page(297, 210) gives the second page a different size, so it needs its own layout.
      TfrxReportPage& p = differ && page == 1 ? b.Page(297, 210) : b.Page();
      if (differ && page == 1) p.Orientation = TfrxPrinterOrientation::poLandscape;
      b.Band<TfrxMasterData>(37.8, 20);
      Text(b, 0, 0, 100, 20, "x");
    }
    return b.Finish();
  };
  for (bool differ : {false, true}) {
    const Package p = Ods(two_layouts(differ));
    const Xml styles(p.parts.at("styles.xml"));
    EXPECT_EQ(styles.All("/office:document-styles/office:automatic-styles").size(), 1u);
    EXPECT_EQ(styles.All("/office:document-styles/office:master-styles").size(), 1u);
    // Each distinct page setup gets one page layout and one master page; identical pages share
    // them.
    EXPECT_EQ(styles.All("//style:page-layout").size(), differ ? 2u : 1u);
    EXPECT_EQ(styles.All("//style:master-page").size(), differ ? 2u : 1u);
    // Master pages are named PageDef<n> and refer to layouts named pm<n>.
    EXPECT_STREQ(styles.One("//style:master-page[@style:name='PageDef0']").attribute("style:page-layout-name").value(), "pm0");
    const pugi::xml_node a4 = styles.One("//style:page-layout[@style:name='pm0']/style:page-layout-properties");
    // The A4 width of 210 mm is written in centimetres with one decimal, and margins with three.
    EXPECT_STREQ(a4.attribute("fo:page-width").value(), "21.0cm");
    EXPECT_STREQ(a4.attribute("fo:margin-left").value(), "1.000cm");
    // The table names the master page of its page.
    const Xml content(p.parts.at("content.xml"));
    // The table's style name is its master page's name followed by ta1.
    EXPECT_STREQ(content.One("//style:style[@style:name='PageDef0ta1']").attribute("style:master-page-name").value(),
                 "PageDef0");
  }
}

TEST(OdfStyles, LanguageWithAndWithoutCountry) {
  const Xml plain(Ods(Pages(1)).parts.at("styles.xml"));
  const pugi::xml_node props = plain.One("//style:default-style/style:text-properties");
  // The default language is en, with no fo:country written.
  EXPECT_STREQ(props.attribute("fo:language").value(), "en");
  EXPECT_FALSE(props.attribute("fo:country"));
  // A tag with a region splits into a language and a country.
  const Xml british(Ods(Pages(1), [](TfrxODSExport& f) { f.Language = "en-GB"; }).parts.at("styles.xml"));
  EXPECT_STREQ(british.One("//style:default-style/style:text-properties").attribute("fo:country").value(), "GB");
}

}  // namespace
}  // namespace rs::engine

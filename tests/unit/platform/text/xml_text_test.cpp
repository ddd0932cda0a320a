/*
 * Checks XML and HTML escaping, the XmlWriter builder, and number text that ignores the locale.
 * Each escape case pairs one input with its element-content and attribute forms. The writer's
 * output is parsed back with pugixml to compare values. Number cases run under the C locale and a
 * comma-decimal locale, and "C" is restored at the end because setlocale changes process-wide
 * state.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <clocale>

#include "platform/text/number_text.h"
#include "platform/text/xml_escape.h"
#include "platform/text/xml_writer.h"

namespace rs {
namespace {

struct EscapeCase {
  const char* name;
  std::string input;
  std::string text;       // as element content
  std::string attribute;  // as an attribute value
};

// One U+FFFD for each of the four bytes of a sequence above U+10FFFF, each rejected on its own.
const std::string kFourReplacements = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";

TEST(XmlEscape, EveryCharacterClass) {
  // In content only CR becomes a reference, while attributes also encode tab and line feed, since
  // XML parsers normalize raw whitespace in attribute values. Disallowed controls, NUL and
  // U+FFFE/U+FFFF are dropped, and each malformed byte becomes one U+FFFD.
  const EscapeCase cases[] = {
      {"plain", "Sales 2024", "Sales 2024", "Sales 2024"},
      {"markup", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;", "a&lt;b&gt;&amp;&quot;c&#39;"},
      {"tab and line feed", "a\tb\nc", "a\tb\nc", "a&#9;b&#10;c"},
      {"carriage return", "a\r\nb", "a&#13;\nb", "a&#13;&#10;b"},
      {"controls XML cannot hold", std::string("a\x01\x1f") + '\0' + "b", "ab", "ab"},
      {"non-ASCII", "Ünïcødé €, 中文, 😀", "Ünïcødé €, 中文, 😀", "Ünïcødé €, 中文, 😀"},
      {"U+FFFE and U+FFFF", "a\xEF\xBF\xBE\xEF\xBF\xBFz", "az", "az"},
      {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz"},
      {"cut sequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFourReplacements, kFourReplacements},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlText(c.input), c.text);
    EXPECT_EQ(XmlAttribute(c.input), c.attribute);
  }
}

// HTML pages keep what XML cannot hold: only the markup characters become references.
TEST(HtmlEscape, MarkupCharactersOnlyEveryOtherByteAsItIs) {
  // Unlike the XML forms, nothing is dropped or replaced here.
  const std::pair<std::string, std::string> cases[] = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
      {"line1\r\nline2\tx", "line1\r\nline2\tx"},  // a text area's line ends come back as they were
      {std::string("a\x01") + '\0' + "b", std::string("a\x01") + '\0' + "b"},
      {"\xFF\x80 \xEF\xBF\xBF", "\xFF\x80 \xEF\xBF\xBF"},
      {"", ""},
  };
  for (const auto& [input, html] : cases) EXPECT_EQ(HtmlEscape(input), html) << input;
}

TEST(XmlWriter, OutputParsesBackWithTheSameValues) {
  // Mixes markup characters, all three whitespace kinds, a control byte and an invalid byte.
  const std::string hostile = "<&>\"' \t\n\r \x01 \xFF end";
  std::string out;
  XmlWriter xml(out);
  xml.Declaration();
  // Attr takes strings, ints, size_t and doubles; the checks below show they are written as plain
  // decimal text.
  xml.Start("Workbook").Attr("xmlns", "urn:x").Attr("count", 3).Attr("size", size_t{70000}).Attr("width", 12.5);
  // Element writes a whole child, and End closes Row.
  xml.Start("Row").Attr("title", hostile).Element("Cell", hostile).Element("Empty", "").End();
  // Raw is not escaped, so the parser sees a real child element.
  xml.Raw("<Fragment a=\"1\"/>");
  // EndAll closes every open element, which brings Depth back to zero.
  xml.EndAll();
  EXPECT_EQ(xml.Depth(), 0u);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(out.c_str(), pugi::parse_default)) << out;
  auto book = doc.child("Workbook");
  EXPECT_EQ(std::string(book.attribute("count").value()), "3");
  EXPECT_EQ(std::string(book.attribute("size").value()), "70000");
  EXPECT_EQ(std::string(book.attribute("width").value()), "12.5");
  // The control byte is gone (so two blanks meet) and the invalid byte is now U+FFFD. CR, tab and
  // newline survive because the writer escaped them.
  const std::string expected = "<&>\"' \t\n\r  \xEF\xBF\xBD end";
  EXPECT_EQ(std::string(book.child("Row").attribute("title").value()), expected);
  EXPECT_EQ(std::string(book.child("Row").child("Cell").text().get()), expected);
  // An element with empty text is written self-closed.
  EXPECT_NE(out.find("<Empty/>"), std::string::npos);
  EXPECT_TRUE(book.child("Fragment"));
}

TEST(XmlWriter, MisuseIsAnError) {
  std::string out;
  XmlWriter xml(out);
  // End with nothing open throws std::logic_error, and so does Attr after text has been written
  // into the element.
  EXPECT_THROW(xml.End(), std::logic_error);
  xml.Start("a").Text("t");
  EXPECT_THROW(xml.Attr("late", "x"), std::logic_error);
}

// `fixed` always has exactly `decimals` digits. `compact` drops trailing zeros and a bare point,
// and shows -0 as "0".
struct NumberCase {
  double value;
  int decimals;
  const char* fixed;
  const char* compact;
};

// The same digits with the C locale and with a locale whose decimal separator is a comma.
TEST(NumberText, IgnoresTheLocale) {
  const NumberCase cases[] = {
      {2.5, 2, "2.50", "2.5"},       {3.0, 2, "3.00", "3"},          {-0.0001, 2, "-0.00", "0"},
      {1234567.891, 1, "1234567.9", "1234567.9"}, {0.125, 2, "0.12", "0.12"},  // ties follow the binary value
      {1e21, 0, "1000000000000000000000", "1000000000000000000000"},
      {-12.345, 3, "-12.345", "-12.345"},
  };
  const char* locales[] = {"C", "de_DE.UTF-8"};
  for (const char* name : locales) {
    // A missing locale is reported as a failure and skipped, so the test cannot pass silently.
    if (!std::setlocale(LC_ALL, name)) {
      ADD_FAILURE() << "locale " << name << " is not installed (scripts/bootstrap.sh generates it)";
      continue;
    }
    SCOPED_TRACE(name);
    for (const auto& c : cases) {
      EXPECT_EQ(FixedText(c.value, c.decimals), c.fixed);
      EXPECT_EQ(CompactText(c.value, c.decimals), c.compact);
    }
    std::string shortest;
    AppendShortest(shortest, 0.1);
    EXPECT_EQ(shortest, "0.1");
    std::string nan;
    AppendCompact(nan, std::numeric_limits<double>::quiet_NaN(), 2);
    // NaN is written as "0".
    EXPECT_EQ(nan, "0");
  }
  // Restores the C locale so later tests do not run under the comma locale.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace rs

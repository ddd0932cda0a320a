// The escapers of the pages side by side: the XML forms (documents parsers read), the HTML form
// (the server's pages and the HTML table export) and the HTML5 layered pages, which add hard
// spaces, line breaks and character references for control bytes on top of the same five
// references. The same input in one row shows where they part.
#include <gtest/gtest.h>

#include <string>

#include "exports/html5/html5_values.h"
#include "platform/text/xml_escape.h"

namespace rs::engine {
namespace {

using namespace std::string_literals;

TEST(PageEscapers, SameInputSideBySide) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string input;
    std::string xml_text, xml_attribute, html, html5_text, html5_attribute;
  } cases[] = {
      {"markup", "<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;",
       "&lt;a href=&#39;x&#39;&gt;&amp;&quot;", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
      {"tab", "a\tb", "a\tb", "a&#9;b", "a\tb", "a&#9;b", "a&#9;b"},
      {"CR LF", "l1\r\nl2", "l1&#13;\nl2", "l1&#13;&#10;l2", "l1\r\nl2", "l1<br />l2", "l1&#10;l2"},
      {"control byte", "x\x01y", "xy", "xy", "x\x01y", "x&#1;y", "x&#1;y"},
      {"zero byte", "x\0y"s, "xy", "xy", "x\0y"s, "x&#0;y", "x&#0;y"},
      {"blank runs", "a  b   c", "a  b   c", "a  b   c", "a  b   c", "a &nbsp;b &nbsp; c", "a &nbsp;b &nbsp; c"},
      {"no UTF-8", "\xFF\xC0\xAF", fffd + fffd + fffd, fffd + fffd + fffd, "\xFF\xC0\xAF", "\xFF\xC0\xAF", "\xFF\xC0\xAF"},
      {"U+FFFF", "a\xEF\xBF\xBFz", "az", "az", "a\xEF\xBF\xBFz", "a\xEF\xBF\xBFz", "a\xEF\xBF\xBFz"},
      {"non-ASCII", "Grüße €", "Grüße €", "Grüße €", "Grüße €", "Grüße €", "Grüße €"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlText(c.input), c.xml_text);
    EXPECT_EQ(XmlAttribute(c.input), c.xml_attribute);
    EXPECT_EQ(HtmlEscape(c.input), c.html);
    EXPECT_EQ(EscapeHTMLText(c.input), c.html5_text);
    EXPECT_EQ(EscapeHTMLAttribute(c.input), c.html5_attribute);
  }
}

}  // namespace
}  // namespace rs::engine

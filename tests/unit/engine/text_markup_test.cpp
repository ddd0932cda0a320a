// The HTML tag expander of memos.
#include <gtest/gtest.h>

#include "engine/layout/html_tags.h"

namespace rs::engine {
namespace {

// Runs written as text with markers: *bold* /italic/ _under_ -struck- ^sup^ ~sub~ {BBGGRR:colour}.
std::string Describe(const std::vector<HtmlRun>& runs) {
  // Each run becomes "[flags]text", with flags in the order b, i, u, s, then ^ or _ for the
  // script, then the colour as six hex digits of the stored value. Red is held in the low byte, so
  // a bold red run "x" prints as "[b#0000FF]x".
  std::string out;
  for (const HtmlRun& r : runs) {
    std::string flags;
    if (r.style.bold) flags += 'b';
    if (r.style.italic) flags += 'i';
    if (r.style.underline) flags += 'u';
    if (r.style.strikeout) flags += 's';
    if (r.style.script == HtmlScript::kSuperscript) flags += '^';
    if (r.style.script == HtmlScript::kSubscript) flags += '_';
    if (r.style.has_color) {
      char color[16];
      std::snprintf(color, sizeof color, "#%06X", r.style.color);
      flags += color;
    }
    out += "[" + flags + "]" + r.text;
  }
  return out;
}

// &nbsp; becomes U+00A0 as its two UTF-8 bytes, and &#65; and &#x42; give A and B.
TEST(HtmlTagsTest, ExpandsTagsIntoStyledRuns) {
  struct Case {
    const char* html;
    const char* runs;
  } cases[] = {
      {"plain", "[]plain"},
      {"a <b>bold</b> word", "[]a [b]bold[] word"},
      {"<b><i>both</i> b</b>", "[bi]both[b] b"},
      {"<u>u</u><s>s</s><strike>t</strike>", "[u]u[s]st"},
      {"H<sub>2</sub>O x<sup>2</sup>", "[]H[_]2[]O x[^]2"},
      {"<font color=\"#FF0000\">red</font> <font color=blue>blue <font color='#00ff00'>green</font> blue</font>",
       "[#0000FF]red[] [#FF0000]blue [#00FF00]green[#FF0000] blue"},
      {"line<br>break", "[]line\nbreak"},
      {"&lt;b&gt; &amp; &quot;&#65;&#x42;&nbsp;", "[]<b> & \"AB\xC2\xA0"},
      // What is not one of the tags stays text, as written.
      {"a < b and <p>para</p> &bogus; 5 > 3", "[]a < b and <p>para</p> &bogus; 5 > 3"},
      {"<B>upper</B>", "[b]upper"},
      {"unclosed <b", "[]unclosed <b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ExpandHtmlTags(c.html)), c.runs) << c.html;
}

// The second argument is the memo's own style, so a </b> with no <b> before it still ends that
// bold. StripHtmlTags keeps only the text, with entities decoded.
TEST(HtmlTagsTest, ClosingTagEndsTheMemosOwnStyle) {
  HtmlStyle bold;
  bold.bold = true;
  EXPECT_EQ(Describe(ExpandHtmlTags("all </b>but this", bold)), "[b]all []but this");
  EXPECT_EQ(StripHtmlTags("<b>Total:</b> 1 &lt; 2"), "Total: 1 < 2");
}

}  // namespace
}  // namespace rs::engine

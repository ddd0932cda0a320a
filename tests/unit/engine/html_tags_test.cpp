/*
 * Checks that ExpandHtmlTags turns a memo's small set of HTML tags and entities into styled,
 * coloured runs plus the plain text. Anything it does not recognise passes through as written, and
 * unbalanced tags are ignored.
 */
#include <gtest/gtest.h>

#include "engine/layout/html_tags.h"
#include "engine/model/appearance.h"

namespace rs::engine {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;   // 0x00BBGGRR
constexpr uint32_t kBlue = 0xFF0000;

// A run written compactly: text, style bits, sub/sup, colour.
HtmlTextRun R(const char* text, int style = 0, uint32_t color = kBlack, bool sub = false, bool sup = false) {
  // HtmlTextRun holds the colour after the sub and sup flags, while R takes the colour first so
  // most cases can stop after the style.
  return {text, style, sub, sup, color};
}

TEST(HtmlTagsTest, ExpandsTagsIntoStyledRunsAndPlainText) {
  struct Case {
    const char* html;
    std::vector<HtmlTextRun> runs;
    const char* plain;
  } cases[] = {
      {"plain", {R("plain")}, "plain"},
      {"a <b>bold <i>both</i></b> end", {R("a "), R("bold ", fsBold), R("both", fsBold | fsItalic), R(" end")},
       "a bold both end"},
      {"<U>under</U><s>gone</s>", {R("under", fsUnderline), R("gone", fsStrikeOut)}, "undergone"},
      {"H<sub>2</sub>O x<sup>2</sup>", {R("H"), R("2", 0, kBlack, true), R("O x"), R("2", 0, kBlack, false, true)},
       "H2O x2"},
      {"<font color=\"#FF0000\">red <font color=blue>blue</font> red</font>",
       {R("red ", 0, kRed), R("blue", 0, kBlue), R(" red", 0, kRed)}, "red blue red"},
      {"<font color=\"nonsense\">same</font>", {R("same")}, "same"},
      {"line<br>next<br/>last", {R("line\nnext\nlast")}, "line\nnext\nlast"},
      {"a &lt; b &amp;&amp; c &gt; d &#65;&#x42;&nbsp;", {R("a < b && c > d AB\xC2\xA0")}, "a < b && c > d AB\xC2\xA0"},
      // Not ours: shown as written.
      {"a < b > c", {R("a < b > c")}, "a < b > c"},
      {"<p>para</p> <b class=x>", {R("<p>para</p> <b class=x>")}, "<p>para</p> <b class=x>"},
      {"&unknown; &#0; &#xD800; & alone", {R("&unknown; &#0; &#xD800; & alone")}, "&unknown; &#0; &#xD800; & alone"},
      {"</b></font></sub>unbalanced<b>", {R("unbalanced")}, "unbalanced"},
      {"台北<b>市</b>", {R("台北"), R("市", fsBold)}, "台北市"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    // The second argument is the colour of text outside any font tag. Adjacent text with the same
    // style and colour ends up in one run, as the br and entity cases show.
    const HtmlText text = ExpandHtmlTags(c.html, kBlack);
    EXPECT_EQ(text.runs, c.runs);
    EXPECT_EQ(text.plain, c.plain);
  }
}

TEST(HtmlTagsTest, TextOutsideFontTagsKeepsTheMemoColour) {
  // With the memo colour blue, text outside the font tag takes kBlue and the named colour red
  // resolves to kRed.
  const HtmlText text = ExpandHtmlTags("x<font color=red>y</font>z", kBlue);
  EXPECT_EQ(text.runs, (std::vector<HtmlTextRun>{R("x", 0, kBlue), R("y", 0, kRed), R("z", 0, kBlue)}));
}

}  // namespace
}  // namespace rs::engine

// The HTML tags a memo with AllowHTMLTags may hold, expanded into runs of styled characters for
// the filters that draw or write the text, and into the plain text for those that cannot style.
//
// Tags: <b>, <i>, <u>, <s> (strike-out), <sub>, <sup>, <font color="..."> (#RRGGBB or an HTML
// colour name), each closed by its end tag, and <br> for a line break. Entities: &amp; &lt; &gt;
// &quot; &apos; &nbsp; and &#NNN; / &#xHH;. Anything else that looks like a tag or an entity is
// text, as written: a memo showing "a < b" must not lose characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

struct HtmlTextRun {
  std::string text;       // UTF-8
  int style = 0;          // FontStyleBit: fsBold, fsItalic, fsUnderline, fsStrikeOut
  bool subscript = false;
  bool superscript = false;
  uint32_t color = 0;     // 0x00BBGGRR; the memo's font colour unless a <font color> said otherwise
  friend bool operator==(const HtmlTextRun&, const HtmlTextRun&) = default;
};

struct HtmlText {
  std::vector<HtmlTextRun> runs;  // neighbours always differ in style
  std::string plain;              // the characters of all runs
};

// base_color: the memo's font colour, the colour of text outside <font color>.
HtmlText ExpandHtmlTags(std::string_view text, uint32_t base_color);

}  // namespace rs::engine

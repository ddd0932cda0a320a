// The small set of HTML tags memos with AllowHTMLTags understand: <b>, <i>, <u>, <s>, <sub>,
// <sup>, <font color="..."> (#RRGGBB or a colour name) and <br>, plus the entities &amp; &lt;
// &gt; &quot; &apos; &nbsp; and &#N;. Anything else that looks like a tag stays text, as the
// author wrote it. Drawing, word wrapping and the text filters all read the same expansion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

enum class HtmlScript : std::uint8_t { kNormal, kSubscript, kSuperscript };

// Style changes the tags make on top of the memo's own font.
struct HtmlStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  HtmlScript script = HtmlScript::kNormal;
  std::uint32_t color = 0;  // 0x00BBGGRR; meaningful when has_color
  bool has_color = false;
  friend bool operator==(const HtmlStyle&, const HtmlStyle&) = default;
};

struct HtmlRun {
  std::string text;  // UTF-8, entities decoded; "\n" for <br>
  HtmlStyle style;
};

// Runs in order; neighbouring runs of the same style are merged. `base` is the style the text
// starts with (the memo's bold/italic/... flags), so </b> can switch off a bold font.
std::vector<HtmlRun> ExpandHtmlTags(std::string_view text, const HtmlStyle& base = {});

// The text the tags stand for, without them: the runs' texts joined.
std::string StripHtmlTags(std::string_view text);

}  // namespace rs::engine

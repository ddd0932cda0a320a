/*
 * Turns memo text, colours and pixel figures into the strings the HTML table export writes.
 * MemoToHtml joins the memo's lines, splits them into styled runs when tags are on, and renders
 * each run through RunToHtml; HtmlColor and HtmlRound also serve the style rules.
 */
#include "exports/html/html_text.h"

#include <cmath>
#include <cstdio>

#include "engine/layout/html_tags.h"
#include "engine/model/system_colors.h"
#include "engine/rounding.h"

namespace rs::engine {
namespace {

// One run of equally styled text, wrapped innermost first: font styles, script, colour.
std::string RunToHtml(const HtmlRun& run) {
  std::string html;
  for (char c : run.text) {
    // Carriage returns are dropped and each newline becomes <br>, so CRLF and LF line ends give
    // the same output.
    if (c == '\r') continue;
    if (c == '\n') html += "<br>";
    else AppendHtmlText(html, std::string_view(&c, 1));
  }
  auto wrap = [&html](const char* open, const char* close) { html = open + html + close; };
  const HtmlStyle& s = run.style;
  if (s.bold) wrap("<b>", "</b>");
  if (s.italic) wrap("<i>", "</i>");
  if (s.underline) wrap("<u>", "</u>");
  if (s.strikeout) wrap("<s>", "</s>");
  if (s.script == HtmlScript::kSubscript) wrap("<sub>", "</sub>");
  if (s.script == HtmlScript::kSuperscript) wrap("<sup>", "</sup>");
  // Colour 0 adds no span, so such a run keeps the colour of its surroundings.
  if (s.has_color && s.color != 0) html = "<span style=\"color:" + HtmlColor(s.color) + "\">" + html + "</span>";
  return html;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a replacement that contains `from` is not
  // scanned again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

int HtmlRound(double value) { return RoundHalfEven(value); }

std::string HtmlColor(std::uint32_t color) {
  color = ResolveSystemColor(color);
  char buf[8];
  // The bytes are reversed from 0x00BBGGRR order: 0x0000FF gives "#ff0000".
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return buf;
}

std::string MemoToHtml(const std::vector<std::string>& lines, bool html_tags, bool paragraph_gap) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();  // the final line break shows nothing
  std::string html;
  if (html_tags) {
    for (const HtmlRun& run : ExpandHtmlTags(text)) html += RunToHtml(run);
  } else {
    html = RunToHtml({text, {}});
  }
  // Each <br> closes one paragraph and opens the next: "a<br>b" becomes "<p>a</p><p>b</p>".
  if (paragraph_gap && text.find('\n') != std::string::npos) {
    ReplaceAll(html, "<br>", "</p><p>");
    html = "<p>" + html + "</p>";
  }
  return html;
}

}  // namespace rs::engine

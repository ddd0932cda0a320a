/*
 * Turns a memo text with a small set of HTML-like tags and entities into runs, each holding text
 * in one style. Expander walks the text once: a recognised tag changes style_, and an entity or
 * <br> adds text. Any other character joins the last run, or starts a new run when the style has
 * changed. Unknown tags, and a '<' or '&' that starts nothing valid, stay literal text.
 * StripHtmlTags keeps only the text of those runs.
 */
#include "engine/layout/html_tags.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {


// "#RRGGBB" or a colour name, as 0x00BBGGRR.
std::optional<std::uint32_t> ParseColor(std::string_view value) {
  // The hex digits are read as RGB and their outer bytes swapped, so "#FF8000" returns 0x0080FF;
  // the named colours are already written in that order.
  if (value.size() == 7 && value[0] == '#') {
    std::uint32_t rgb = 0;
    auto [end, ec] = std::from_chars(value.data() + 1, value.data() + 7, rgb, 16);
    if (ec != std::errc() || end != value.data() + 7) return std::nullopt;
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0x0000FF},    {"green", 0x008000},
      {"blue", 0xFF0000},  {"yellow", 0x00FFFF}, {"gray", 0x808080},  {"grey", 0x808080},
      {"silver", 0xC0C0C0}, {"navy", 0x800000},  {"maroon", 0x000080}, {"olive", 0x008080},
      {"purple", 0x800080}, {"teal", 0x808000},  {"lime", 0x00FF00},  {"fuchsia", 0xFF00FF},
      {"aqua", 0xFFFF00},  {"orange", 0x00A5FF},
  };
  std::string name = LowerAscii(value);
  // A leading "cl" is dropped, so "clRed" and "red" give the same colour.
  if (name.rfind("cl", 0) == 0) name.erase(0, 2);
  for (const auto& [n, c] : kNames)
    if (n == name) return c;
  return std::nullopt;
}

// The value of attribute `name` in the inside of a tag ("font color=\"#ff0000\"").
std::optional<std::string> Attribute(std::string_view inside, std::string_view name) {
  // The search runs on a lower-case copy of the same length, so its offsets index the original and
  // the value keeps its case. The attribute must be written name= with no blank before the '='. An
  // unquoted value ends at the next blank, and an unclosed quote gives no value.
  const std::string lower = LowerAscii(inside);
  size_t at = lower.find(std::string(name) + "=");
  if (at == std::string::npos) return std::nullopt;
  size_t pos = at + name.size() + 1;
  if (pos < inside.size() && (inside[pos] == '"' || inside[pos] == '\'')) {
    const char quote = inside[pos];
    const size_t end = inside.find(quote, pos + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(inside.substr(pos + 1, end - pos - 1));
  }
  size_t end = pos;
  while (end < inside.size() && inside[end] != ' ') ++end;
  return std::string(inside.substr(pos, end - pos));
}

class Expander {
 public:
  explicit Expander(const HtmlStyle& base)
      : base_(base), style_(base), bold_(base.bold), italic_(base.italic), underline_(base.underline),
        strike_(base.strikeout) {}

  std::vector<HtmlRun> Run(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
      const char c = text[pos];
      if (c == '<') {
        const size_t close = text.find('>', pos + 1);
        // An unrecognised tag leaves its '<' to be added as text below, and the scan resumes on
        // the next character.
        if (close != std::string_view::npos && Tag(text.substr(pos + 1, close - pos - 1))) {
          pos = close + 1;
          continue;
        }
      } else if (c == '&') {
        const size_t semi = text.find(';', pos + 1);
        // The entity name between '&' and ';' may be at most nine characters long.
        if (semi != std::string_view::npos && semi - pos <= 10 && Entity(text.substr(pos + 1, semi - pos - 1))) {
          pos = semi + 1;
          continue;
        }
      }
      // Multi-byte UTF-8 characters are copied one byte at a time; their bytes land in the same
      // run because the style does not change between them.
      Text(std::string_view(&text[pos], 1));
      ++pos;
    }
    return std::move(runs_);
  }

 private:
  // Applies a tag; false when it is not one of ours (it then stays text).
  bool Tag(std::string_view inside) {
    const bool closing = !inside.empty() && inside[0] == '/';
    std::string name = LowerAscii(inside.substr(closing ? 1 : 0));
    const size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);
    // The name is cut at the first blank and loses a trailing slash, so <br/> and <br /> both read
    // as br.
    if (!name.empty() && name.back() == '/') name.pop_back();
    // Nesting depth per flag; a memo whose font is bold starts at depth 1, so </b> ends it.
    auto flag = [&](int& depth, bool& field) {
      // Depths never drop below zero, so after </b></b> a single <b> makes the text bold again.
      depth = std::max(0, depth + (closing ? -1 : 1));
      field = depth > 0;
    };
    if (name == "b") flag(bold_, style_.bold);
    else if (name == "i") flag(italic_, style_.italic);
    else if (name == "u") flag(underline_, style_.underline);
    else if (name == "s" || name == "strike") flag(strike_, style_.strikeout);
    else if (name == "sub") style_.script = closing ? HtmlScript::kNormal : HtmlScript::kSubscript;
    else if (name == "sup") style_.script = closing ? HtmlScript::kNormal : HtmlScript::kSuperscript;
    else if (name == "br" && !closing) Text("\n");
    else if (name == "font") Font(closing, inside);
    else return false;
    return true;
  }

  // Each opening font pushes exactly one colour, repeating the current one when the color
  // attribute is missing or invalid. The next closing tag therefore pops what its opening tag
  // pushed.
  void Font(bool closing, std::string_view inside) {
    if (closing) {
      if (!colors_.empty()) colors_.pop_back();
    } else {
      const auto value = Attribute(inside, "color");
      const auto color = value ? ParseColor(*value) : std::nullopt;
      if (color) colors_.push_back(*color);
      else if (colors_.empty()) colors_.push_back(base_.has_color ? base_.color : kNoColor);
      else colors_.push_back(colors_.back());
    }
    const std::uint32_t current = colors_.empty() ? kNoColor : colors_.back();
    // ParseColor never returns kNoColor, since its results stay below 0x01000000, so kNoColor
    // marks only the absence of a colour; the base colour then applies, if there is one.
    style_.has_color = current != kNoColor || base_.has_color;
    style_.color = current != kNoColor ? current : base_.color;
  }

  bool Entity(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (const auto& [n, t] : kEntities)
      if (n == name) {
        Text(t);
        return true;
      }
    if (name.size() >= 2 && name[0] == '#') {
      std::uint32_t code = 0;
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const char* first = name.data() + (hex ? 2 : 1);
      auto [end, ec] = std::from_chars(first, name.data() + name.size(), code, hex ? 16 : 10);
      // Code 0, codes above 0x10FFFF and a code with trailing non-digits such as "#12a" are
      // refused, so the '&' stays text.
      if (ec != std::errc() || end != name.data() + name.size() || code == 0 || code > 0x10FFFF) return false;
      std::string utf8;
      AppendUtf8(utf8, code);
      Text(utf8);
      return true;
    }
    return false;
  }

  void Text(std::string_view text) {
    if (!runs_.empty() && runs_.back().style == style_) runs_.back().text += text;
    else runs_.push_back({std::string(text), style_});
  }

  static constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;
  HtmlStyle base_;
  HtmlStyle style_;
  int bold_, italic_, underline_, strike_;
  std::vector<std::uint32_t> colors_;
  std::vector<HtmlRun> runs_;
};

}  // namespace

// A new Expander serves each call, since Run moves its runs out.
std::vector<HtmlRun> ExpandHtmlTags(std::string_view text, const HtmlStyle& base) { return Expander(base).Run(text); }

std::string StripHtmlTags(std::string_view text) {
  std::string plain;
  for (const HtmlRun& run : ExpandHtmlTags(text)) plain += run.text;
  return plain;
}

}  // namespace rs::engine

#include "engine/layout/html_tags.h"

#include <charconv>
#include <optional>

#include "engine/model/appearance.h"

namespace rs::engine {
namespace {

struct Style {
  int bits = 0;
  int subscript = 0, superscript = 0;  // nesting counts
  std::vector<uint32_t> colors;        // <font color> stack; the base colour at the bottom
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

std::optional<uint32_t> HtmlColor(std::string_view value) {
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static const Named kNames[] = {{"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"lime", 0x00FF00},
                                 {"green", 0x008000}, {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"gray", 0x808080},
                                 {"grey", 0x808080},  {"silver", 0xC0C0C0}, {"navy", 0x000080},  {"maroon", 0x800000},
                                 {"olive", 0x808000}, {"purple", 0x800080}, {"teal", 0x008080},  {"fuchsia", 0xFF00FF},
                                 {"aqua", 0x00FFFF},  {"orange", 0xFFA500}};
  std::optional<uint32_t> rgb;
  if (value.size() == 7 && value[0] == '#') {
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(value.data() + 1, value.data() + 7, v, 16);
    if (ec == std::errc() && end == value.data() + 7) rgb = v;
  } else {
    for (const Named& n : kNames)
      if (EqualsIgnoreCase(value, n.name)) rgb = n.rgb;
  }
  if (!rgb) return std::nullopt;
  return ((*rgb & 0xFF) << 16) | (*rgb & 0xFF00) | ((*rgb >> 16) & 0xFF);  // to 0x00BBGGRR
}

// The colour of <font color="..."> (quotes optional); nullopt when the tag says none we know.
std::optional<uint32_t> FontTagColor(std::string_view attributes) {
  size_t at = 0;
  while ((at = attributes.find('=', at)) != std::string_view::npos) {
    size_t name_end = at;
    while (name_end > 0 && attributes[name_end - 1] == ' ') --name_end;
    const bool is_color = name_end >= 5 && EqualsIgnoreCase(attributes.substr(name_end - 5, 5), "color");
    size_t v = at + 1;
    while (v < attributes.size() && attributes[v] == ' ') ++v;
    const char quote = v < attributes.size() && (attributes[v] == '"' || attributes[v] == '\'') ? attributes[v] : 0;
    if (quote) ++v;
    size_t e = v;
    while (e < attributes.size() && (quote ? attributes[e] != quote : attributes[e] != ' ')) ++e;
    if (is_color) return HtmlColor(attributes.substr(v, e - v));
    at = e;
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character an entity at text[0] == '&' stands for, and its length; nullopt for none.
std::optional<std::pair<std::string, size_t>> Entity(std::string_view text) {
  const size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos || semicolon > 10) return std::nullopt;
  const std::string_view name = text.substr(1, semicolon - 1);
  static const std::pair<const char*, const char*> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [n, s] : kNamed)
    if (name == n) return std::make_pair(std::string(s), semicolon + 1);
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t c = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || c == 0 || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      return std::nullopt;
    std::string s;
    AppendUtf8(s, c);
    return std::make_pair(s, semicolon + 1);
  }
  return std::nullopt;
}

class Expander {
 public:
  explicit Expander(uint32_t base_color) { style_.colors.push_back(base_color); }

  HtmlText Run(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '<') {
        const size_t close = text.find('>', i);
        if (close != std::string_view::npos && ApplyTag(text.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      } else if (text[i] == '&') {
        if (auto entity = Entity(text.substr(i))) {
          Append(entity->first);
          i += entity->second;
          continue;
        }
      }
      Append(std::string_view(&text[i], 1));
      ++i;
    }
    return std::move(result_);
  }

 private:
  // True when the tag is one of ours (and applied); false: it is text.
  bool ApplyTag(std::string_view tag) {
    const bool end = !tag.empty() && tag[0] == '/';
    if (end) tag.remove_prefix(1);
    const size_t space = tag.find(' ');
    const std::string_view name = tag.substr(0, space);
    const int bit = EqualsIgnoreCase(name, "b")   ? fsBold
                    : EqualsIgnoreCase(name, "i") ? fsItalic
                    : EqualsIgnoreCase(name, "u") ? fsUnderline
                    : EqualsIgnoreCase(name, "s") ? fsStrikeOut
                                                  : 0;
    if (bit && space == std::string_view::npos) {
      style_.bits = end ? style_.bits & ~bit : style_.bits | bit;
      return true;
    }
    if (EqualsIgnoreCase(name, "sub") || EqualsIgnoreCase(name, "sup")) {
      int& depth = EqualsIgnoreCase(name, "sub") ? style_.subscript : style_.superscript;
      depth = end ? std::max(depth - 1, 0) : depth + 1;
      return true;
    }
    if (EqualsIgnoreCase(name, "br") || EqualsIgnoreCase(tag, "br/")) {
      if (!end) Append("\n");
      return true;
    }
    if (EqualsIgnoreCase(name, "font")) {
      if (end) {
        if (style_.colors.size() > 1) style_.colors.pop_back();
      } else {
        const std::optional<uint32_t> color = FontTagColor(tag.substr(name.size()));
        style_.colors.push_back(color.value_or(style_.colors.back()));
      }
      return true;
    }
    return false;
  }

  void Append(std::string_view characters) {
    result_.plain += characters;
    HtmlTextRun run;
    run.style = style_.bits;
    run.subscript = style_.subscript > 0;
    run.superscript = style_.superscript > 0;
    run.color = style_.colors.back();
    if (!result_.runs.empty()) {
      HtmlTextRun& last = result_.runs.back();
      if (last.style == run.style && last.subscript == run.subscript && last.superscript == run.superscript &&
          last.color == run.color) {
        last.text += characters;
        return;
      }
    }
    run.text = std::string(characters);
    result_.runs.push_back(std::move(run));
  }

  Style style_;
  HtmlText result_;
};

}  // namespace

HtmlText ExpandHtmlTags(std::string_view text, uint32_t base_color) { return Expander(base_color).Run(text); }

}  // namespace rs::engine

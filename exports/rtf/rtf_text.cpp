#include "exports/rtf/rtf_text.h"

#include <vector>

#include "engine/layout/utf8.h"

namespace rs::engine {
namespace {

void AppendUnit(std::string& out, std::uint32_t unit, std::string_view fallback) {
  // RTF reads the number as a signed 16-bit value: units above 32767 go negative.
  const int value = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  out += "\\u";
  out += std::to_string(value);
  out += fallback;
}

// One character that is neither a line end nor part of one.
void AppendTextChar(std::string& out, char32_t c) {
  if (c == '\t') out += "\\tab ";
  else if (c >= 0x20) AppendRtfChar(out, c);
  // Other control characters (NUL among them) have no meaning in RTF text and are left out.
}

// The line-end word for the CR of a CR LF pair.
const char* LineEndWord(bool par_line_ends) { return par_line_ends ? "\\par" : "\\line\r"; }

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t pos = 0; pos < text.size();) out.push_back(NextCodePoint(text, pos));
  return out;
}

}  // namespace

void AppendRtfChar(std::string& out, char32_t c, std::string_view fallback) {
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c > 0xFFFF && c <= 0x10FFFF) {
    // U+1F600 minus 0x10000 is 0xF600: its high ten bits (0x3D) give 0xD83D and its low ten bits
    // (0x200) give 0xDE00.
    AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), fallback);
    AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), fallback);
  } else {
    // Code points past 0x10FFFF are written as U+FFFD.
    AppendUnit(out, c <= 0xFFFF ? c : 0xFFFD, fallback);
  }
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  const std::vector<char32_t> chars = CodePoints(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    // A CR LF pair gives one \line, and so does a lone CR or LF.
    if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') continue;  // the LF ends the line
    if (chars[i] == '\n' || chars[i] == '\r') out += "\\line\r\n";
    else AppendTextChar(out, chars[i]);
  }
  return out;
}

std::string RtfCellText(std::string_view text, bool par_line_ends) {
  std::string out;
  const std::vector<char32_t> chars = CodePoints(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    // A CR LF pair becomes a line-end word only when something follows it; a trailing pair stays
    // as raw bytes, which RTF readers skip.
    if (c == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n' && i + 2 < chars.size()) out += LineEndWord(par_line_ends);
    else if (c == '\r' || c == '\n') out += static_cast<char>(c);
    else AppendTextChar(out, c);
  }
  return out;
}

std::string RtfEscapeUrl(std::string_view url) {
  std::string out;
  for (char32_t c : CodePoints(url)) {
    // Double quotes become %22, and control characters are dropped.
    if (c == '"') out += "%22";
    else if (c >= 0x20) AppendRtfChar(out, c);
  }
  return out;
}

std::string RtfTaggedText(std::string_view text, const HtmlStyle& base, std::uint32_t start_color, bool par_line_ends,
                          const std::function<int(std::uint32_t)>& color_number) {
  struct Styled {
    char32_t c;
    HtmlStyle style;
  };
  std::vector<Styled> chars;
  for (const HtmlRun& run : ExpandHtmlTags(text, base))
    for (char32_t c : CodePoints(run.text)) chars.push_back({c, run.style});

  std::string out;
  HtmlStyle prev = base;
  // The previous style starts as the base with normal script, so a subscript first character
  // writes \sub while a normal one writes nothing.
  prev.script = HtmlScript::kNormal;
  std::uint32_t prev_color = start_color;
  auto toggle = [&out](bool was, bool is, const char* on, const char* off) {
    if (was != is) out += is ? on : off;
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto& [c, style] = chars[i];
    toggle(prev.bold, style.bold, "\\b ", "\\b0 ");
    toggle(prev.italic, style.italic, "\\i ", "\\i0 ");
    toggle(prev.underline, style.underline, "\\ul ", "\\ul0 ");
    toggle(prev.strikeout, style.strikeout, "\\strike ", "\\strike0 ");
    const std::uint32_t color = style.has_color ? style.color : base.color;
    // Colours are compared as report colours and numbered through color_number only when they
    // change.
    if (color != prev_color) out += "\\cf" + std::to_string(color_number(color)) + " ";
    if (style.script != prev.script) {
      out += style.script == HtmlScript::kSubscript     ? "\\sub "
             : style.script == HtmlScript::kSuperscript ? "\\super "
                                                        : "\\nosupersub ";
    }
    prev = style;
    prev_color = color;
    if (c == '\r' && i + 1 < chars.size() && chars[i + 1].c == '\n' && i + 2 < chars.size()) {
      out += LineEndWord(par_line_ends);
    } else if (c == '\n' && (i == 0 || chars[i - 1].c != '\r')) {
      out += "\\line ";  // <br>
    } else if (c == '\r' || c == '\n') {
      out += static_cast<char>(c);
    } else {
      AppendTextChar(out, c);
    }
  }
  // \plain resets character formatting so the styles set here do not carry into what follows.
  return out + "\\plain";
}

}  // namespace rs::engine

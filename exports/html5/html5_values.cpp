/*
 * Turns report measurements and values into the strings the layered HTML pages use: pixel counts
 * rounded half to even, CSS lengths and colours, fixed or trimmed decimals, escaped text and
 * filtered style-sheet names. The escaping splits text into runs that the shared HTML escaper
 * handles and single special bytes that are handled here. Blank pairs, line ends and control
 * characters therefore get their own output.
 */
#include "exports/html5/html5_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/model/system_colors.h"
#include "engine/rounding.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_escape.h"

namespace rs::engine {

// Halves go to the even neighbour, so RoundPx(2.5) is 2 and RoundPx(3.5) is 4.
int RoundPx(double v) { return RoundHalfEven(v); }

std::string HTMLLength(double x, bool allow_negative) {
  const int px = RoundPx(x);
  // Anything that rounds below 1 becomes "0". For example, 0.5 rounds to 0, and -3.2 rounds to -3,
  // which stays "0" unless allow_negative is set, when it gives "-3px".
  if (px < 1 && !(allow_negative && px < 0)) return "0";
  return std::to_string(px) + "px";
}

// Both edges are rounded rather than the size. With start 10.4 and size 10.4 this gives
// round(20.8) - round(10.4) = 21 - 10 = 11, while rounding the size alone would give 10.
int PixelExtent(double start, double size) { return RoundPx(start + size) - RoundPx(start); }

std::string HTMLColor(uint32_t bgr) {
  struct Named {
    uint32_t bgr;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {0x000000, "black"},  {0x000080, "maroon"},    {0x0000FF, "red"},    {0x008000, "green"},
      {0x008080, "olive"},  {0x00FF00, "lime"},      {0x00FFFF, "yellow"}, {0x800000, "navy"},
      {0x800080, "purple"}, {0x808000, "teal"},      {0x808080, "gray"},   {0xC0C0C0, "lightgray"},
      {0xFF0000, "blue"},   {0xFF00FF, "fuchsia"},   {0xFFFF00, "aqua"},   {0xFFFFFF, "white"},
      {0x1FFFFFFF, "transparent"}};
  // The system colour is resolved before the lookup, so a system colour whose value is a basic
  // colour still comes out as its name.
  bgr = ResolveSystemColor(bgr);
  for (const Named& n : kNames)
    if (n.bgr == bgr) return n.name;
  char text[8];
  // In a BGR number red is the low byte, so the bytes are written in reverse order: 0x0080FF gives
  // "#ff8000". Each byte is masked to two hex digits, so the seven characters and the terminator
  // fill the buffer exactly.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return text;
}

std::string FixedNumber(double v, int decimals) {
  std::string s = FixedText(v, decimals);
  // A value that rounds to zero, such as -0.001 with two decimals, comes back as "-0.00". The sign
  // is dropped when nothing but '-', '0' and '.' is in the text.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
  return s;
}

std::string TrimmedNumber(double v, int decimals) { return CompactText(v, decimals); }

namespace {

// What the shared escaper does not do for the layered pages: runs of blanks, line ends and other
// control characters; false for a byte the escaper takes.
bool Special(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // A blank is special only when another blank follows it, so a single blank goes to the escaper
  // and only pairs are handled here.
  return c < 32 || (c == ' ' && i + 1 < text.size() && text[i + 1] == ' ');
}

std::string Escape(std::string_view text, bool line_breaks) {
  std::string out;
  // One eighth extra is reserved as room for entities; longer output simply grows the string.
  out.reserve(text.size() + text.size() / 8);
  size_t i = 0;
  while (i < text.size()) {
    size_t run = i;
    while (run < text.size() && !Special(text, run)) ++run;
    // Everything up to the next special byte goes through the shared escaper in one call.
    AppendHtmlText(out, text.substr(i, run - i));
    if (run == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[run]);
    i = run + 1;
    if (c == ' ') {
      // HTML collapses runs of blanks; every second one stays visible as a hard space.
      out += " &nbsp;";
      // Both blanks of the pair are consumed. Three blanks in "a   b" give "a &nbsp; b": the first
      // two become " &nbsp;" and the third, followed by 'b', is passed on as a plain blank.
      ++i;
    } else if (c == '\n' && line_breaks) {
      out += "<br />";
    } else if (c != '\r') {
      out += "&#" + std::to_string(c) + ";";
    }
  }
  return out;
}

}  // namespace

std::string EscapeHTMLText(std::string_view text) { return Escape(text, true); }

std::string CSSSafeName(std::string_view name) {
  std::string out;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 32 && !std::strchr("<>{};:\"'\\/()", c)) out += c;
  return out;
}
std::string EscapeHTMLAttribute(std::string_view text) { return Escape(text, false); }

}  // namespace rs::engine

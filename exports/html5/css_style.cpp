/*
 * Holds one CSS rule body as ordered property/value pairs and renders them as declarations. Pairs
 * enter through Add, which drops an empty key or value, or are copied from another style by
 * AssignTo.
 */
#include "exports/html5/css_style.h"

#include <strings.h>

#include "platform/text/ascii_case.h"

namespace rs::engine {

void TfrxCSSStyle::Add(std::string_view key, std::string_view value) {
  if (key.empty() || value.empty()) return;
  pairs_.emplace_back(key, value);
}

void TfrxCSSStyle::AddPrefixed(std::string_view key, std::string_view value) {
  Add(key, value);
  for (const char* prefix : {"-webkit-", "-moz-", "-ms-", "-o-"}) Add(std::string(prefix).append(key), value);
}

void TfrxCSSStyle::AssignTo(TfrxCSSStyle& dest) const {
  dest.pairs_.insert(dest.pairs_.end(), pairs_.begin(), pairs_.end());
}

namespace {

void AppendPair(std::string& out, std::string_view key, std::string_view value, bool formatted) {
  if (formatted) out += "\r\n\t";
  out.append(key).append(formatted ? ": " : ":").append(value);
  // A value already ending in ';' gets no second one; the value is never empty here because Text
  // skips empty values.
  if (value.back() != ';') out += ';';
}

bool IsSmallFont(const std::string& key, const std::string& value) {
  if (!EqualsIgnoreCase(key, "font")) return false;
  // Any value containing 8pt, 7pt or 9pt counts, as in "bold 9pt Arial", and then gets a
  // line-height pair written before it.
  for (const char* size : {"8pt", "7pt", "9pt"})
    if (value.find(size) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string TfrxCSSStyle::Text(bool formatted) const {
  std::string out;
  for (const auto& [key, value] : pairs_) {
    if (value.empty()) continue;
    if (IsSmallFont(key, value)) AppendPair(out, "line-height", "110% !important", formatted);
    AppendPair(out, key, value, formatted);
  }
  return out;
}

}  // namespace rs::engine

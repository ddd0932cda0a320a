/*
 * Keeps the font and colour tables as lists searched in order. A lookup returns the existing
 * number, or appends the entry while the table is unfrozen, or gives 0 once it is frozen. Text()
 * writes each table through Lines.
 */
#include "exports/rtf/rtf_tables.h"

#include <algorithm>

#include "engine/model/system_colors.h"
#include "exports/rtf/rtf_text.h"

namespace rs::engine {
namespace {

constexpr size_t kMaxLine = 254;

// Entries appended to `head` and closed with "}", broken into lines of at most kMaxLine.
std::string Lines(std::string head, const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& entry : entries) {
    // An entry that would push the line past 254 characters starts a new line, so an entry is
    // never split, and one longer than 254 ends up on a line of its own.
    if (head.size() + entry.size() > kMaxLine) {
      out += head + "\r\n";
      head = entry;
    } else {
      head += entry;
    }
  }
  return out + head + "}";
}

}  // namespace

int RtfFontTable::Lookup(const std::string& name, int charset) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].first == name && fonts_[i].second == charset) return static_cast<int>(i);
  if (frozen_) return 0;
  fonts_.emplace_back(name, charset);
  return Count() - 1;
}

std::string RtfFontTable::Text() const {
  std::vector<std::string> entries;
  for (size_t i = 0; i < fonts_.size(); ++i)
    entries.push_back("{\\f" + std::to_string(i) + "\\fcharset" + std::to_string(fonts_[i].second) + " " +
                      RtfEscape(fonts_[i].first) + ";}");
  return Lines("{\\fonttbl", entries);
}

std::string RtfColorEntry(int r, int g, int b) {
  auto component = [](int v) { return std::to_string(std::clamp(v, 0, 255)); };
  return "\\red" + component(r) + "\\green" + component(g) + "\\blue" + component(b) + ";";
}

int RtfColorTable::Lookup(std::uint32_t color) {
  const std::uint32_t rgb = ResolveSystemColor(color);
  // Report colours hold red in the low byte: 0x0000FF gives \red255\green0\blue0.
  return LookupEntry(RtfColorEntry(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
}

int RtfColorTable::LookupEntry(const std::string& entry) {
  auto it = std::find(entries_.begin(), entries_.end(), entry);
  // Numbers start at 1 because the table opens with the empty automatic entry, so the first entry
  // added is colour 1.
  if (it != entries_.end()) return static_cast<int>(it - entries_.begin()) + 1;
  if (frozen_) return 0;
  entries_.push_back(entry);
  return Count();
}

std::string RtfColorTable::Text() const { return Lines("{\\colortbl;", entries_); }

}  // namespace rs::engine

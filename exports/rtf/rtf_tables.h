// The font and colour tables of an RTF document. Fonts and colours are numbered in the order
// they are first looked up: fonts from 0, colours from 1 (0 is the automatic colour).
//
// The tables are written before the body that refers to them, so the export looks up every font
// and colour in a pass before writing; after Freeze() a lookup of something new no longer adds
// it but gives font 0 or the automatic colour, so a reference never points past a table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rs::engine {

class RtfFontTable {
 public:
  // The number of the font with this name and character set.
  int Lookup(const std::string& name, int charset);
  int Count() const { return static_cast<int>(fonts_.size()); }
  void Freeze() { frozen_ = true; }
  // "{\fonttbl{\f0\fcharset0 Arial;}...}" as lines of at most 254 characters (a longer entry
  // gets a line of its own) separated by CR LF.
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, int>> fonts_;  // name, character set
  bool frozen_ = false;
};

class RtfColorTable {
 public:
  // The number of a report colour (0x00BBGGRR, or a system colour, which is resolved first).
  int Lookup(std::uint32_t color);
  // The number of the entry "\redR\greenG\blueB;".
  int LookupEntry(const std::string& entry);
  int Count() const { return static_cast<int>(entries_.size()); }
  void Freeze() { frozen_ = true; }
  // "{\colortbl;\red0\green0\blue0;...}" as lines of at most 254 characters.
  std::string Text() const;

 private:
  std::vector<std::string> entries_;
  bool frozen_ = false;
};

// "\redR\greenG\blueB;" with each component held within 0..255.
std::string RtfColorEntry(int r, int g, int b);

}  // namespace rs::engine

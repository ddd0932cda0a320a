// One font of a PDF document: an installed TrueType face shown through two-byte glyph codes that
// are its own glyph indexes (a Type 0 font with Identity-H encoding over a CIDFontType2 font whose
// CIDs are glyph indexes, ISO 32000-1, 9.7). Text is shaped by the font layer; the document only
// records which glyphs were shown, their widths and the text each stands for, and at the end
// writes the font objects: the embedded subset of the face (platform/fonts/truetype_subset.h),
// its descriptor, the widths, and the ToUnicode map that makes the text extractable.
//
// One document's font, used on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/font_face.h"

namespace rs::pdf {

class PdfFileWriter;

class PdfFont {
 public:
  // `number`: the object number reserved for the Type 0 font, which pages refer to.
  PdfFont(std::shared_ptr<const FontFace> face, int index, int number);
  PdfFont(const PdfFont&) = delete;  // by_index_ points into its own map
  PdfFont& operator=(const PdfFont&) = delete;

  const FontFace& Face() const { return *face_; }
  // "F" + the font's position in the document, the name pages use for it.
  const std::string& ResourceName() const { return resource_name_; }
  int Number() const { return number_; }

  struct Glyph {
    double width = 0;        // thousandths of the em, as the widths array gives it
    bool has_text = false;   // the text the glyph stands for is known
    bool has_ink = false;    // the outline covers something (a blank does not)
    std::u16string text;     // UTF-16; what the ToUnicode map gives the glyph
    // The outline's box in ems from the glyph's origin, y upward.
    float ink_left = 0, ink_right = 0, ink_bottom = 0, ink_top = 0;
  };
  // The glyph's record, made on its first use: shown glyphs are embedded with their widths.
  // Its text is the first one it was shown for (set it when has_text is false).
  Glyph& Use(std::uint32_t glyph);
  std::size_t GlyphCount() const { return glyphs_.size(); }

  // The PostScript name of the face with the subset tag, as /BaseFont gives it ("ABCDEF+Name").
  std::string BaseFontName() const;

  // Writes the font's objects (font file when `embed`, descriptor, ToUnicode map, CID font) and
  // the Type 0 font under Number(). Returns the tags of font tables whose checksums did not
  // match (the font is embedded all the same). Throws TrueTypeError for a damaged font file.
  std::vector<std::string> Write(PdfFileWriter& writer, bool compress, bool embed) const;

 private:
  void ReadInk(std::uint32_t glyph, Glyph& record) const;
  std::vector<std::uint32_t> SortedGlyphs() const;
  std::string DescriptorBody(int font_file) const;
  std::string WidthsArray() const;

  std::shared_ptr<const FontFace> face_;
  std::string resource_name_;
  int number_;
  std::unordered_map<std::uint32_t, Glyph> glyphs_;
  std::vector<Glyph*> by_index_;  // the records of glyphs_ by glyph index, for the lookup per glyph
};

}  // namespace rs::pdf

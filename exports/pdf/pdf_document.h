// What the pages of one PDF export share: the file writer, the document's fonts and images, and
// the choice of the face embedded for text shaped in a face that cannot be embedded (PostScript
// outlines). One document per export, on the export's thread.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <unordered_map>

#include "exports/pdf/pdf_file_writer.h"
#include "exports/pdf/pdf_font_set.h"
#include "exports/pdf/pdf_image_set.h"

namespace rs {
class FontService;
}

namespace rs::pdf {

class PdfDocument {
 public:
  PdfDocument(std::ostream& out, FontService& fonts, bool compress, bool digest)
      : writer_(out, digest), fonts_(writer_), images_(writer_, compress), font_service_(fonts), compress_(compress) {}

  PdfFileWriter& Writer() { return writer_; }
  PdfFontSet& Fonts() { return fonts_; }
  PdfImageSet& Images() { return images_; }
  FontService& FontServices() { return font_service_; }
  bool Compress() const { return compress_; }

  // The face whose font program is embedded for text shaped with `face`: the face itself when it
  // has TrueType outlines, else a TrueType stand-in (the text is then mapped to its glyphs).
  const std::shared_ptr<const FontFace>& EmbeddableFace(const std::shared_ptr<const FontFace>& face);
  // The character whose glyph in `face` is `glyph` (the lowest such code point), 0 when none:
  // text placed as glyph indexes maps back to its characters through it.
  char32_t CharOf(const std::shared_ptr<const FontFace>& face, std::uint32_t glyph);

 private:
  PdfFileWriter writer_;
  PdfFontSet fonts_;
  PdfImageSet images_;
  FontService& font_service_;
  bool compress_;
  std::map<const FontFace*, std::shared_ptr<const FontFace>> embeddable_;
  std::map<const FontFace*, std::unordered_map<std::uint32_t, char32_t>> chars_of_glyphs_;
};

// The resources one page uses: its fonts and images, named as the content stream names them.
class PdfPageResources {
 public:
  void UseFont(PdfFont& font);
  void UseImage(const PdfImage& image);
  // "<</Font<<...>>/XObject<<...>>/ProcSet[...]>>"
  std::string Dictionary() const;

 private:
  std::vector<PdfFont*> fonts_;
  std::vector<PdfImage> images_;
};

}  // namespace rs::pdf

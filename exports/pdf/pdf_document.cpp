/*
 * Caches two things per font face, each built on first use and keyed by the face's address: the
 * TrueType face whose program is embedded, and the table mapping glyphs back to characters. Page
 * resources collect the fonts and images a page draws and render them as the page's resource
 * dictionary.
 */
#include "exports/pdf/pdf_document.h"

#include <algorithm>

#include "exports/pdf/pdf_syntax.h"
#include "platform/fonts/glyph_characters.h"
#include "platform/fonts/truetype_face_finder.h"

namespace rs::pdf {

const std::shared_ptr<const FontFace>& PdfDocument::EmbeddableFace(const std::shared_ptr<const FontFace>& face) {
  auto it = embeddable_.find(face.get());
  // The lookup is by address, so each face object is resolved once; the returned reference stays
  // valid because std::map never moves its elements.
  if (it == embeddable_.end()) it = embeddable_.emplace(face.get(), TrueTypeFaceFor(font_service_, face)).first;
  return it->second;
}

char32_t PdfDocument::CharOf(const std::shared_ptr<const FontFace>& face, std::uint32_t glyph) {
  auto it = chars_of_glyphs_.find(face.get());
  if (it == chars_of_glyphs_.end()) it = chars_of_glyphs_.emplace(face.get(), GlyphCharacters(*face)).first;
  auto found = it->second.find(glyph);
  return found == it->second.end() ? 0 : found->second;
}

void PdfPageResources::UseFont(PdfFont& font) {
  if (std::find(fonts_.begin(), fonts_.end(), &font) == fonts_.end()) fonts_.push_back(&font);
}

void PdfPageResources::UseImage(const PdfImage& image) {
  // Images are told apart by index, the number behind their /Im name, so a picture shown twice on
  // a page is listed once.
  auto same = [&](const PdfImage& i) { return i.index == image.index; };
  if (std::find_if(images_.begin(), images_.end(), same) == images_.end()) images_.push_back(image);
}

std::string PdfPageResources::Dictionary() const {
  std::string out = "<<";
  if (!fonts_.empty()) {
    out += "/Font<<";
    for (const PdfFont* font : fonts_) {
      AppendName(out, font->ResourceName());
      out += ' ';
      AppendInteger(out, font->Number());
      out += " 0 R";
    }
    out += ">>";
  }
  if (!images_.empty()) {
    out += "/XObject<<";
    for (const PdfImage& image : images_) {
      out += "/Im";
      AppendInteger(out, image.index);
      out += ' ';
      AppendInteger(out, image.number);
      out += " 0 R";
    }
    out += ">>";
  }
  out += "/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]>>";
  return out;
}

}  // namespace rs::pdf

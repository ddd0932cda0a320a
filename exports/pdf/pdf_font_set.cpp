/*
 * Maps each face to one PdfFont, creating it on first request with the next resource index and a
 * freshly reserved object number. At the end it writes all fonts in creation order and turns
 * checksum mismatches into warnings.
 */
#include "exports/pdf/pdf_font_set.h"

#include "exports/pdf/pdf_file_writer.h"

namespace rs::pdf {

PdfFont& PdfFontSet::For(const std::shared_ptr<const FontFace>& face) {
  auto it = by_face_.find(face.get());
  if (it != by_face_.end()) return *it->second;
  fonts_.push_back(std::make_unique<PdfFont>(face, static_cast<int>(fonts_.size()), writer_.Reserve()));
  by_face_.emplace(face.get(), fonts_.back().get());
  return *fonts_.back();
}

std::vector<std::string> PdfFontSet::WriteAll(bool compress, bool embed) {
  std::vector<std::string> warnings;
  for (const auto& font : fonts_) {
    for (const std::string& tag : font->Write(writer_, compress, embed))
      warnings.push_back("font " + font->Face().FamilyName() + ": table " + tag + " has a wrong checksum");
  }
  return warnings;
}

}  // namespace rs::pdf

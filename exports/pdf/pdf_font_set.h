// The fonts of one PDF document, one per installed face shown, numbered in order of first use.
// Object numbers are reserved when a face is first shown; the objects are written at the end,
// when every glyph the document shows is known.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exports/pdf/pdf_font.h"

namespace rs::pdf {

class PdfFileWriter;

class PdfFontSet {
 public:
  explicit PdfFontSet(PdfFileWriter& writer) : writer_(writer) {}

  // The document's font for a face with TrueType outlines, made on first use.
  PdfFont& For(const std::shared_ptr<const FontFace>& face);

  // Writes every font; returns the warnings (checksum mismatches, by font).
  std::vector<std::string> WriteAll(bool compress, bool embed);
  std::size_t Count() const { return fonts_.size(); }

 private:
  PdfFileWriter& writer_;
  std::vector<std::unique_ptr<PdfFont>> fonts_;
  std::map<const FontFace*, PdfFont*> by_face_;
};

}  // namespace rs::pdf

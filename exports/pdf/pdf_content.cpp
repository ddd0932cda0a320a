/*
 * Collects a page's painting operators as text and counts the "q" levels still open, so that Take
 * can close each of them before it hands the stream out.
 */
#include "exports/pdf/pdf_content.h"

#include "exports/pdf/pdf_syntax.h"

namespace rs::pdf {

void PdfContent::Save() {
  text_ += "q\n";
  ++depth_;
}

void PdfContent::Restore() {
  if (depth_ == 0) return;
  text_ += "Q\n";
  --depth_;
}

void PdfContent::Op(std::initializer_list<double> operands, std::string_view op) {
  for (double v : operands) AppendOperand(text_, v);
  text_ += op;
  text_ += '\n';
}

void PdfContent::Op(std::string_view op) {
  text_ += op;
  text_ += '\n';
}

std::string PdfContent::Take() {
  while (depth_ > 0) Restore();
  std::string out;
  // Swapping hands the text out and leaves the content empty.
  out.swap(text_);
  return out;
}

}  // namespace rs::pdf

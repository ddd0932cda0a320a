// The content stream of one page (ISO 32000-1, 8 and 9): painting operators with their
// operands, collected in memory until the page is finished.
//
// The graphics-state nesting is tracked: Restore never writes a "Q" without a matching "q", and
// Take closes every level still open, so a page's stream always balances whatever its drawing
// did. Numbers go through the guarded writer of pdf_syntax.h. One content per page, one thread.
#pragma once

#include <string>
#include <string_view>

namespace rs::pdf {

class PdfContent {
 public:
  // "q" and "Q". Restore at the outermost level writes nothing.
  void Save();
  void Restore();
  int Depth() const { return depth_; }

  // Operands, then the operator and a line end: Op({x, y}, "m") writes "x y m".
  void Op(std::initializer_list<double> operands, std::string_view op);
  void Op(std::string_view op);
  // Bytes written as they are (text-showing strings, resource names).
  void Raw(std::string_view text) { text_ += text; }
  std::string& Text() { return text_; }

  bool Empty() const { return text_.empty(); }
  // The stream with every open level closed; the content is empty afterwards.
  std::string Take();

 private:
  std::string text_;
  int depth_ = 0;
};

}  // namespace rs::pdf

/*
 * Builds each link annotation dictionary and writes it under the number reserved for it earlier. A
 * URI link takes its text as given, and a page link takes its destination from the page_of lookup.
 */
#include "exports/pdf/pdf_links.h"

#include <cmath>

#include "exports/pdf/pdf_file_writer.h"
#include "exports/pdf/pdf_syntax.h"

namespace rs::pdf {

std::string PdfUri(const std::string& text) {
  // Text that is all blanks gives an empty URI. For example, " a b " trims to "a b" and comes out
  // as "a%20b", since the blank (32) is encoded too.
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : std::string_view(text).substr(first, last - first + 1)) {
    if (c <= 32 || c >= 127) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

void WriteLinks(PdfFileWriter& writer, const std::vector<PdfLink>& links, const std::function<PdfPageTarget(int)>& page_of) {
  for (const PdfLink& link : links) {
    std::string body = "<</Type/Annot/Subtype/Link/Rect[";
    for (double v : {link.left, link.bottom, link.right, link.top}) AppendOperand(body, v, 2);
    body += "]/Border[0 0 0]";
    if (!link.uri.empty()) {
      body += "/A<</Type/Action/S/URI/URI";
      AppendLiteralString(body, link.uri);
      body += ">>";
    } else if (const PdfPageTarget page = page_of(link.target_page); page.number != 0) {
      body += "/Dest[";
      AppendInteger(body, page.number);
      body += " 0 R/XYZ null ";
      // Report units times 0.75 give points, and PDF measures up from the page bottom: a height of
      // 842 and a target_top of 100 give 767.
      AppendInteger(body, std::lround(page.height - link.target_top * 0.75));
      body += " null]";
    }
    body += ">>";
    writer.WriteObject(link.number, body);
  }
}

}  // namespace rs::pdf

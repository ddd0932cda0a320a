// Link annotations (ISO 32000-1, 12.5.6.5): a view's hyperlink becomes a clickable area over
// the view, to a URI or to a place in the document. The annotation's number is reserved while
// its page is written (the page lists it); the objects are written at the end, when every
// page's object number is known.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exports/pdf/pdf_outline.h"

namespace rs::pdf {

class PdfFileWriter;

struct PdfLink {
  int number = 0;
  double left = 0, bottom = 0, right = 0, top = 0;  // points
  std::string uri;          // a URI link when not empty
  int target_page = -1;     // else a report page (0-based) ...
  double target_top = 0;    // ... and the place on it in report units
};

// The URI as a PDF URI action holds it: trimmed, bytes outside printable ASCII percent-encoded.
std::string PdfUri(const std::string& text);

// Writes every link. A page that was not exported (number 0) gives a link without destination.
void WriteLinks(PdfFileWriter& writer, const std::vector<PdfLink>& links, const std::function<PdfPageTarget(int)>& page_of);

}  // namespace rs::pdf

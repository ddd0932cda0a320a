// The document outline (bookmarks, ISO 32000-1, 12.3.3) from the report's outline: a flat list
// of items in document order with their levels. Items on pages that were not exported are left
// out; their children move up to the nearest item that was kept. Every kept item points at its
// place on its page.
#pragma once

#include <functional>
#include <vector>

#include "engine/prepared/prepared_pages.h"

namespace rs::pdf {

class PdfFileWriter;

// Where a report page went: its page object and height in points; number 0 when not exported.
struct PdfPageTarget {
  int number = 0;
  double height = 0;
};

// Writes the outline's objects and returns the number of its root, or 0 when no item was kept.
int WriteOutline(PdfFileWriter& writer, const std::vector<engine::TfrxOutlineItem>& items,
                 const std::function<PdfPageTarget(int)>& page_of);

}  // namespace rs::pdf

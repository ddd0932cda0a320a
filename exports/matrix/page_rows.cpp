/*
 * Assigns each grid row to a stacked page by comparing the row's top edge with the page breaks. It
 * also marks the rows that lie above the first object of their page.
 */
#include "exports/matrix/page_rows.h"

#include <algorithm>

#include "exports/matrix/ie_matrix.h"

namespace rs::engine {

bool GridRowHasObject(const TfrxIEMatrix& matrix, int y) {
  // The last column is not scanned, matching the rows, which also stop one short of Height().
  for (int x = 0; x + 1 < matrix.Width(); ++x)
    if (matrix.GetCell(x, y) >= 0) return true;
  return false;
}

GridPageRows SplitRowsByPage(const TfrxIEMatrix& matrix) {
  // max guards a grid of height 0, which would otherwise give -1 rows.
  const int rows = std::max(0, matrix.Height() - 1);
  GridPageRows result;
  result.page.resize(rows);
  result.leading_gap.resize(rows);
  int page = 0;
  bool seen_object = false;  // on the current page
  for (int y = 0; y < rows; ++y) {
    // A while loop, so one row can skip over pages whose breaks lie above it.
    while (page + 1 < matrix.GetPagesCount() && matrix.GetPageBreak(page) <= matrix.GetCellYPos(y)) {
      ++page;
      seen_object = false;
    }
    result.page[y] = page;
    seen_object = seen_object || GridRowHasObject(matrix, y);
    // Once an object has appeared on a page, later empty rows of that page are not gaps.
    result.leading_gap[y] = !seen_object;
  }
  return result;
}

}  // namespace rs::engine

// The report pages of a grid that holds several pages stacked one below the other: which page
// each row lies on, and which rows are the empty space above a page's first object (its top
// margin and empty bands). Filters that print the grid page by page leave those rows out: the
// printed page has its own margin, and with them a full report page no longer fits a printed one.
#pragma once

#include <vector>

namespace rs::engine {

class TfrxIEMatrix;

struct GridPageRows {
  std::vector<int> page;          // per row: the stacked page it lies on (0 when none was added)
  std::vector<bool> leading_gap;  // per row: empty, and above every object of its page
};

// Rows are those of the prepared grid, 0 .. Height()-2; a row belongs to the next page once its
// top reaches the page's break.
GridPageRows SplitRowsByPage(const TfrxIEMatrix& matrix);

bool GridRowHasObject(const TfrxIEMatrix& matrix, int y);

}  // namespace rs::engine

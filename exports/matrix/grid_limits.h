// How large a grid the filters that stack a whole report into one grid (spreadsheets,
// OpenDocument) build before they give up: ten million cells, some 40 MB of cell array and a few
// hundred MB of output at most. Hosts may set another budget (TfrxIEMatrix::MaxCells).
#pragma once

#include <cstddef>

namespace rs::engine {

inline constexpr size_t kDefaultMaxGridCells = 10'000'000;

}  // namespace rs::engine

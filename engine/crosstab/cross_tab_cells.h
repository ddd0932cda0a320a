// The text views a cross-tab prints as: one memo per cell of a tile, in the view's fonts, colours
// and frame. Every export then shows the cells as it shows memos (a grid export, a cell each).
#pragma once

#include <memory>
#include <vector>

#include "engine/crosstab/cross_tab_layout.h"
#include "engine/model/memo_view.h"

namespace rs::engine {

// The tile's cells as memos with (left, top) as the tile's top left corner.
std::vector<std::unique_ptr<TfrxMemoView>> CrossTileMemos(const TfrxCustomCrossView& view, const CrossTabGrid& grid,
                                                          const CrossTabTile& tile, double left, double top);

}  // namespace rs::engine

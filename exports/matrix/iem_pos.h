// TfrxIEMPos: one column or row edge of the export grid, in report units.
#pragma once

namespace rs::engine {

struct TfrxIEMPos {
  double Value = 0;
};

}  // namespace rs::engine

// TfrxIEMObjectList: one placed object of the matrix with the cells it covers: top-left cell
// (x, y) and span (dx, dy). Exist is set once the object is known to cover exactly that
// rectangle of cells in the finished grid.
#pragma once

#include <memory>

#include "exports/matrix/iem_object.h"

namespace rs::engine {

struct TfrxIEMObjectList {
  std::unique_ptr<TfrxIEMObject> Obj;
  int x = 0, y = 0, dx = 1, dy = 1;
  bool Exist = false;
};

}  // namespace rs::engine

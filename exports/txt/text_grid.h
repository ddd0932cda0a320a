// TextGrid: one page of the plain text export as a grid of character cells, the way a line
// printer sees it. A cell holds one character; a character that takes two columns in the output
// (an ideograph in UTF-8, a double-byte character of a code page) holds its first cell and marks
// the others as its continuation, so that overwriting any part of it never leaves part of a
// character.
// Nothing is ever written outside the grid.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rs::engine {

class TextGrid {
 public:
  TextGrid(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Puts `c` at (row, column), taking `columns` cells. Control characters become blanks. Cells
  // outside the grid are left alone; a wide character that does not fit whole is not put at all.
  void Put(int row, int column, char32_t c, int columns = 1);
  char32_t At(int row, int column) const;

  // Squeezes every run of columns that are blank in every row to two columns. The last column is
  // never removed.
  void DeleteEmptyColumns();

  // The row as UTF-8, without the blanks at its end; empty for a blank row.
  std::string RowText(int row) const;

 private:
  static constexpr char32_t kContinuation = 0xFFFFFFFF;

  char32_t& Cell(int row, int column) { return cells_[static_cast<size_t>(row) * width_ + column]; }
  char32_t CellAt(int row, int column) const { return cells_[static_cast<size_t>(row) * width_ + column]; }
  // Makes the cell free for a new character: the other half of a two-column character it belongs
  // to becomes a blank.
  void Release(int row, int column);

  int width_;
  int height_;
  std::vector<char32_t> cells_;
};

}  // namespace rs::engine

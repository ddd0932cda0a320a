/*
 * Implements the character-cell grid. Put always clears through Release, so a two-column character
 * is cleared whole before any of its cells is reused. DeleteEmptyColumns compacts every row in
 * place with one shared keep mask, and RowText turns a row into UTF-8, skipping continuation
 * cells.
 */
#include "exports/txt/text_grid.h"

#include <algorithm>

#include "platform/fonts/utf8.h"

namespace rs::engine {

TextGrid::TextGrid(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), U' ') {}

void TextGrid::Release(int row, int column) {
  int lead = column;
  while (lead > 0 && Cell(row, lead) == kContinuation) --lead;  // a continuation never stands in column 0
  // A lone one-column character needs no clearing; Put simply overwrites it.
  if (lead == column && (column + 1 >= width_ || Cell(row, column + 1) != kContinuation)) return;
  Cell(row, lead) = U' ';
  for (int x = lead + 1; x < width_ && Cell(row, x) == kContinuation; ++x) Cell(row, x) = U' ';
}

void TextGrid::Put(int row, int column, char32_t c, int columns) {
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return;
  columns = std::max(1, columns);
  // A wide character that would spill past the right edge is dropped: with width 10, column 9 and
  // 2 columns, 2 > 1 and nothing changes.
  if (columns > width_ - column) return;
  if (c < 32 || c == 0x7F) c = U' ';
  for (int x = column; x < column + columns; ++x) Release(row, x);
  Cell(row, column) = c;
  for (int x = column + 1; x < column + columns; ++x) Cell(row, x) = kContinuation;
}

char32_t TextGrid::At(int row, int column) const {
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return U' ';
  return CellAt(row, column);
}

void TextGrid::DeleteEmptyColumns() {
  if (width_ < 2) return;
  std::vector<bool> blank(width_, true);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (CellAt(y, x) != U' ') blank[x] = false;
  // A blank column stays while fewer than two blank columns precede it in its run.
  std::vector<bool> keep(width_, true);
  // run counts the blank columns seen so far in the current run. The loop stops before the last
  // column, so that column is always kept. Example: blank columns 3 to 6 keep 3 and 4 and drop 5
  // and 6.
  int run = 0;
  for (int x = 0; x + 1 < width_; ++x) {
    if (!blank[x]) {
      run = 0;
    } else if (run < 2) {
      ++run;
    } else {
      keep[x] = false;
    }
  }
  for (int y = 0; y < height_; ++y) {
    int to = 0;
    for (int x = 0; x < width_; ++x)
      if (keep[x]) Cell(y, to++) = CellAt(y, x);
    for (; to < width_; ++to) Cell(y, to) = U' ';
  }
}

std::string TextGrid::RowText(int row) const {
  if (row < 0 || row >= height_) return {};
  int end = width_;
  while (end > 0 && CellAt(row, end - 1) <= 32) --end;
  std::string text;
  for (int x = 0; x < end; ++x) {
    const char32_t c = CellAt(row, x);
    if (c != kContinuation) AppendUtf8(text, c);
  }
  return text;
}

}  // namespace rs::engine

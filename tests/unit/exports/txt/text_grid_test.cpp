/*
 * Tests TextGrid, the character grid that text exports draw into. Put writes one character at a
 * row and column, with an optional width in columns. RowText reads a row back. DeleteEmptyColumns
 * narrows blank column runs. The cases check that a wide character is kept whole or left out,
 * never cut.
 */
#include <gtest/gtest.h>

#include "exports/txt/text_grid.h"

namespace rs::engine {
namespace {

TEST(TextGrid, WideCharactersAreNeverCutInHalf) {
  struct Case {
    const char* name;
    std::function<void(TextGrid&)> draw;
    std::string row;
  } cases[] = {
      {"a wide character takes two columns", [](TextGrid& g) { g.Put(0, 0, U'台', 2), g.Put(0, 2, U'x'); }, "台x"},
      {"writing over its second half blanks the first",
       [](TextGrid& g) { g.Put(0, 0, U'台', 2), g.Put(0, 1, U'x'); }, " x"},
      {"writing over its first half blanks the second",
       [](TextGrid& g) { g.Put(0, 1, U'台', 2), g.Put(0, 1, U'x'), g.Put(0, 3, U'y'); }, " x y"},
      {"a wide character over half of another", [](TextGrid& g) { g.Put(0, 0, U'台', 2), g.Put(0, 1, U'北', 2); },
       " 北"},
      {"one that does not fit at the edge is left out", [](TextGrid& g) { g.Put(0, 4, U'台', 2); }, ""},
      {"three-column characters (four-byte code pages)",
       [](TextGrid& g) { g.Put(0, 0, U'台', 3), g.Put(0, 2, U'x'); }, "  x"},
      {"outside the grid nothing happens", [](TextGrid& g) { g.Put(0, -1, U'a'), g.Put(0, 5, U'b'), g.Put(3, 0, U'c'); }, ""},
      {"control characters are blanks", [](TextGrid& g) { g.Put(0, 0, U'\t'), g.Put(0, 1, U'a'); }, " a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The grid is five columns by one row. RowText leaves out trailing blanks: the "台x" case ends
    // after three columns, and a row with nothing drawn reads as "". A two-column character put at
    // column 4 would need column 5, so it is dropped.
    TextGrid grid(5, 1);
    c.draw(grid);
    EXPECT_EQ(grid.RowText(0), c.row);
  }
}

TEST(TextGrid, BlankColumnRunsShrinkToTwo) {
  TextGrid grid(12, 2);
  grid.Put(0, 0, U'a');
  grid.Put(1, 6, U'b');  // columns 1..5 blank in both rows: two stay
  grid.Put(0, 7, U'台', 2);
  grid.Put(1, 11, U'z');  // the last column is never removed, whatever precedes it
  // Both rows are blank in columns 1 to 5, so that run shrinks to 2 columns. Columns 9 and 10 are
  // already a run of two. Old columns 6, 7 and 8 become 3, 4 and 5, and 11 becomes 8. Row 0 then
  // reads a, three blanks, 台; row 1 reads three blanks, b, four blanks, z.
  grid.DeleteEmptyColumns();
  EXPECT_EQ(grid.RowText(0), "a   台");
  EXPECT_EQ(grid.RowText(1), "   b    z");
}

}  // namespace
}  // namespace rs::engine

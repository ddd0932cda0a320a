// A written workbook read back into plain values (sheets, cells, merged ranges, column widths,
// row heights, page setup), for the export tests. Reads what the writer writes: shared strings
// in one SST record, no encryption.
#pragma once

#include <bit>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "biff_test_reader.h"
#include "compound_file_reader.h"
#include "exports/xls/biff_records.h"
#include "platform/fonts/utf8.h"

namespace rs::xls::test {

// One cell record as read back; the fields that do not apply to its id keep their defaults.
struct Cell {
  std::uint16_t id = 0;  // kBlank, kLabelSst, kNumber, kFormula
  std::string text;      // LABELSST
  double number = 0;     // NUMBER
  std::uint16_t xf = 0;
};

// Bounds are inclusive and in the order the MERGEDCELLS record stores them, so a memo spanning
// columns 0 to 2 of row 1 reads as {1, 1, 0, 2}.
struct Range {
  int first_row, last_row, first_col, last_col;
  friend bool operator==(const Range&, const Range&) = default;
};

struct Sheet {
  std::string name;
  std::map<std::pair<int, int>, Cell> cells;  // (row, column)
  std::vector<Range> merged;
  std::map<int, int> widths;                  // column -> width
  std::map<int, int> heights;                 // row -> twips (0: default)
  std::vector<int> page_breaks;
  double left_margin = 0, top_margin = 0;
  int paper = 0;
  bool portrait = true;
  int drawings = 0;                           // OBJ records
  // Keys sort by row first, so the last key holds the highest used row. Empty rows below it still
  // count: cells only at rows 0 and 49 give 50.
  int Rows() const { return cells.empty() ? 0 : cells.rbegin()->first.first + 1; }
  // Returns empty for a missing cell and also for blank, number and formula cells, since only
  // LABELSST fills text.
  std::string Text(int row, int col) const {
    auto it = cells.find({row, col});
    return it == cells.end() ? std::string() : it->second.text;
  }
};

struct Book {
  std::vector<Sheet> sheets;
  // Records of substream 0, the globals; sheet s is substream s + 1, in BOUNDSHEET order.
  std::vector<Record> globals;
};

// Reads one string at offset at and moves at past it. The layout is a count of 1 or 2 bytes, an
// option byte and a 16-bit run count when kStrRichText is set. Then come the characters, one byte
// each or two when kStrHighByte is set, and 4 bytes per formatting run.
inline std::string ReadString(std::string_view data, size_t& at, bool len16) {
  size_t count = len16 ? GetU16(data, at) : static_cast<unsigned char>(data[at]);
  at += len16 ? 2 : 1;
  const std::uint8_t flags = static_cast<std::uint8_t>(data[at++]);
  size_t runs = 0;
  if (flags & kStrRichText) {
    runs = GetU16(data, at);
    at += 2;
  }
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    if (flags & kStrHighByte) {
      text += static_cast<char16_t>(GetU16(data, at));
      at += 2;
    } else {
      text += static_cast<char16_t>(static_cast<unsigned char>(data[at++]));
    }
  }
  // Formatting runs are skipped; only the characters are kept.
  at += runs * 4;
  return Utf16ToUtf8(text);
}

inline Book ReadBook(const std::string& file) {
  Book book;
  const std::string stream = rs::test::CompoundFileReader(file).Streams().at("Workbook");
  const std::vector<Record> records = Records(stream);
  book.globals = Substream(records, 0);
  std::vector<std::string> sst;
  for (const Record& r : book.globals) {
    if (r.id == kSst) {
      // The 32-bit count at offset 4 bounds the loop and the strings start at byte 8, read one
      // after another with the shared offset.
      size_t at = 8;
      for (std::uint32_t i = 0; i < GetU32(r.data, 4); ++i) sst.push_back(ReadString(r.data, at, true));
    } else if (r.id == kBoundSheet) {
      // The sheet name starts at byte 6 and has a one-byte length.
      size_t at = 6;
      book.sheets.emplace_back().name = ReadString(r.data, at, false);
    }
  }
  for (size_t s = 0; s < book.sheets.size(); ++s) {
    Sheet& sheet = book.sheets[s];
    // Sheet s reads substream s + 1, because substream 0 is the globals.
    for (const Record& r : Substream(records, static_cast<int>(s) + 1)) {
      const std::string& d = r.data;
      switch (r.id) {
        case kBlank:
        case kLabelSst:
        case kNumber:
        case kFormula: {
          Cell c;
          c.id = r.id;
          // All four cell records start with row, column and xf in their first 6 bytes. LABELSST
          // then holds a 32-bit SST index and NUMBER an 8-byte double, both at offset 6.
          c.xf = GetU16(d, 4);
          // at() throws on an index past the table, so a bad index fails the test instead of
          // reading past the strings.
          if (r.id == kLabelSst) c.text = sst.at(GetU32(d, 6));
          if (r.id == kNumber) c.number = std::bit_cast<double>(GetU64(d, 6));
          // A later record for the same row and column replaces the earlier one.
          sheet.cells[{GetU16(d, 0), GetU16(d, 2)}] = c;
          break;
        }
        case kMergedCells:
          // After the 16-bit count, each range takes 8 bytes: first row, last row, first column,
          // last column.
          for (size_t k = 0; k < GetU16(d, 0); ++k)
            sheet.merged.push_back({GetU16(d, 2 + 8 * k), GetU16(d, 4 + 8 * k), GetU16(d, 6 + 8 * k), GetU16(d, 8 + 8 * k)});
          break;
        case kColInfo: sheet.widths[GetU16(d, 0)] = GetU16(d, 4); break;
        // A height equal to kRowDefaultHeight is stored as 0, so tests can tell rows left at the
        // default height.
        case kRow: sheet.heights[GetU16(d, 0)] = GetU16(d, 6) == kRowDefaultHeight ? 0 : GetU16(d, 6); break;
        case kHorizontalPageBreaks:
          // Each break entry is 6 bytes; only its first field, the row, is kept.
          for (size_t k = 0; k < GetU16(d, 0); ++k) sheet.page_breaks.push_back(GetU16(d, 2 + 6 * k));
          break;
        case kLeftMargin: sheet.left_margin = std::bit_cast<double>(GetU64(d, 0)); break;
        case kTopMargin: sheet.top_margin = std::bit_cast<double>(GetU64(d, 0)); break;
        case kSetup:
          sheet.paper = GetU16(d, 0);
          // Portrait when the kSetupPortrait bit is set in the option flags at byte 10.
          sheet.portrait = GetU16(d, 10) & kSetupPortrait;
          break;
        // Only OBJ records are counted; drawing contents are not parsed.
        case kObj: ++sheet.drawings; break;
        default: break;
      }
    }
  }
  return book;
}

}  // namespace rs::xls::test

// The worksheet substream of a TBiffSheet (record layouts in biff_records.h).
#include <algorithm>
#include <bit>

#include "exports/xls/biff_record_writer.h"
#include "exports/xls/biff_sheet.h"
#include "platform/bytes/byte_order.h"

namespace rs::xls {
namespace {

std::string U16(std::uint16_t v) {
  std::string out;
  PutU16(out, v);
  return out;
}

// Writes the double's bit pattern as eight bytes through PutU64, the form the margin and DELTA
// records hold.
std::string F64(double v) {
  std::string out;
  PutU64(out, std::bit_cast<std::uint64_t>(v));
  return out;
}

void PutF64(std::string& out, double v) { PutU64(out, std::bit_cast<std::uint64_t>(v)); }

void WriteBof(TBiffStream& out, std::uint16_t type) {
  std::string d;
  PutU16(d, kBiff8Version);
  PutU16(d, type);
  PutU16(d, kBofBuild);
  PutU16(d, kBofYear);
  PutU32(d, kBofHistoryFlags);
  PutU32(d, kBofLowestVersion);
  out.PutRecord(kBof, d);
}

// Nothing is written when there are no breaks. Only the first kMaxPageBreaks rows, in the order
// added, go into one record, and later ones are dropped. Each entry is the row, then a column
// span.
void WritePageBreaks(TBiffStream& out, const std::vector<int>& rows) {
  if (rows.empty()) return;
  const size_t count = std::min<size_t>(rows.size(), kMaxPageBreaks);
  std::string d;
  PutU16(d, static_cast<std::uint16_t>(count));
  for (int row : std::vector<int>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count))) {
    PutU16(d, static_cast<std::uint16_t>(row));
    PutU16(d, 0);
    PutU16(d, kMaxColumns - 2);
  }
  out.PutRecord(kHorizontalPageBreaks, d);
}

void WriteSetup(TBiffStream& out, const TBiffPageSetup& s) {
  // Use-page and errors-blank are always set, and the rest follow the setup fields, so any Orient
  // other than 1 leaves the portrait bit clear.
  std::uint16_t flags = kSetupUsePage | kSetupErrorsBlank;
  if (s.PrintInRows) flags |= kSetupLeftToRight;
  if (s.Orient == 1) flags |= kSetupPortrait;
  if (!s.Colored) flags |= kSetupNoColor;
  if (s.Draft) flags |= kSetupDraft;
  if (s.CellNotes) flags |= kSetupNotes;
  if (s.SheetNotes) flags |= kSetupEndNotes;
  std::string d;
  PutU16(d, static_cast<std::uint16_t>(s.Size));
  PutU16(d, 100);  // scale
  PutU16(d, 0);    // start page
  PutU16(d, 1);    // fit to 1 × 1 pages
  PutU16(d, 1);
  PutU16(d, flags);
  PutU16(d, static_cast<std::uint16_t>(s.Xdpi));
  PutU16(d, static_cast<std::uint16_t>(s.Ydpi));
  PutF64(d, 0);
  PutF64(d, 0);
  PutU16(d, static_cast<std::uint16_t>(s.Copies));
  out.PutRecord(kSetup, d);
}

void WriteColInfos(TBiffStream& out, const std::vector<TBiffColInfo>& cols) {
  for (const TBiffColInfo& c : cols) {
    std::string d;
    PutU16(d, static_cast<std::uint16_t>(c.First));
    PutU16(d, static_cast<std::uint16_t>(c.Last));
    // Widths outside the u16 range are clamped, so 70000 becomes 65535 and a negative width
    // becomes 0.
    PutU16(d, static_cast<std::uint16_t>(std::clamp(c.Width, 0, 0xFFFF)));
    PutU16(d, c.XF);
    // Option word: bit 0 is hidden, a three-bit outline level sits at bits 8 to 10, and collapsed
    // is bit 12.
    PutU16(d, static_cast<std::uint16_t>((c.Hidden ? 1 : 0) | ((c.Outline & 7) << 8) | (c.Collapsed ? 0x1000 : 0)));
    PutU16(d, 0);
    out.PutRecord(kColInfo, d);
  }
}

void WriteDimensions(TBiffStream& out, const TBiffBounds& b) {
  std::string d;
  // An empty sheet writes all zeros. The row and column ends are written one past the last used
  // one, so rows 3 to 7 give 3 and 8. A sheet with rows but no cells writes columns 0 to 0.
  const bool empty = b.FR < 0;
  PutU32(d, empty ? 0 : static_cast<std::uint32_t>(b.FR));
  PutU32(d, empty ? 0 : static_cast<std::uint32_t>(b.LR + 1));
  PutU16(d, empty || b.FC < 0 ? 0 : static_cast<std::uint16_t>(b.FC));
  PutU16(d, empty || b.LC < 0 ? 0 : static_cast<std::uint16_t>(b.LC + 1));
  PutU16(d, 0);
  out.PutRecord(kDimensions, d);
}

std::string RowRecord(const TBiffRow& r) {
  std::string d;
  PutU16(d, static_cast<std::uint16_t>(r.Row));
  // A row without cells writes columns 0 to 0; otherwise the end is one past LastCol.
  PutU16(d, static_cast<std::uint16_t>(r.FirstCol < 0 ? 0 : r.FirstCol));
  PutU16(d, static_cast<std::uint16_t>(r.LastCol < 0 ? 0 : r.LastCol + 1));
  const bool custom = r.Height > 0;
  // A height above 0x7FFF is cut to 0x7FFF. A height of 0 or less writes kRowDefaultHeight and
  // leaves the height-set flag clear.
  PutU16(d, custom ? static_cast<std::uint16_t>(std::min(r.Height, 0x7FFF)) : kRowDefaultHeight);
  PutU32(d, 0);
  // The outline level takes the low three bits, followed by the hidden, height-set and always
  // flags, and the low 12 bits of the row's XF are shifted by kRowXfShift.
  PutU32(d, (r.Outline & 7u) | (r.Hidden ? std::uint32_t{kRowHidden} : 0u) | (custom ? std::uint32_t{kRowHeightSet} : 0u) | kRowAlways |
                (static_cast<std::uint32_t>(r.XF & 0xFFF) << kRowXfShift));
  return d;
}

void WriteCell(TBiffStream& out, const TBiffCell& c) {
  std::string d;
  PutU16(d, static_cast<std::uint16_t>(c.Row));
  PutU16(d, static_cast<std::uint16_t>(c.Col));
  PutU16(d, c.XF);
  switch (c.Kind) {
    case TBiffCellKind::kBlank: out.PutRecord(kBlank, d); break;
    case TBiffCellKind::kText:
      PutU32(d, c.Sst);
      out.PutRecord(kLabelSst, d);
      break;
    case TBiffCellKind::kNumber:
      PutF64(d, c.Number);
      out.PutRecord(kNumber, d);
      break;
    case TBiffCellKind::kFormula:
      PutF64(d, 0);  // the result: readers calculate the formula
      // Option flags and a reserved u32 are zero, followed by the token byte count and the tokens
      // themselves.
      PutU16(d, 0);
      PutU32(d, 0);
      PutU16(d, static_cast<std::uint16_t>(c.Tokens.size()));
      d += c.Tokens;
      out.PutRecord(kFormula, d);
      break;
  }
}

// Rows in blocks of up to 32 row numbers: the block's ROW records, then its cells row by row,
// then a DBCELL that points back to the block's first ROW record and, per row, from the end of
// that record (first row) or the previous row's first cell (later rows) to the row's first cell.
void WriteRows(TBiffStream& out, const std::map<int, TBiffRow>& rows) {
  for (auto it = rows.begin(); it != rows.end();) {
    const int first = it->first;
    auto end = it;
    while (end != rows.end() && end->first - first < kRowsPerBlock) ++end;
    const std::uint64_t block_start = out.Size();
    for (auto r = it; r != end; ++r) out.PutRecord(kRow, RowRecord(r->second));
    std::vector<std::uint16_t> offsets;
    // The first offset counts from the end of the block's first ROW record, which is its start
    // plus the record header and body sizes.
    std::uint64_t reference = block_start + kRecordHeaderSize + kRowSize;
    for (auto r = it; r != end; ++r) {
      const std::uint64_t cells_start = out.Size();
      for (const TBiffCell& c : r->second.Cells) WriteCell(out, c);
      // A row without cells gets offset 0 and leaves the reference unchanged, so the next row's
      // offset spans from the last row that had cells.
      if (r->second.Cells.empty()) {
        offsets.push_back(0);
        continue;
      }
      offsets.push_back(static_cast<std::uint16_t>(cells_start - reference));
      reference = cells_start;
    }
    std::string d;
    // The DBCELL's first field is the byte distance from the block's first ROW record to this
    // DBCELL.
    PutU32(d, static_cast<std::uint32_t>(out.Size() - block_start));
    for (std::uint16_t o : offsets) PutU16(d, o);
    out.PutRecord(kDbCell, d);
    it = end;
  }
}

void WriteWindow2(TBiffStream& out, const TBiffWindow2& v) {
  std::string d;
  PutU16(d, v.Options);
  PutU16(d, v.TopRow);
  PutU16(d, v.LeftCol);
  PutU16(d, v.GridCol);
  PutU16(d, 0);
  PutU16(d, v.ZoomPreview);
  PutU16(d, v.ZoomNormal);
  PutU32(d, 0);
  out.PutRecord(kWindow2, d);
}

void WriteMergedCells(TBiffStream& out, const std::vector<TBiffRange>& ranges) {
  // Ranges are split across records of at most kMaxMergedRangesPerRecord each. With N per record,
  // 2N + 5 ranges give records of N, N and 5; an empty list writes no record.
  for (size_t at = 0; at < ranges.size(); at += kMaxMergedRangesPerRecord) {
    const size_t count = std::min<size_t>(kMaxMergedRangesPerRecord, ranges.size() - at);
    std::string d;
    PutU16(d, static_cast<std::uint16_t>(count));
    for (size_t k = at; k < at + count; ++k) {
      PutU16(d, static_cast<std::uint16_t>(ranges[k].FirstRow));
      PutU16(d, static_cast<std::uint16_t>(ranges[k].LastRow));
      PutU16(d, static_cast<std::uint16_t>(ranges[k].FirstCol));
      PutU16(d, static_cast<std::uint16_t>(ranges[k].LastCol));
    }
    out.PutRecord(kMergedCells, d);
  }
}

}  // namespace

// Records go out in a fixed order: BOF, calculation settings, print settings, page breaks, header
// and footer, margins, setup, column infos, DIMENSIONS, row blocks, the drawing when AddDrawing
// was ever called, WINDOW2, merges and EOF.
void TBiffSheet::Flush(TBiffStream& out, std::uint32_t drawing_id) const {
  WriteBof(out, kSubstreamWorksheet);
  out.PutRecord(kCalcMode, U16(1));
  out.PutRecord(kCalcCount, U16(100));
  out.PutRecord(kRefMode, U16(1));
  out.PutRecord(kIteration, U16(0));
  out.PutRecord(kDelta, F64(0.001));
  out.PutRecord(kSaveRecalc, U16(1));
  out.PutRecord(kPrintHeaders, U16(0));
  out.PutRecord(kPrintGridLines, U16(0));
  out.PutRecord(kGridSet, U16(1));
  out.PutRecord(kGuts, std::string(8, '\0'));
  out.PutRecord(kDefaultRowHeight, U16(0) + U16(300));
  out.PutRecord(kWsBool, U16(0x00C1));
  WritePageBreaks(out, page_breaks_);
  out.PutRecord(kHeader, {});
  out.PutRecord(kFooter, {});
  out.PutRecord(kHCenter, U16(0));
  out.PutRecord(kVCenter, U16(0));
  out.PutRecord(kLeftMargin, F64(Margin.Left));
  out.PutRecord(kTopMargin, F64(Margin.Top));
  out.PutRecord(kRightMargin, F64(Margin.Right));
  out.PutRecord(kBottomMargin, F64(Margin.Bottom));
  WriteSetup(out, PageSetup);
  out.PutRecord(kDefColWidth, U16(8));
  WriteColInfos(out, cols_);
  // Bounds is computed from rows_ right here, so DIMENSIONS matches the rows that WriteRows writes
  // next.
  WriteDimensions(out, Bounds());
  WriteRows(out, rows_);
  if (drawing_) WriteSheetDrawing(out, *drawing_, drawing_id);
  WriteWindow2(out, View);
  WriteMergedCells(out, merged_);
  out.PutRecord(kEof, {});
}

}  // namespace rs::xls

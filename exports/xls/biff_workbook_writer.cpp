// TBiffWorkbook::Flush: the workbook globals substream, then every sheet (layouts in
// biff_records.h).
#include <algorithm>

#include "exports/xls/biff_rc4.h"
#include "exports/xls/biff_record_writer.h"
#include "exports/xls/biff_workbook.h"
#include "platform/bytes/byte_order.h"
#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"

namespace rs::xls {
namespace {

// Data of a record that holds a single u16, as most of the flag records below do.
std::string U16(std::uint16_t v) {
  std::string out;
  PutU16(out, v);
  return out;
}

// BOF of the workbook globals substream; WriteGlobals writes it first, with any FILEPASS directly
// after it.
void WriteBof(TBiffStream& out) {
  std::string d;
  PutU16(d, kBiff8Version);
  PutU16(d, kSubstreamGlobals);
  PutU16(d, kBofBuild);
  PutU16(d, kBofYear);
  PutU32(d, kBofHistoryFlags);
  PutU32(d, kBofLowestVersion);
  out.PutRecord(kBof, d);
}

// Sheet names as readers accept them: at most 31 characters, none of []:*?/\, not empty and
// unique without regard to letter case ("Page 1 (2)" for a second "Page 1").
std::vector<std::u16string> SheetNames(const std::vector<std::unique_ptr<TBiffSheet>>& sheets) {
  // Upper-cases ASCII letters only, so the uniqueness check ignores case for them while other
  // letters compare as written.
  auto upper = [](std::u16string s) {
    for (char16_t& c : s) c = UpperAsciiUnit(c);
    return s;
  };
  std::vector<std::u16string> names, seen;
  for (const auto& sheet : sheets) {
    std::u16string name = Utf8ToUtf16(sheet->Name);
    for (char16_t& c : name)
      if (std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos || c < 32) c = u'_';
    if (name.empty()) name = u"Sheet";
    // Cut before the uniqueness check so that a suffix added later still fits within the limit.
    if (name.size() > kMaxSheetNameChars) name.resize(kMaxSheetNameChars);
    std::u16string unique = name;
    // Tries " (2)", " (3)" and so on until the upper-cased name is unused, cutting the base so the
    // result keeps the limit: a 31-character name keeps 27 characters plus " (2)".
    for (int n = 2; std::find(seen.begin(), seen.end(), upper(unique)) != seen.end(); ++n) {
      const std::u16string suffix = Utf8ToUtf16(" (" + std::to_string(n) + ")");
      unique = name.substr(0, kMaxSheetNameChars - suffix.size()) + suffix;
    }
    seen.push_back(upper(unique));
    names.push_back(unique);
  }
  // One name per sheet in sheet order; it depends only on the sheets, so WriteGlobals and
  // WriteLinks get the same names.
  return names;
}

// A record whose data runs on in CONTINUE records at places strings allow: a string's header
// and first character stay together, and its characters go on after a flags byte.
class ContinuedRecord {
 public:
  ContinuedRecord(TBiffStream& out, std::uint16_t id) : out_(out), id_(id) {}
  // Bytes left before the data reaches kMaxRecordData; a piece that would not fit goes into a
  // CONTINUE record.
  std::size_t Room() const { return kMaxRecordData - data_.size(); }
  void Append(std::string_view bytes) { data_.append(bytes); }
  // Stream position the next byte appended will have.
  std::uint64_t Position() const { return out_.Size() + kRecordHeaderSize + data_.size(); }
  // Offset counted from the start of the record header; this is the value EXTSST stores for a
  // string.
  std::uint32_t OffsetInRecord() const { return static_cast<std::uint32_t>(kRecordHeaderSize + data_.size()); }

  // Where a string's header landed: its stream position and its offset in its record.
  struct Placement {
    std::uint64_t position;
    std::uint16_t offset;
  };

  Placement AppendString(const TBiffUCS& s) {
    const std::size_t count = s.Data.size();
    const std::size_t char_size = s.CharSize();
    const std::size_t whole = s.HeaderSize() + count * char_size + s.Runs.size() * 4;
    // The header must stay with at least its first character. If even that does not fit, or the
    // whole string does not fit and the record already holds a string, a CONTINUE is started.
    // Example: with 3 bytes of room, a header of 3 bytes plus a 2-byte character needs 5, so the
    // string moves on.
    if (Room() < s.HeaderSize() + char_size || (Room() < whole && started_)) Next();
    // Taken after any Next, so it points at the header in the record where the string actually
    // starts.
    const Placement placed{Position(), static_cast<std::uint16_t>(OffsetInRecord())};
    std::string piece;
    if (s.Len16) PutU16(piece, static_cast<std::uint16_t>(count));
    else PutU8(piece, static_cast<std::uint8_t>(count));
    PutU8(piece, s.Flags());
    if (!s.Runs.empty()) PutU16(piece, static_cast<std::uint16_t>(s.Runs.size()));
    Append(piece);
    // Characters are split only at whole-character boundaries.
    for (std::size_t done = 0; done < count;) {
      if (Room() < char_size) {
        Next();
        // Each CONTINUE that resumes the characters starts with a flags byte giving the character
        // size again.
        Append(std::string(1, static_cast<char>(char_size == 2 ? kStrHighByte : 0)));
      }
      const std::size_t n = std::min(count - done, Room() / char_size);
      piece.clear();
      s.AppendChars(piece, done, n);
      Append(piece);
      done += n;
    }
    // Formatting runs are 4 bytes each and are never split; they go on in a CONTINUE without a
    // flags byte.
    for (const TBiffRun& run : s.Runs) {
      if (Room() < 4) Next();
      piece.clear();
      PutU16(piece, run.Pos);
      PutU16(piece, run.Font);
      Append(piece);
    }
    // From now on a string that does not fit whole moves to a new record instead of being split
    // here.
    started_ = true;
    return placed;
  }

  // Writes the last, possibly only, piece; it has to be called once after the last string.
  void Finish() { out_.PutRecord(id_, data_); }

 private:
  // The first piece keeps the original record id; every later piece is written as a CONTINUE.
  void Next() {
    out_.PutRecord(id_, data_);
    data_.clear();
    id_ = kContinue;
    started_ = false;
  }

  TBiffStream& out_;
  std::uint16_t id_;
  std::string data_;
  bool started_ = false;  // a string was written into this record
};

}  // namespace

void TBiffWorkbook::WriteSst(TBiffStream& out) const {
  // Without shared strings neither SST nor EXTSST is written.
  if (sst_.empty()) return;
  std::uint32_t total = 0;
  // The first SST field counts string cell uses over all sheets; the second is the number of
  // unique strings.
  for (const auto& sheet : sheets_) total += static_cast<std::uint32_t>(sheet->StrCount());
  // EXTSST indexes every per_bucket-th string, at most 128 buckets.
  const std::size_t per_bucket = std::max<std::size_t>(8, (sst_.size() + 127) / 128);
  // Example: 2,000 strings give (2000 + 127) / 128 = 16 strings per bucket, while 500 give 4,
  // which is raised to 8.
  std::string ext;
  PutU16(ext, static_cast<std::uint16_t>(per_bucket));
  ContinuedRecord sst(out, kSst);
  std::string head;
  PutU32(head, total);
  PutU32(head, static_cast<std::uint32_t>(sst_.size()));
  sst.Append(head);
  for (std::size_t i = 0; i < sst_.size(); ++i) {
    const ContinuedRecord::Placement placed = sst.AppendString(sst_[i]);
    // Only the first string of each bucket gets an EXTSST entry: its stream position, its offset
    // in its record, then a reserved 0.
    if (i % per_bucket) continue;
    PutU32(ext, static_cast<std::uint32_t>(placed.position));
    PutU16(ext, placed.offset);
    PutU16(ext, 0);
  }
  sst.Finish();
  // EXTSST goes right after the SST and its CONTINUE records.
  out.PutRecord(kExtSst, ext);
}

void TBiffWorkbook::WriteFormats(TBiffStream& out) const {
  for (const TBiffUCS& f : formats_) {
    std::string d;
    // Tag carries the format number that XFs refer to.
    PutU16(d, static_cast<std::uint16_t>(f.Tag));
    f.AppendTo(d);
    out.PutRecord(kFormat, d);
  }
}

void TBiffWorkbook::WriteLinks(TBiffStream& out) const {
  // Without sheet references neither SUPBOOK nor EXTERNSHEET is written.
  if (links_.empty()) return;
  const std::vector<std::u16string> names = SheetNames(sheets_);
  std::string supbook;
  PutU16(supbook, static_cast<std::uint16_t>(sheets_.size()));
  // After the sheet count, the bytes 0x01 0x04 make this SUPBOOK stand for this workbook's own
  // sheets.
  PutU8(supbook, 0x01);
  PutU8(supbook, 0x04);
  out.PutRecord(kSupBook, supbook);
  std::string extern_sheet;
  PutU16(extern_sheet, static_cast<std::uint16_t>(links_.size()));
  for (const std::string& link : links_) {
    // A sheet that does not exist is a deleted sheet for readers (#REF!).
    std::uint16_t index = 0xFFFF;
    // Matched against the names as SheetNames writes them, with ASCII letters compared case-blind,
    // so a link has to use the adjusted name.
    const std::u16string wanted = Utf8ToUtf16(link);
    for (size_t k = 0; k < names.size(); ++k) {
      if (names[k].size() != wanted.size()) continue;
      bool same = true;
      for (size_t c = 0; c < wanted.size() && same; ++c) {
        same = UpperAsciiUnit(names[k][c]) == UpperAsciiUnit(wanted[c]);
      }
      if (same) {
        index = static_cast<std::uint16_t>(k);
        break;
      }
    }
    // Each entry names SUPBOOK 0, then the first and last sheet, which are the same sheet here.
    PutU16(extern_sheet, 0);
    PutU16(extern_sheet, index);
    PutU16(extern_sheet, index);
  }
  out.Put(kExternSheet, extern_sheet);
}

void TBiffWorkbook::WriteGlobals(TBiffStream& out, std::vector<std::uint64_t>& sheet_positions) const {
  WriteBof(out);
  // FILEPASS has to follow the BOF directly; its data is the RC4 encryption type, versions 1 and
  // 1, then the cipher's own data.
  if (cipher_) {
    std::string d;
    PutU16(d, kEncryptionRc4);
    PutU16(d, 1);
    PutU16(d, 1);
    d += cipher_->FilePassData();
    out.PutRecord(kFilePass, d);
  }
  out.PutRecord(kInterfaceHdr, U16(kCodePageUtf16));
  out.PutRecord(kMms, U16(0));
  out.PutRecord(kInterfaceEnd, {});
  std::string access;
  PutU16(access, 2);
  PutU8(access, 0);
  PutU8(access, 0x00);
  PutU8(access, 0x20);
  // Padded with spaces to the fixed size of the record.
  access.resize(kWriteAccessSize, ' ');
  out.PutRecord(kWriteAccess, access);
  out.PutRecord(kCodePage, U16(kCodePageUtf16));
  out.PutRecord(kDsf, U16(0));
  // TABID lists the tab ids 1 to n and is left out when there are more sheets than
  // kMaxTabIdSheets.
  if (sheets_.size() <= static_cast<size_t>(kMaxTabIdSheets)) {
    std::string tabs;
    for (size_t i = 0; i < sheets_.size(); ++i) PutU16(tabs, static_cast<std::uint16_t>(i + 1));
    out.PutRecord(kTabId, tabs);
  }
  for (std::uint16_t id : {kWindowProtect, kProtect, kPassword, kProt4Rev, kProt4RevPass}) out.PutRecord(id, U16(0));
  std::string window;
  for (std::uint16_t v : {Win.HPos, Win.VPos, Win.Width, Win.Height, kWindow1Flags, Win.ActiveSheet, Win.FirstTab,
                          Win.SelSheet, Win.TabWidth})
    PutU16(window, v);
  out.PutRecord(kWindow1, window);
  out.PutRecord(kBackup, U16(0));
  out.PutRecord(kHideObj, U16(0));
  out.PutRecord(kDateMode, U16(0));
  out.PutRecord(kPrecision, U16(1));
  out.PutRecord(kRefreshAll, U16(0));
  out.PutRecord(kBookBool, U16(0));
  // Fonts and number formats come before the XFs that refer to them, and XFs come before the STYLE
  // records that refer to XFs.
  for (const TBiffFont& f : fonts_) out.PutRecord(kFont, f.RecordData());
  WriteFormats(out);
  for (const TBiffXF& xf : xfs_) out.PutRecord(kXf, xf.RecordData());
  for (const TBiffStyle& s : styles_) {
    std::string d;
    // A built-in style sets bit 0x8000 on its XF index; a Level of -1 is written as the byte 0xFF.
    if (s.BuiltIn >= 0) {
      PutU16(d, static_cast<std::uint16_t>(s.Format | 0x8000));
      PutU8(d, static_cast<std::uint8_t>(s.BuiltIn));
      PutU8(d, static_cast<std::uint8_t>(s.Level));
    } else {
      PutU16(d, s.Format);
      TBiffUCS::FromUtf8(s.Name).AppendTo(d);
    }
    out.PutRecord(kStyle, d);
  }
  std::string palette;
  // Only the entries from kPaletteFirstWritten on are written, preceded by their count.
  PutU16(palette, kPaletteSize - kPaletteFirstWritten);
  for (int i = kPaletteFirstWritten; i < kPaletteSize; ++i) PutU32(palette, palette_[i]);
  out.PutRecord(kPalette, palette);
  out.PutRecord(kUseSelfs, U16(0));
  const std::vector<std::u16string> names = SheetNames(sheets_);
  for (size_t i = 0; i < sheets_.size(); ++i) {
    std::string d;
    PutU32(d, 0);  // filled in when the sheet is written
    PutU8(d, sheets_[i]->Visible ? 0 : 1);
    PutU8(d, 0);   // worksheet
    TBiffUCS(names[i], false).AppendTo(d);
    // Position of the BOUNDSHEET data's first u32, which Flush later patches with the sheet's BOF
    // offset.
    sheet_positions.push_back(out.Size() + kRecordHeaderSize);
    out.PutRecord(kBoundSheet, d);
  }
  out.PutRecord(kCountry, U16(7) + U16(7));
  std::vector<const TEscherGroup*> groups;
  // Drawings are collected in sheet order, the same order in which Flush numbers them from 1, so
  // the drawing group's clusters match the sheets' drawing ids.
  for (const auto& sheet : sheets_)
    if (sheet->Drawing()) groups.push_back(sheet->Drawing());
  if (!groups.empty()) out.Put(kMsoDrawingGroup, escher_.DrawingGroupData(groups));
  WriteSst(out);
  WriteLinks(out);
  out.PutRecord(kEof, {});
}

std::unique_ptr<TBiffStream> TBiffWorkbook::Flush(bool use_file_cache, const std::string& temp_dir) {
  auto out = std::make_unique<TBiffStream>(cipher_.get(), use_file_cache, temp_dir);
  // Marks the first sheet's tab as selected.
  if (!sheets_.empty()) sheets_.front()->View.Options |= kWindow2Selected;
  std::vector<std::uint64_t> positions;
  // The globals go first because WriteGlobals records where each BOUNDSHEET offset field lies.
  WriteGlobals(*out, positions);
  std::uint32_t drawing_id = 0;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    // The sheet's BOF starts at the current stream size, so that offset is patched in before the
    // sheet writes anything.
    out->Patch(positions[i], static_cast<std::uint32_t>(out->Size()));
    // Only sheets with a drawing take the next drawing id (1, 2, …); the other sheets pass 0.
    sheets_[i]->Flush(*out, sheets_[i]->Drawing() ? ++drawing_id : 0);
  }
  return out;
}

}  // namespace rs::xls

// TBiffWorkbook: the model of an Excel 97-2003 workbook and its BIFF8 writer ([MS-XLS]; record
// layouts in biff_records.h). The XLS export fills it with sheets, shared strings, fonts, cell
// formats (XFs), number formats, colours and pictures, possibly from several threads at once,
// then writes it with Flush into the "Workbook" stream, optionally encrypted with a password.
//
// Thread safety: every Add operation takes the lock of its own table (strings, fonts, XFs,
// sheets, styles, colours, pictures, formats, links), so conversions running in parallel may
// add to one workbook; indexes are handed out in the order the locks are taken. Equal entries
// (same bytes) share one index. Flush runs alone, after every conversion has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exports/xls/biff_font.h"
#include "exports/xls/biff_sheet.h"
#include "exports/xls/biff_string.h"
#include "exports/xls/biff_xf.h"
#include "exports/xls/escher_storage.h"

namespace rs::xls {

class TBiffRC4;
class TBiffStream;

struct TBiffWindow {
  std::uint16_t HPos = 0, VPos = 0, Width = 15600, Height = 8190;
  std::uint16_t ActiveSheet = 0, FirstTab = 0, SelSheet = 1, TabWidth = 400;
};

struct TBiffStyle {
  std::uint16_t Format = 0;  // XF index
  int BuiltIn = -1;          // built-in style id, -1 for a user style
  int Level = -1;            // outline level of RowLevel/ColLevel styles, else -1
  std::string Name;          // user styles
};

class TBiffWorkbook {
 public:
  // The workbook as every new one starts: the eight fixed colours, 16 XFs (15 style XFs and the
  // default cell format 15), the "Normal" style and four default fonts.
  TBiffWorkbook();
  ~TBiffWorkbook();
  TBiffWorkbook(const TBiffWorkbook&) = delete;
  TBiffWorkbook& operator=(const TBiffWorkbook&) = delete;

  TBiffWindow Win;

  // The shared string index of the text (cut to 32,767 characters with its runs).
  std::uint32_t AddString(TBiffUCS s);
  std::uint32_t AddString(std::string_view utf8) { return AddString(TBiffUCS::FromUtf8(utf8)); }
  // The font index: the list index, plus 1 from index 4 on (BIFF8 never uses font index 4).
  int AddFont(const TBiffFont& font);
  int AddXF(const TBiffXF& xf);
  // Appends the sheet; sheets are written in the order added.
  TBiffSheet& AddSheet(std::unique_ptr<TBiffSheet> sheet);
  int AddStyle(const TBiffStyle& style);
  // The number format index of the format text (UTF-8): 0 for an empty text, the index of an
  // equal listed format, else a new one with `index`, or 164 + the number of formats listed.
  // std::invalid_argument when an explicit index is already listed.
  int AddFormat(std::string_view format, int index = -1);
  // The colour index (8-63 for the palette) of a 0x00BBGGRR colour; system colours resolve to
  // their RGB values. Exact matches share an entry; once the palette is full the nearest entry.
  int AddColor(std::uint32_t color);
  // A picture (kind 6 = PNG) stored once; returns its number.
  int AddBitmap(std::uint8_t kind, std::string bytes);
  int AddMetafile(std::string bytes, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // The link table entry (EXTERNSHEET index) of a reference to the sheet named `sheet`.
  int AddSheetReference(std::string_view sheet);

  int StringsCount() const;
  int SheetsCount() const;
  int FontsCount() const;
  TBiffSheet& Sheet(int index);
  std::uint32_t Color(int index) const;  // palette entry, 0x00BBGGRR
  const TBiffFont& Font(int index) const;
  const TBiffXF& XF(int index) const;
  const TBiffUCS& String(int index) const;

  // Encrypts the workbook stream with this password (not empty, at most 255 characters; the
  // caller checks). Takes effect at Flush.
  void SetPassword(std::string_view password);

  // Writes the workbook stream, BOF of the globals to the last sheet's EOF.
  std::unique_ptr<TBiffStream> Flush(bool use_file_cache = false, const std::string& temp_dir = "");

 private:
  void WriteGlobals(TBiffStream& out, std::vector<std::uint64_t>& sheet_positions) const;
  void WriteSst(TBiffStream& out) const;
  void WriteFormats(TBiffStream& out) const;
  void WriteLinks(TBiffStream& out) const;

  mutable std::mutex strings_mutex_, fonts_mutex_, xfs_mutex_, sheets_mutex_, styles_mutex_, colors_mutex_,
      pictures_mutex_, formats_mutex_, links_mutex_;
  std::vector<TBiffUCS> sst_;
  std::unordered_map<std::string, std::uint32_t> sst_index_;
  std::vector<TBiffFont> fonts_;
  std::unordered_map<std::string, int> font_index_;
  std::vector<TBiffXF> xfs_;
  std::unordered_map<std::string, int> xf_index_;
  std::vector<std::unique_ptr<TBiffSheet>> sheets_;
  std::vector<TBiffStyle> styles_;
  std::vector<TBiffUCS> formats_;  // Tag holds the format index
  std::uint32_t palette_[kPaletteSize] = {};
  int palette_used_ = 0;
  TEscherStorage escher_;
  std::vector<std::string> links_;  // referenced sheet names, by EXTERNSHEET index
  std::unique_ptr<TBiffRC4> cipher_;
};

}  // namespace rs::xls

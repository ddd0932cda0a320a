/*
 * Holds the tables that a workbook's sheets share: shared strings, fonts, XFs, styles, number
 * formats, palette, pictures and sheet references. Each table has its own mutex, so sheets filled
 * on different threads can add entries at the same time. Strings, fonts, XFs, formats and sheet
 * references are deduplicated and return the existing index on a repeat. The constructor preloads
 * default XFs, fonts, the Normal style and fixed colours, so added entries are numbered after
 * them.
 */
#include "exports/xls/biff_workbook.h"

#include <stdexcept>

#include "engine/model/system_colors.h"
#include "exports/xls/biff_rc4.h"
#include "exports/xls/biff_record_writer.h"

namespace rs::xls {
namespace {

constexpr int kDefaultFonts = 4;
constexpr int kDefaultXfs = 16;
constexpr int kDefaultCellXf = 15;
constexpr int kFirstCustomFormat = 164;
constexpr std::uint32_t kFixedColors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};

// Sums the XOR of each byte pair: 0x000010 against 0x000001 gives 0x11 = 17, and equal colours
// give 0.
int ColorDistance(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a ^ b;
  return static_cast<int>((x & 0xFF) + ((x >> 8) & 0xFF) + ((x >> 16) & 0xFF) + ((x >> 24) & 0xFF));
}

}  // namespace

TBiffWorkbook::TBiffWorkbook() {
  for (std::uint32_t c : kFixedColors) palette_[palette_used_++] = c;
  for (int i = 0; i < kDefaultXfs; ++i) {
    TBiffXF xf;
    xf.Data.Prot |= kXfStyle;
    // XF 0 marks all attributes as used; the other style XFs mark only alignment.
    xf.Data.UsedAttrs = i == 0 ? 0xFF : kAttrAlign;
    // The default cell XF is rebuilt as a cell format with parent 0, locked and no style flag.
    if (i == kDefaultCellXf) {
      xf.Data.Parent = 0;
      xf.Data.Prot = kXfLocked;
      xf.Data.UsedAttrs = 0;
    }
    xf_index_.try_emplace(xf.Key(), i);
    xfs_.push_back(xf);
  }
  TBiffStyle normal;
  normal.Format = 0;
  normal.BuiltIn = 0;
  normal.Level = -1;
  styles_.push_back(normal);
  for (int i = 0; i < kDefaultFonts; ++i) {
    fonts_.emplace_back();
    font_index_.try_emplace(fonts_.back().Key(), i);
  }
}

TBiffWorkbook::~TBiffWorkbook() = default;

std::uint32_t TBiffWorkbook::AddString(TBiffUCS s) {
  // Strings are trimmed and given a two-byte count before the key is taken, so inputs that are
  // equal after trimming share one entry.
  s.Limit(kMaxStringChars);
  s.Len16 = true;
  std::string key = s.Key();
  std::lock_guard lock(strings_mutex_);
  // The index is the table size at insertion, so entries are numbered 0, 1, 2 in order of first
  // appearance.
  auto [it, added] = sst_index_.try_emplace(std::move(key), static_cast<std::uint32_t>(sst_.size()));
  if (added) sst_.push_back(std::move(s));
  return it->second;
}

int TBiffWorkbook::AddFont(const TBiffFont& font) {
  std::lock_guard lock(fonts_mutex_);
  auto [it, added] = font_index_.try_emplace(font.Key(), static_cast<int>(fonts_.size()));
  if (added) fonts_.push_back(font);
  // Returned indexes skip 4: the font stored at position 4 is reported as 5, and Font() maps 5
  // back to position 4.
  return it->second >= kDefaultFonts ? it->second + 1 : it->second;
}

int TBiffWorkbook::AddXF(const TBiffXF& xf) {
  std::lock_guard lock(xfs_mutex_);
  auto [it, added] = xf_index_.try_emplace(xf.Key(), static_cast<int>(xfs_.size()));
  if (added) xfs_.push_back(xf);
  return it->second;
}

TBiffSheet& TBiffWorkbook::AddSheet(std::unique_ptr<TBiffSheet> sheet) {
  std::lock_guard lock(sheets_mutex_);
  sheets_.push_back(std::move(sheet));
  return *sheets_.back();
}

int TBiffWorkbook::AddStyle(const TBiffStyle& style) {
  std::lock_guard lock(styles_mutex_);
  styles_.push_back(style);
  return static_cast<int>(styles_.size() - 1);
}

int TBiffWorkbook::AddFormat(std::string_view format, int index) {
  // An empty format string gives 0 without touching the table.
  if (format.empty()) return 0;
  TBiffUCS s = TBiffUCS::FromUtf8(format);
  s.Limit(255);
  std::lock_guard lock(formats_mutex_);
  for (const TBiffUCS& f : formats_) {
    // A format with equal text returns its existing number even when another index was asked for.
    // A requested index already used by a format listed earlier throws.
    if (f.Data == s.Data) return f.Tag;
    if (index >= 0 && f.Tag == index) throw std::invalid_argument("Format #" + std::to_string(index) + " already exists");
  }
  // Without an index, numbering starts at kFirstCustomFormat plus the count of formats held, so
  // the first format gets 164.
  s.Tag = index >= 0 ? index : kFirstCustomFormat + static_cast<int>(formats_.size());
  formats_.push_back(std::move(s));
  return formats_.back().Tag;
}

int TBiffWorkbook::AddColor(std::uint32_t color) {
  // System colour codes are resolved first and the top byte is dropped, so only RGB takes part in
  // matching.
  color = engine::ResolveSystemColor(color) & 0xFFFFFF;
  std::lock_guard lock(colors_mutex_);
  if (palette_used_ < 8) {
    palette_[palette_used_] = color;
    return palette_used_++;
  }
  int best = -1, best_distance = 0;
  // The nearest slot is searched from slot 7 onward. An exact match, or a full palette, returns
  // that slot; otherwise the colour takes the next free slot.
  for (int i = 7; i < palette_used_; ++i) {
    const int d = ColorDistance(color, palette_[i]);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  if (best_distance == 0 || palette_used_ == kPaletteSize) return best;
  palette_[palette_used_] = color;
  return palette_used_++;
}

int TBiffWorkbook::AddBitmap(std::uint8_t kind, std::string bytes) {
  std::lock_guard lock(pictures_mutex_);
  return escher_.AddBitmap(kind, std::move(bytes));
}

int TBiffWorkbook::AddMetafile(std::string bytes, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  std::lock_guard lock(pictures_mutex_);
  return escher_.AddMetafile(std::move(bytes), left, top, right, bottom);
}

int TBiffWorkbook::AddSheetReference(std::string_view sheet) {
  std::lock_guard lock(links_mutex_);
  for (size_t i = 0; i < links_.size(); ++i)
    if (links_[i] == sheet) return static_cast<int>(i);
  links_.emplace_back(sheet);
  return static_cast<int>(links_.size() - 1);
}

int TBiffWorkbook::StringsCount() const {
  std::lock_guard lock(strings_mutex_);
  return static_cast<int>(sst_.size());
}

int TBiffWorkbook::SheetsCount() const {
  std::lock_guard lock(sheets_mutex_);
  return static_cast<int>(sheets_.size());
}

int TBiffWorkbook::FontsCount() const {
  std::lock_guard lock(fonts_mutex_);
  return static_cast<int>(fonts_.size());
}

TBiffSheet& TBiffWorkbook::Sheet(int index) {
  std::lock_guard lock(sheets_mutex_);
  // at() throws std::out_of_range for a bad index, including a negative one once it is cast to
  // size_t.
  return *sheets_.at(static_cast<size_t>(index));
}

std::uint32_t TBiffWorkbook::Color(int index) const {
  std::lock_guard lock(colors_mutex_);
  return palette_[index];
}

const TBiffFont& TBiffWorkbook::Font(int index) const {
  std::lock_guard lock(fonts_mutex_);
  return fonts_.at(static_cast<size_t>(index > kDefaultFonts ? index - 1 : index));
}

const TBiffXF& TBiffWorkbook::XF(int index) const {
  std::lock_guard lock(xfs_mutex_);
  return xfs_.at(static_cast<size_t>(index));
}

const TBiffUCS& TBiffWorkbook::String(int index) const {
  std::lock_guard lock(strings_mutex_);
  return sst_.at(static_cast<size_t>(index));
}

// Installs an RC4 cipher built from the password; a later call replaces the earlier cipher.
void TBiffWorkbook::SetPassword(std::string_view password) { cipher_ = std::make_unique<TBiffRC4>(password); }

}  // namespace rs::xls

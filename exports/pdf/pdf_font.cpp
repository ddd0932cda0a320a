/*
 * Collects the glyphs a document shows from one face and, at the end, writes them as a Type 0 font
 * over a CIDFontType2 subset. Use makes a glyph record on first sight, with its rounded width and
 * ink box, and caches it in a vector indexed by glyph. Write then uses the sorted glyph list to
 * build the subset, the widths array, the ToUnicode map and the subset-tagged name. It writes each
 * object before the one that refers to it, and the Type 0 font last under its pre-reserved number.
 */
#include "exports/pdf/pdf_font.h"

#include <algorithm>
#include <cmath>

#include "exports/pdf/pdf_file_writer.h"
#include "exports/pdf/pdf_syntax.h"
#include "exports/pdf/to_unicode_cmap.h"
#include "platform/bytes/md5.h"
#include "platform/fonts/glyph_outline.h"
#include "platform/fonts/truetype_file.h"
#include "platform/fonts/truetype_subset.h"

namespace rs::pdf {
namespace {

// A PostScript name is printable ASCII without delimiters; anything else is left out.
std::string CleanName(std::string_view name) {
  // For example "My Font(Bold)" becomes "MyFontBold".
  std::string out;
  for (unsigned char c : name)
    if (c > 32 && c < 127 && std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) == std::string_view::npos)
      out += static_cast<char>(c);
  return out;
}

}  // namespace

PdfFont::PdfFont(std::shared_ptr<const FontFace> face, int index, int number)
    : face_(std::move(face)), number_(number) {
  resource_name_.assign(1, 'F').append(std::to_string(index));  // piecewise: GCC 12 warns falsely on "F" + string
}

PdfFont::Glyph& PdfFont::Use(std::uint32_t glyph) {
  // Glyph indexes are below 65536; the map's nodes stay where they are, so the index keeps them.
  if (glyph < by_index_.size() && by_index_[glyph]) return *by_index_[glyph];
  auto [it, added] = glyphs_.try_emplace(glyph);
  if (added) {
    // Rounded to what the widths array writes, so that placing text with it is exact.
    const double units = face_->Metrics().units_per_em;
    // Converts the advance from font units to thousandths of the em, rounded to three decimals:
    // 1229 units in a 2048-unit em gives 600.09765625, stored as 600.098.
    it->second.width = std::round(face_->GlyphAdvance(glyph) * 1000.0 / units * 1000.0) / 1000.0;
    ReadInk(glyph, it->second);
  }
  if (glyph <= 0xFFFF) {
    if (glyph >= by_index_.size()) by_index_.resize(glyph + 1, nullptr);
    by_index_[glyph] = &it->second;
  }
  return it->second;
}

// The box of the outline's points (curve control points included, so the curves lie inside).
void PdfFont::ReadInk(std::uint32_t glyph, Glyph& record) const {
  Path outline;
  AppendGlyphOutline(outline, *face_, glyph, 1, {0, 0});
  bool first = true;
  for (const Path::Element& e : outline.Elements()) {
    // Counts the points each element holds: three for a curve, none for close, one otherwise.
    const int count = e.verb == Path::Verb::kCurve ? 3 : e.verb == Path::Verb::kClose ? 0 : 1;
    for (int k = 0; k < count; ++k) {
      // The outline's y grows downward.
      const float x = static_cast<float>(e.points[k].x), y = static_cast<float>(-e.points[k].y);
      if (first) {
        record.ink_left = record.ink_right = x;
        record.ink_bottom = record.ink_top = y;
        first = false;
      }
      record.ink_left = std::min(record.ink_left, x), record.ink_right = std::max(record.ink_right, x);
      record.ink_bottom = std::min(record.ink_bottom, y), record.ink_top = std::max(record.ink_top, y);
    }
  }
  // An outline with no points, such as a space, leaves has_ink false and the box at zero.
  record.has_ink = !first;
}

std::vector<std::uint32_t> PdfFont::SortedGlyphs() const {
  std::vector<std::uint32_t> glyphs;
  glyphs.reserve(glyphs_.size());
  for (const auto& [glyph, info] : glyphs_) glyphs.push_back(glyph);
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}

std::string PdfFont::BaseFontName() const {
  std::string name = CleanName(face_->PostScriptName());
  if (name.empty()) name = CleanName(face_->FamilyName() + "-" + face_->StyleName());
  // When family and style are both empty, the fallback is just "-", which becomes "Font".
  if (name.empty() || name == "-") name = "Font";
  // The tag marks a subset (six capitals and "+"); derived from the glyphs kept, so the same
  // document always gets the same name.
  std::string glyph_list;
  for (std::uint32_t glyph : SortedGlyphs()) glyph_list.append(std::to_string(glyph)).append(1, ',');
  const Md5Digest digest = Md5Of(name + ":" + glyph_list);
  std::string tag;
  // Each of the first six digest bytes picks a capital letter, so a different glyph set of the
  // same face usually gets a different tag.
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + digest[i] % 26);
  return tag + "+" + name;
}

std::string PdfFont::WidthsArray() const {
  // Runs of consecutive glyphs share one sub-array: "first [w1 w2 ...]".
  std::string out = "[";
  // Starts below zero so the first glyph always opens a run and no "]" comes before it; glyphs 3,
  // 4, 5 and 9 give "[3[w w w]9[w]]".
  std::int64_t next = -2;
  for (std::uint32_t glyph : SortedGlyphs()) {
    const Glyph& info = glyphs_.at(glyph);
    if (static_cast<std::int64_t>(glyph) != next) {
      if (next >= 0) out += "]";
      AppendInteger(out, glyph);
      out += "[";
    } else {
      out += ' ';
    }
    AppendNumber(out, info.width);
    next = static_cast<std::int64_t>(glyph) + 1;
  }
  if (next >= 0) out += "]";
  out += "]";
  return out;
}

std::string PdfFont::DescriptorBody(int font_file) const {
  const FontMetrics& m = face_->Metrics();
  // Metrics scale to thousandths of the em: with 2048 units, an ascent of 1854 becomes 905.
  const double k = 1000.0 / m.units_per_em;
  auto scaled = [&](double v) { return std::lround(v * k); };
  std::string out = "<</Type/FontDescriptor/FontName";
  AppendName(out, BaseFontName());
  out += "/Flags ";
  AppendInteger(out, m.flags);
  out += "/FontBBox[";
  for (int v : {m.bbox_left, m.bbox_bottom, m.bbox_right, m.bbox_top}) {
    AppendInteger(out, scaled(v));
    out += ' ';
  }
  out += "]/ItalicAngle ";
  AppendNumber(out, m.italic_angle, 2);
  out += "/Ascent ";
  AppendInteger(out, scaled(m.ascent));
  out += "/Descent ";
  AppendInteger(out, scaled(m.descent));
  out += "/Leading ";
  AppendInteger(out, scaled(m.line_gap > 0 ? m.line_gap : 0));
  out += "/CapHeight ";
  AppendInteger(out, scaled(m.cap_height));
  out += "/XHeight ";
  AppendInteger(out, scaled(m.x_height));
  // The stem width is not in the font file; this estimate from the weight is what is usual.
  out += "/StemV ";
  // A weight of 400 gives (400/65)² + 50 = 87.9, written as 88.
  AppendInteger(out, std::lround(std::pow(m.weight / 65.0, 2) + 50));
  out += "/AvgWidth ";
  AppendInteger(out, scaled(m.average_width));
  out += "/MaxWidth ";
  AppendInteger(out, scaled(m.max_advance));
  if (font_file > 0) {
    out += "/FontFile2 ";
    AppendInteger(out, font_file);
    out += " 0 R";
  }
  out += ">>";
  return out;
}

std::vector<std::string> PdfFont::Write(PdfFileWriter& writer, bool compress, bool embed) const {
  std::vector<std::string> mismatches;
  int font_file = 0;
  if (embed) {
    const TrueTypeFile file(face_->FileData(), face_->FaceIndex());
    // Mismatched tables are only reported; the subset is still built from this file.
    for (std::uint32_t tag : file.ChecksumMismatches()) mismatches.push_back(TagText(tag));
    // Built from the same sorted glyph list that names the font and fills the widths array.
    const TrueTypeSubset subset = SubsetTrueType(file, SortedGlyphs());
    font_file = writer.Reserve();
    std::string entries = "/Length1 ";
    // /Length1 is the uncompressed size of the subset, while WriteStream sets /Length to the
    // possibly compressed size.
    AppendInteger(entries, static_cast<std::int64_t>(subset.font.size()));
    writer.WriteStream(font_file, entries, subset.font, compress);
  }
  const int descriptor = writer.Reserve();
  writer.WriteObject(descriptor, DescriptorBody(font_file));

  std::map<std::uint32_t, std::u16string> text_of;
  for (const auto& [glyph, info] : glyphs_) text_of.emplace(glyph, info.text);
  const int to_unicode = writer.Reserve();
  writer.WriteStream(to_unicode, "", ToUnicodeCMap(text_of), compress);

  const std::string base_font = BaseFontName();
  const int cid_font = writer.Reserve();
  std::string cid = "<</Type/Font/Subtype/CIDFontType2/BaseFont";
  AppendName(cid, base_font);
  cid += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
  AppendInteger(cid, descriptor);
  // Glyph codes are the glyph indexes themselves (Identity). DW 1000 applies only to glyphs
  // missing from /W, and every used glyph is listed there.
  cid += " 0 R/CIDToGIDMap/Identity/DW 1000/W";
  cid += WidthsArray();
  cid += ">>";
  writer.WriteObject(cid_font, cid);

  std::string type0 = "<</Type/Font/Subtype/Type0/BaseFont";
  AppendName(type0, base_font);
  type0 += "/Encoding/Identity-H/DescendantFonts[";
  AppendInteger(type0, cid_font);
  type0 += " 0 R]/ToUnicode ";
  AppendInteger(type0, to_unicode);
  type0 += " 0 R>>";
  // Written last, under the number reserved at construction that pages may already refer to.
  writer.WriteObject(number_, type0);
  return mismatches;
}

}  // namespace rs::pdf

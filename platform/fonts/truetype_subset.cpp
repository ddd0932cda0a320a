/*
 * Builds an embeddable single-face TrueType file from an installed face. KeptGlyphs closes the
 * requested glyphs over composite components, and BuildGlyphTables writes the new 'glyf' and
 * 'loca'. 'hmtx' and 'post' are rewritten, while other kept tables are copied as they are.
 * WriteFont lays everything out and fixes the checksums. 'head' is patched with the chosen 'loca'
 * format before WriteFont runs, so its checksum covers the change.
 */
#include "platform/fonts/truetype_subset.h"

#include <algorithm>
#include <map>

#include "platform/bytes/byte_order.h"
#include "platform/fonts/truetype_tables.h"

namespace rs {
namespace {

// Tables a renderer of embedded TrueType outlines reads; every other table is left out.
constexpr std::uint32_t kKeptTables[] = {ttf::kHead, ttf::kHhea, ttf::kMaxp, ttf::kHmtx, ttf::kLoca, ttf::kGlyf,
                                         ttf::kCvt,  ttf::kFpgm, ttf::kPrep, ttf::kGasp, ttf::kOs2,  ttf::kName,
                                         ttf::kPost};

std::vector<bool> KeptGlyphs(const TrueTypeFile& face, std::span<const std::uint32_t> glyphs) {
  const auto count = static_cast<std::uint32_t>(face.GlyphCount());
  std::vector<bool> kept(count, false);
  std::vector<std::uint32_t> work;
  // `kept` doubles as the visited set. Indexes at or past the glyph count are ignored, so `work`
  // only ever holds valid glyphs.
  auto keep = [&](std::uint32_t glyph) {
    if (glyph < count && !kept[glyph]) {
      kept[glyph] = true;
      work.push_back(glyph);
    }
  };
  keep(0);  // .notdef: every font program must have it
  for (std::uint32_t g : glyphs) keep(g);
  // Composite glyphs pull in their components, which may be composite themselves; a glyph is
  // visited once, so a damaged font that loops ends too.
  while (!work.empty()) {
    const std::uint32_t glyph = work.back();
    work.pop_back();
    for (std::uint32_t part : face.Components(glyph)) keep(part);
  }
  return kept;
}

struct GlyphTables {
  std::string glyf;
  std::string loca;
  bool long_loca = false;
};

GlyphTables BuildGlyphTables(const TrueTypeFile& face, const std::vector<bool>& kept) {
  GlyphTables t;
  std::vector<std::uint32_t> offsets;
  offsets.reserve(kept.size() + 1);
  // Each glyph's offset is recorded before its data is appended, so a left-out glyph's range ends
  // where it starts, making it empty.
  for (std::uint32_t g = 0; g < kept.size(); ++g) {
    offsets.push_back(static_cast<std::uint32_t>(t.glyf.size()));
    if (!kept[g]) continue;
    t.glyf.append(face.GlyphData(g));
    // Padding keeps every offset a multiple of four, so the short form's offset / 2 is exact.
    t.glyf.resize((t.glyf.size() + 3) & ~std::size_t{3}, '\0');  // four-byte aligned outlines
  }
  offsets.push_back(static_cast<std::uint32_t>(t.glyf.size()));
  // The short form holds offset / 2 in 16 bits; a larger subset switches to the long form.
  t.long_loca = face.LongLoca() || t.glyf.size() > 0x1FFFE;
  for (std::uint32_t offset : offsets) {
    if (t.long_loca) PutU32BE(t.loca, offset);
    else PutU16BE(t.loca, static_cast<std::uint16_t>(offset / 2));
  }
  return t;
}

// Metrics of glyphs left out are zeroed: they are never shown, and zeros compress to nothing.
std::string BuildHmtx(const TrueTypeFile& face, std::string_view hmtx, const std::vector<bool>& kept) {
  // The copy keeps the table's length and the kept glyphs' metrics unchanged.
  std::string out(hmtx);
  const std::size_t metrics = static_cast<std::size_t>(face.HorizontalMetricCount());
  for (std::size_t g = 0; g < kept.size(); ++g) {
    if (kept[g]) continue;
    if (g < metrics) {
      // Zeroes the advance and the lsb of the long metric together.
      PatchU32BE(out, g * ttf::hmtx::kLongMetricSize, 0);
    } else {
      // Glyphs past the long metrics have only an lsb. For example, with 100 metrics, glyph 105
      // sits at 400 + 5 * 2 = 410.
      const std::size_t at = metrics * ttf::hmtx::kLongMetricSize + (g - metrics) * ttf::hmtx::kLsbSize;
      if (at + ttf::hmtx::kLsbSize <= out.size()) PatchU16BE(out, at, 0);
    }
  }
  return out;
}

std::string BuildPost(std::string_view post) {
  // Keeps at most the first 32 bytes and pads a shorter table with zeros, then sets version 3,
  // which carries no glyph names.
  std::string out(post.substr(0, ttf::post::kVersion3Size));
  out.resize(ttf::post::kVersion3Size, '\0');
  PatchU32BE(out, 0, ttf::post::kVersion3);
  return out;
}

std::string WriteFont(std::map<std::uint32_t, std::string>& tables) {
  namespace d = ttf::directory;
  const auto count = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1, selector = 0;
  while (power * 2 <= count) power *= 2, ++selector;
  std::string out;
  PutU32BE(out, ttf::kTrueTypeVersion);
  PutU16BE(out, count);
  PutU16BE(out, static_cast<std::uint16_t>(power * d::kRecordSize));
  PutU16BE(out, selector);
  PutU16BE(out, static_cast<std::uint16_t>(count * d::kRecordSize - power * d::kRecordSize));
  // The first table follows the header and records, e.g. 12 + 16 * 13 = 220.
  std::size_t offset = d::kHeaderSize + d::kRecordSize * count;
  std::size_t head_at = 0;
  for (auto& [tag, bytes] : tables) {  // std::map: records sorted by tag, as readers search them
    if (tag == ttf::kHead) {
      // Zeroed before its checksum is taken, so the record's checksum is that of 'head' with the
      // adjustment as 0.
      PatchU32BE(bytes, ttf::head::kChecksumAdjustment, 0);
      head_at = offset;
    }
    PutU32BE(out, tag);
    PutU32BE(out, TrueTypeFile::Checksum(bytes));
    PutU32BE(out, static_cast<std::uint32_t>(offset));
    PutU32BE(out, static_cast<std::uint32_t>(bytes.size()));
    // Advances by the padded length, matching the padding the second loop writes.
    offset += (bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, bytes] : tables) {
    out += bytes;
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
  }
  // The whole-file sum includes 'head' with its zeroed adjustment. head_at is set because
  // SubsetTrueType requires 'head'.
  PatchU32BE(out, head_at + ttf::head::kChecksumAdjustment, ttf::head::kChecksumBase - TrueTypeFile::Checksum(out));
  return out;
}

}  // namespace

TrueTypeSubset SubsetTrueType(const TrueTypeFile& face, std::span<const std::uint32_t> glyphs) {
  if (!face.HasTrueTypeOutlines()) throw TrueTypeError("the face has no TrueType outlines", 0);
  for (std::uint32_t tag : {ttf::kHead, ttf::kHhea, ttf::kMaxp, ttf::kHmtx}) {
    if (!face.Find(tag)) throw TrueTypeError("no '" + TagText(tag) + "' table", 0);
  }
  const std::vector<bool> kept = KeptGlyphs(face, glyphs);
  GlyphTables glyph_tables = BuildGlyphTables(face, kept);

  std::map<std::uint32_t, std::string> tables;
  for (std::uint32_t tag : kKeptTables) {
    const TrueTypeTable* table = face.Find(tag);
    if (!table) continue;
    // 'glyf' and 'loca' are present here: HasTrueTypeOutlines requires 'glyf', and the face's
    // constructor requires 'loca' when it does.
    if (tag == ttf::kGlyf) tables[tag] = std::move(glyph_tables.glyf);
    else if (tag == ttf::kLoca) tables[tag] = std::move(glyph_tables.loca);
    else if (tag == ttf::kHmtx) tables[tag] = BuildHmtx(face, table->data, kept);
    else if (tag == ttf::kPost) tables[tag] = BuildPost(table->data);
    else tables[tag] = std::string(table->data);
  }
  std::string& head = tables[ttf::kHead];
  // The face's constructor guaranteed 'head' is at least 54 bytes, so the patch lies inside it.
  PatchU16BE(head, ttf::head::kIndexToLocFormat, glyph_tables.long_loca ? 1 : 0);

  TrueTypeSubset subset;
  // Glyphs are pushed in increasing index order, giving the ascending list.
  for (std::uint32_t g = 0; g < kept.size(); ++g)
    if (kept[g]) subset.glyphs.push_back(g);
  subset.font = WriteFont(tables);
  return subset;
}

}  // namespace rs

/*
 * Checks TrueTypeFile parsing and SubsetTrueType on installed faces and on small fonts built in
 * memory. Subsetting keeps glyph indexes and empties the outlines of glyphs not asked for. It
 * keeps glyph 0 and the components of composite glyphs, drops layout, cmap and kern tables,
 * reduces 'post' to version 3, and leaves valid checksums with tables at offsets that are
 * multiples of 4. MakeFont, Head and Maxp build minimal fonts so that damaged files, out-of-range
 * glyph locations, checksum mismatches, CFF outlines and the switch from short to long 'loca'
 * offsets can be tested exactly. Damaged input must raise TrueTypeError with a message naming the
 * byte at fault.
 */
#include "platform/fonts/truetype_subset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/bytes/byte_order.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/truetype_face_finder.h"
#include "platform/fonts/truetype_file.h"
#include "platform/fonts/truetype_tables.h"

namespace rs {
namespace {

// Goes through the shared font service, so a family name gives whatever face it resolves to,
// possibly a substitute.
std::shared_ptr<const FontFace> Face(const char* family) { return FontService::Shared().Resolve({family}).face; }

// The first composite glyph of a face and the glyphs it is built from.
std::pair<std::uint32_t, std::vector<std::uint32_t>> FirstComposite(const TrueTypeFile& font) {
  // Scans glyphs in index order and stops at the first one that has components.
  for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(font.GlyphCount()); ++g) {
    auto parts = font.Components(g);
    if (!parts.empty()) return {g, parts};
  }
  // A face with no composite gives glyph 0 and no parts, and callers treat the empty list as a
  // failure.
  return {0, {}};
}

// Every table's checksum and the whole file's checksum adjustment, as font readers verify them.
void ExpectValidChecksums(const std::string& font) {
  // The subset is a standalone font, so it is always read as face 0.
  const TrueTypeFile file(font, 0);
  EXPECT_TRUE(file.ChecksumMismatches().empty());
  const TrueTypeTable* head = file.Find(ttf::kHead);
  ASSERT_NE(head, nullptr);
  std::string zeroed = font;
  // The adjustment is computed with its own field set to zero, so the whole-file sum is taken over
  // a copy with that field zeroed.
  PatchU32BE(zeroed, head->offset + ttf::head::kChecksumAdjustment, 0);
  // The adjustment must equal the fixed base minus the sum of the zeroed file, which is how a
  // reader recomputes it.
  EXPECT_EQ(GetU32BE(head->data, ttf::head::kChecksumAdjustment), ttf::head::kChecksumBase - TrueTypeFile::Checksum(zeroed));
  for (const TrueTypeTable& t : file.Tables()) {
    SCOPED_TRACE(TagText(t.tag));
    // Every table must start on a four-byte boundary, as table checksums assume.
    EXPECT_EQ(t.offset % 4, 0u);
  }
}

TEST(TrueTypeSubsetTest, KeepsOnlyTheGlyphsShownWithTheirIndexes) {
  const auto face = Face("Arial");
  const TrueTypeFile file(face->FileData(), face->FaceIndex());
  const std::uint32_t a = face->GlyphOf('A'), b = face->GlyphOf('B');
  // Only 'A' and 'B' are asked for, and glyph 0 must be added to them.
  const TrueTypeSubset subset = SubsetTrueType(file, std::vector<std::uint32_t>{a, b});
  // The kept list is sorted and includes glyph 0, so `binary_search` over it works in the
  // composite test.
  EXPECT_EQ(subset.glyphs, (std::vector<std::uint32_t>{0, a, b}));
  const TrueTypeFile cut(subset.font, 0);
  // The count is kept so that glyph indexes already written elsewhere stay valid, and the dropped
  // glyphs simply have empty outlines.
  EXPECT_EQ(cut.GlyphCount(), file.GlyphCount());  // indexes unchanged
  for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(file.GlyphCount()); ++g) {
    const bool kept = g == 0 || g == a || g == b;
    // A kept glyph can still be empty when the source outline is empty, as for a space.
    ASSERT_EQ(cut.GlyphData(g).empty(), !kept || file.GlyphData(g).empty()) << "glyph " << g;
    if (kept) {
      // Only the prefix is compared, because each kept outline is padded to four bytes in the
      // subset.
      EXPECT_EQ(cut.GlyphData(g).substr(0, file.GlyphData(g).size()), file.GlyphData(g));  // padded to 4 bytes
      EXPECT_EQ(cut.AdvanceWidth(g), file.AdvanceWidth(g));
    }
  }
  // Dropping all other outlines and the layout tables must shrink the file below a quarter of its
  // size.
  EXPECT_LT(subset.font.size(), face->FileData().size() / 4);
  // Layout tables and glyph names are gone; what a renderer needs is there.
  for (std::uint32_t gone : {ttf::Tag('G', 'P', 'O', 'S'), ttf::Tag('c', 'm', 'a', 'p'), ttf::Tag('k', 'e', 'r', 'n')})
    EXPECT_EQ(cut.Find(gone), nullptr) << TagText(gone);
  for (std::uint32_t kept : {ttf::kHead, ttf::kHhea, ttf::kMaxp, ttf::kHmtx, ttf::kLoca, ttf::kGlyf, ttf::kFpgm, ttf::kPrep})
    EXPECT_NE(cut.Find(kept), nullptr) << TagText(kept);
  // Version 3 of 'post' carries no glyph names, so only the fixed header remains.
  EXPECT_EQ(cut.Find(ttf::kPost)->data.size(), ttf::post::kVersion3Size);
  ExpectValidChecksums(subset.font);
}

TEST(TrueTypeSubsetTest, CompositeGlyphsKeepTheirComponents) {
  for (const char* family : {"Arial", "Tahoma", "Times New Roman"}) {
    SCOPED_TRACE(family);
    const auto face = Face(family);
    const TrueTypeFile file(face->FileData(), face->FaceIndex());
    const auto [composite, parts] = FirstComposite(file);
    ASSERT_FALSE(parts.empty());
    const TrueTypeSubset subset = SubsetTrueType(file, std::vector<std::uint32_t>{composite});
    const TrueTypeFile cut(subset.font, 0);
    for (std::uint32_t part : parts) {
      // Components are added even though only the composite was asked for, and without them the
      // composite would draw nothing.
      EXPECT_TRUE(std::binary_search(subset.glyphs.begin(), subset.glyphs.end(), part)) << "component " << part;
      EXPECT_EQ(cut.GlyphData(part).empty(), file.GlyphData(part).empty());
    }
    ExpectValidChecksums(subset.font);
  }
}

TEST(TrueTypeSubsetTest, FacesOfACollectionAreSubsetOnTheirOwn) {
  // The family resolves to a face inside a collection with two faces, and both faces are tried.
  const auto face = Face("PMingLiU");  // WenQuanYi Micro Hei, face 0 of a collection
  ASSERT_TRUE(face->IsCollection());
  ASSERT_EQ(TrueTypeFile::FaceCount(face->FileData()), 2);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    // Each face is read from the collection bytes by its index.
    const TrueTypeFile file(face->FileData(), index);
    // The glyph index comes from the resolved face's character map and is used for both faces.
    const std::uint32_t tea = face->GlyphOf(U'茶');
    ASSERT_NE(tea, 0u);
    const TrueTypeSubset subset = SubsetTrueType(file, std::vector<std::uint32_t>{tea});
    const TrueTypeFile cut(subset.font, 0);
    // The subset is a single font, so its header must carry the TrueType sfnt version rather than
    // the collection tag.
    EXPECT_EQ(cut.SfntVersion(), ttf::kTrueTypeVersion);
    EXPECT_FALSE(cut.GlyphData(tea).empty());
    ExpectValidChecksums(subset.font);
  }
}

// A font file of one face with the given tables, its directory written as stated.
std::string MakeFont(const std::vector<std::pair<std::uint32_t, std::string>>& tables, std::uint32_t version = ttf::kTrueTypeVersion) {
  std::string out;
  // Only the version and the table count are meaningful here. Search range, entry selector and
  // range shift are written as zero.
  PutU32BE(out, version);
  PutU16BE(out, static_cast<std::uint16_t>(tables.size()));
  PutU16BE(out, 0), PutU16BE(out, 0), PutU16BE(out, 0);
  // Table data starts after the 12-byte header and one 16-byte directory entry per table.
  std::size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, bytes] : tables) {
    PutU32BE(out, tag);
    // The checksum covers the table's own bytes, without padding, and the same is true of the
    // length that follows.
    PutU32BE(out, TrueTypeFile::Checksum(bytes));
    PutU32BE(out, static_cast<std::uint32_t>(offset));
    PutU32BE(out, static_cast<std::uint32_t>(bytes.size()));
    // Each offset is rounded up to a multiple of 4. For example, a 6-byte table takes 8 bytes, so
    // the next table starts 2 bytes after its end.
    offset += (bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, bytes] : tables) {
    out += bytes;
    // Zero padding after each table keeps the written offsets matching the directory.
    out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
  }
  return out;
}

std::string Head(std::int16_t loca_format) {
  std::string head(ttf::head::kSize, '\0');
  // Only the magic number, units per em and the 'loca' format are set, and all other fields stay
  // zero.
  PatchU32BE(head, ttf::head::kMagicNumber, ttf::head::kMagic);
  PatchU16BE(head, ttf::head::kUnitsPerEm, 1000);
  // A value of 0 selects short offsets, 1 selects long ones, and any other value is refused when
  // 'loca' is read.
  PatchU16BE(head, ttf::head::kIndexToLocFormat, static_cast<std::uint16_t>(loca_format));
  return head;
}

std::string Maxp(std::uint16_t glyphs) {
  std::string maxp(6, '\0');
  // Version 0.5 of 'maxp' is the 6-byte form that holds only the glyph count.
  PatchU32BE(maxp, 0, 0x00005000);
  PatchU16BE(maxp, ttf::maxp::kNumGlyphs, glyphs);
  return maxp;
}

TEST(TrueTypeFileTest, DamagedFilesAreRefusedWithTheOffsetAtFault) {
  struct Case {
    const char* name;
    std::string bytes;
    int face;
    const char* message;
  };
  std::string outside = MakeFont({{ttf::kHead, Head(0)}, {ttf::kMaxp, Maxp(1)}});
  // The second directory entry starts at 12 + 16, and its length field lies 12 bytes further in.
  PatchU32BE(outside, 12 + 16 + 12, 0x7FFFFFFF);  // the second table's length runs past the file
  std::string collection = "ttcf";
  // This header has collection version 3, one face and one offset. The version is what must be
  // rejected.
  PutU16BE(collection, 3), PutU16BE(collection, 0), PutU32BE(collection, 1), PutU32BE(collection, 16);
  std::string many = "ttcf";
  // The header claims 1000 faces but holds no offsets, so reading the offset list runs past the
  // end.
  PutU16BE(many, 1), PutU16BE(many, 0), PutU32BE(many, 1000);
  const Case cases[] = {
      {"empty", "", 0, "truncated font file"},
      {"not a font", "%PDF-1.7 something else entirely", 0, "not a TrueType or OpenType font"},
      {"directory cut short", MakeFont({{ttf::kHead, Head(0)}}).substr(0, 20), 0, "truncated table directory"},
      {"table past the end", outside, 0, "lies outside the file"},
      {"unknown collection version", collection, 0, "unknown font collection version"},
      {"collection offsets cut short", many, 0, "truncated collection header"},
      {"face beyond the collection", MakeFont({{ttf::kHead, Head(0)}, {ttf::kMaxp, Maxp(1)}}), 1, "no face 1"},
      {"no head", MakeFont({{ttf::kMaxp, Maxp(1)}}), 0, "no valid 'head' table"},
      {"bad loca format", MakeFont({{ttf::kHead, Head(7)}, {ttf::kMaxp, Maxp(1)}, {ttf::kLoca, std::string(4, '\0')},
                                    {ttf::kGlyf, ""}}), 0, "unknown 'loca' format"},
  };
  // Every case must throw. A constructor that returns normally counts as a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TrueTypeFile file(c.bytes, c.face);
      ADD_FAILURE() << "accepted";
    } catch (const TrueTypeError& e) {
      // Each message names the kind of damage, and the next check requires the byte position as
      // well.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(" at byte "), std::string::npos);
    }
  }
}

// Outlines are four-byte aligned in the subset: a face with short offsets and many outlines of
// 6 bytes grows past what 16-bit offsets reach, and the subset switches to 32-bit ones.
TEST(TrueTypeSubsetTest, SubsetsPastShortOffsetsSwitchToLongOnes) {
  // The count is chosen so that the source fits short offsets and the subset does not: 21800 × 6 =
  // 130800 bytes, while padding to 8 gives 174400, past the 131070 that doubled 16-bit values
  // reach.
  constexpr std::uint16_t kGlyphs = 21800;
  std::string loca, glyf;
  std::vector<std::uint32_t> all;
  // Short 'loca' entries store half the byte offset, so g × 3 places each outline 6 bytes after
  // the previous one, with one extra entry for the end.
  for (std::uint32_t g = 0; g <= kGlyphs; ++g) PutU16BE(loca, static_cast<std::uint16_t>(g * 3));
  for (std::uint32_t g = 0; g < kGlyphs; ++g) {
    // Each outline is 6 bytes and ends with the low byte of its index, so outlines differ and a
    // misplaced one is detected.
    glyf += std::string("\0\0\1\2\3", 5) + static_cast<char>(g);
    all.push_back(g);
  }
  // A single 4-byte horizontal metric, matched by `kNumberOfHMetrics` = 1, serves every glyph.
  std::string hmtx(4, '\0');
  std::string hhea(ttf::hhea::kSize, '\0');
  PatchU16BE(hhea, ttf::hhea::kNumberOfHMetrics, 1);
  const std::string font = MakeFont({{ttf::kHead, Head(0)}, {ttf::kHhea, hhea}, {ttf::kMaxp, Maxp(kGlyphs)},
                                     {ttf::kHmtx, hmtx}, {ttf::kLoca, loca}, {ttf::kGlyf, glyf}});
  const TrueTypeFile file(font, 0);
  // The source must really use short offsets, or the switch would not be tested.
  ASSERT_FALSE(file.LongLoca());
  const TrueTypeSubset subset = SubsetTrueType(file, all);
  const TrueTypeFile cut(subset.font, 0);
  EXPECT_TRUE(cut.LongLoca());
  // The first 6 bytes of each sampled outline must survive the move to long offsets, and any
  // padding after them is not compared.
  for (std::uint32_t g : {0u, 1u, 12345u, kGlyphs - 1u}) EXPECT_EQ(cut.GlyphData(g).substr(0, 6), file.GlyphData(g));
}

TEST(TrueTypeFileTest, GlyphRangesOutsideTheOutlinesReadAsEmpty) {
  // Two glyphs: the first 8 bytes of outline, the second pointing past the end of 'glyf'.
  std::string loca;
  // The halves 0, 4 and 40 give byte offsets 0, 8 and 80. Glyph 0 takes all 8 bytes, and glyph 1
  // ends far past the 8-byte 'glyf'.
  for (std::uint16_t half : {0, 4, 40}) PutU16BE(loca, half);
  const std::string font = MakeFont({{ttf::kHead, Head(0)}, {ttf::kMaxp, Maxp(2)}, {ttf::kLoca, loca},
                                     {ttf::kGlyf, std::string(8, '\x01')}});
  const TrueTypeFile file(font, 0);
  EXPECT_EQ(file.GlyphData(0).size(), 8u);
  // A range outside 'glyf' reads as empty instead of throwing.
  EXPECT_TRUE(file.GlyphData(1).empty());
  // Glyph 99 is past the glyph count, and it too reads as empty.
  EXPECT_TRUE(file.GlyphData(99).empty());
  EXPECT_TRUE(file.Components(1).empty());
  // Without 'hmtx' the advance width falls back to 0.
  EXPECT_EQ(file.AdvanceWidth(0), 0);  // no 'hmtx'
}

TEST(TrueTypeFileTest, ChecksumMismatchesAreListed) {
  std::string font = MakeFont({{ttf::kHead, Head(0)}, {ttf::kMaxp, Maxp(1)}});
  // 'maxp' is the last table, and its 6 bytes are followed by 2 padding bytes, so size − 3 is its
  // final data byte and not padding.
  font[font.size() - 3] ^= 0x55;  // a byte of 'maxp'
  const auto mismatches = TrueTypeFile(font, 0).ChecksumMismatches();
  // Only the damaged table is listed, and 'head' still matches its checksum.
  EXPECT_EQ(mismatches, std::vector<std::uint32_t>{ttf::kMaxp});
}

TEST(TrueTypeFileTest, PostScriptOutlinesCannotBeSubset) {
  // A font with the CFF sfnt version still parses, but it has no glyph outlines of the TrueType
  // kind.
  const std::string font = MakeFont({{ttf::kHead, Head(0)}, {ttf::kMaxp, Maxp(1)}}, ttf::kCffVersion);
  const TrueTypeFile file(font, 0);
  EXPECT_FALSE(file.HasTrueTypeOutlines());
  // Subsetting needs TrueType outlines, so even glyph 0 cannot be cut from this font.
  EXPECT_THROW(SubsetTrueType(file, std::vector<std::uint32_t>{0}), TrueTypeError);
}

// Every face the server installs can be embedded, and a glyph index says nothing about which
// character it shows: glyph 3 is the space in some fonts and a letter in others, so spaces are
// found through the character map, never by glyph number.
TEST(TrueTypeFileTest, InstalledFacesHaveTrueTypeOutlinesAndTheirOwnSpaceGlyph) {
  std::set<std::uint32_t> space_glyphs;
  for (const char* family : {"Arial", "Times New Roman", "Courier New", "Tahoma", "PMingLiU", "OpenSymbol"}) {
    SCOPED_TRACE(family);
    const auto face = Face(family);
    EXPECT_TRUE(HasTrueTypeOutlines(*face));
    EXPECT_EQ(TrueTypeFaceFor(FontService::Shared(), face), face);
    // The space is looked up through the face's own character map, and glyph 0 would mean no space
    // at all.
    const std::uint32_t space = face->GlyphOf(' ');
    ASSERT_NE(space, 0u);
    space_glyphs.insert(space);
  }
  // The check only applies when OpenSymbol itself is installed and not a substitute. Then at least
  // two faces must use different glyph numbers for the space.
  if (Face("OpenSymbol")->FamilyName() == "OpenSymbol") {
    EXPECT_GT(space_glyphs.size(), 1u);
  }
}

}  // namespace
}  // namespace rs

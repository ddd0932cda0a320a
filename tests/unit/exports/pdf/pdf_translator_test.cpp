// The vector translator: metafiles played onto a PDF page. Graphics-state nesting stays balanced
// whatever the metafile does, damaged records stop the playback cleanly, text keeps its
// characters, and the figures other programs write show as the raster playback shows them.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/draw/page_drawer.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/views.h"
#include "exports/pdf/pdf_canvas.h"
#include "exports/pdf/pdf_test_support.h"
#include "platform/bytes/byte_order.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/emf_records.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/utf8.h"
#include "platform/image/dib.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

using namespace pdf_test;

// A metafile of raw records: a header for a 200 × 100 pixel frame on a 96-dpi device, the
// records, end of file. Records are (type, payload after type and size).
class Metafile {
 public:
  Metafile& Add(std::uint32_t type, const std::string& payload = {}) {
    PutU32(body_, type);
    PutU32(body_, static_cast<std::uint32_t>(8 + payload.size()));
    body_ += payload;
    ++records_;
    return *this;
  }
  // A record whose size field says `size` whatever its bytes are.
  Metafile& AddSized(std::uint32_t type, std::uint32_t size, const std::string& payload) {
    PutU32(body_, type);
    PutU32(body_, size);
    body_ += payload;
    return *this;
  }
  std::string Bytes(std::uint16_t handles = 8) const {
    std::string header;
    PutU32(header, emf::kHeader);
    PutU32(header, 88);
    for (std::int32_t v : {0, 0, 199, 99}) PutI32(header, v);           // bounds, pixels
    for (std::int32_t v : {0, 0, 5292, 2646}) PutI32(header, v);        // frame, 0.01 mm
    PutU32(header, emf::kSignature);
    PutU32(header, emf::kVersion);
    PutU32(header, 0);  // size, below
    PutU32(header, records_ + 2);
    PutU16(header, handles);
    PutU16(header, 0);
    for (std::uint32_t v : {0u, 0u, 0u}) PutU32(header, v);             // description, palette
    for (std::int32_t v : {1920, 960, 508, 254}) PutI32(header, v);     // 96 dpi device
    std::string eof;
    PutU32(eof, emf::kEof);
    PutU32(eof, 20);
    for (std::uint32_t v : {0u, 16u, 20u}) PutU32(eof, v);
    std::string out = header + body_ + eof;
    PatchU32(out, 48, static_cast<std::uint32_t>(out.size()));
    return out;
  }

 private:
  std::string body_;
  std::uint32_t records_ = 0;
};

std::string Ints(std::initializer_list<std::int32_t> values) {
  std::string out;
  for (std::int32_t v : values) PutI32(out, v);
  return out;
}

std::string Floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) PutF32(out, v);
  return out;
}

struct PdfPlay {
  std::string content;
  std::string error;
};

// Plays onto a PDF page 100 points high, the frame filling (0, 0)-(200, 100) report units.
PdfPlay PlayOntoPdf(const std::string& emf) {
  std::ostringstream out;
  pdf::PdfDocument document(out, FontService::Shared(), false, false);
  pdf::PdfContent content;
  pdf::PdfPageResources resources;
  PdfPlay played;
  {
    pdf::PdfCanvas canvas(document, content, resources, 100);
    try {
      EmfPlayer(emf).Play(canvas, {0, 0, 200, 100});
    } catch (const MetafileError& e) {
      played.error = e.what();
    }
  }
  played.content = content.Take();
  return played;
}

// The lowest nesting depth reached (negative: a "Q" without its "q") and the depth at the end.
std::pair<int, int> Nesting(const std::string& content) {
  int depth = 0, lowest = 0;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) {
    if (line == "q") ++depth;
    if (line == "Q") lowest = std::min(lowest, --depth);
  }
  return {lowest, depth};
}

TEST(PdfTranslatorTest, RestoreDcPopsOnlyWhatSaveDcOpened) {
  Metafile m;
  m.Add(emf::kSaveDc).Add(emf::kIntersectClipRect, Ints({10, 10, 100, 50})).Add(emf::kRectangle, Ints({0, 0, 50, 50}));
  m.Add(emf::kRestoreDc, Ints({-5})).Add(emf::kRestoreDc, Ints({-1})).Add(emf::kRestoreDc, Ints({3}));
  m.Add(emf::kSaveDc).Add(emf::kSaveDc).Add(emf::kRectangle, Ints({60, 0, 90, 50}));  // left open
  const PdfPlay played = PlayOntoPdf(m.Bytes());
  EXPECT_EQ(played.error, "");
  EXPECT_EQ(Nesting(played.content), std::make_pair(0, 0)) << played.content;
  EXPECT_NE(played.content.find(" re\nW n\n"), std::string::npos);
}

TEST(PdfTranslatorTest, DamagedRecordsStopThePlaybackWithBalancedState) {
  std::string huge_bitmap = Ints({0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0});  // StretchDIBits fields up to offBmiSrc
  huge_bitmap += Ints({80, 40, 120, 1 << 30, 0, static_cast<std::int32_t>(emf::kSrcCopy), 10, 10});
  struct Case {
    const char* name;
    std::function<void(Metafile&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"record smaller than its header", [](Metafile& m) { m.AddSized(emf::kRectangle, 6, Ints({0, 0})); }, "bad record size"},
      {"size not a multiple of four", [](Metafile& m) { m.AddSized(emf::kRectangle, 26, Ints({0, 0, 9, 9, 0})); }, "bad record size"},
      {"record past the end", [](Metafile& m) { m.AddSized(emf::kRectangle, 4000, Ints({0, 0, 9, 9})); }, "past the end"},
      {"object handle beyond the table", [](Metafile& m) { m.Add(emf::kSelectObject, Ints({999})); }, "handle out of range"},
      {"point count beyond the record", [](Metafile& m) { m.Add(emf::kPolyline, Ints({0, 0, 9, 9, 0x40000000, 1, 1})); }, "truncated poly"},
      {"poly-polygon counts beyond its points",
       [](Metafile& m) { m.Add(emf::kPolyPolygon, Ints({0, 0, 9, 9, 2, 3, 2, 5, 0, 0, 1, 1, 2, 2})); }, "exceed its points"},
      {"bitmap larger than its record", [&](Metafile& m) { m.Add(emf::kStretchDiBits, huge_bitmap); }, "bad offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Metafile m;
    m.Add(emf::kSaveDc).Add(emf::kRectangle, Ints({1, 1, 40, 40}));  // drawn before the fault: stays
    c.damage(m);
    m.Add(emf::kRectangle, Ints({100, 1, 140, 40}));
    const PdfPlay played = PlayOntoPdf(m.Bytes());
    EXPECT_NE(played.error.find(c.message), std::string::npos) << played.error;
    EXPECT_EQ(Nesting(played.content), std::make_pair(0, 0)) << played.content;
    // The rectangle before the fault is on the page (at 0.75 points), the one after it is not (75).
    EXPECT_NE(played.content.find("\n0.75 70.0"), std::string::npos) << played.content;
    EXPECT_EQ(played.content.find("\n75.0"), std::string::npos) << played.content;
  }
}

// The advance of each character of a text in a face at `em` units: what a program that wrote the
// metafile with that font would give.
std::vector<std::int32_t> NaturalAdvances(const char* family, const std::u16string& text, double em, bool glyphs = false) {
  const auto face = FontService::Shared().Resolve({family}).face;
  std::vector<std::int32_t> out;
  for (char16_t c : text) {
    const std::uint32_t glyph = glyphs ? c : face->GlyphOf(c);
    out.push_back(static_cast<std::int32_t>(std::lround(face->GlyphAdvance(glyph) * em / face->Metrics().units_per_em)));
  }
  return out;
}

// ExtTextOutW as characters (or glyph indexes): `count` UTF-16 units with one advance each.
std::string TextRecord(const std::u16string& text, std::uint32_t options, const std::vector<std::int32_t>& advances) {
  std::string r = Ints({0, 0, 200, 100, emf::kGmCompatible}) + Floats({1, 1});
  const std::uint32_t string_at = 76, dx_at = string_at + static_cast<std::uint32_t>((text.size() * 2 + 3) / 4 * 4);
  r += Ints({20, 60, static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(string_at),
             static_cast<std::int32_t>(options), 0, 0, 200, 100, static_cast<std::int32_t>(dx_at)});
  for (char16_t c : text) PutU16(r, c);
  while ((r.size() + 8) % 4) r += '\0';
  for (std::int32_t advance : advances) PutI32(r, advance);
  return r;
}

std::string FontRecord(std::uint32_t handle, const std::u16string& face, std::int32_t height = -24) {
  std::string r = Ints({static_cast<std::int32_t>(handle), height, 0, 0, 0, 400});
  r += std::string("\0\0\0\1\0\0\0\0", 8);  // italic, underline, strike-out, charset, ...
  std::u16string name = face;
  name.resize(32, u'\0');
  for (char16_t c : name) PutU16(r, c);
  r.resize(12 - 8 + 320 - 0, '\0');
  return r;
}

// A picture view holding the metafile, exported: the text a reader extracts from it.
std::string ExtractedText(const std::string& emf) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  b.View<TfrxPictureView>(0, 0, 200, 100).Picture = emf;
  TempFolder folder;
  const std::string path = folder.File("text.pdf");
  WriteWholeFile(path, ExportToBytes(b.Finish()));
  EXPECT_EQ(QpdfProblems(path), "");
  return Text(path);
}

// Shaping may give fewer glyphs than characters (ligatures, composed accents) or more (a letter
// the font only has in parts); the per-character advances are read for characters only, and
// the text a reader extracts is still the text of the record.
TEST(PdfTranslatorTest, TextRecordsKeepTheirCharactersWhateverTheGlyphCount) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  struct Case {
    std::u16string text;
    std::vector<std::string> any_of;  // what the extracted text holds (one of them)
  };
  const Case cases[] = {
      {u"office affix", {"office affix"}},
      {u"cafe\u0301 ok", {"café ok", "cafe\xcc\x81 ok"}},
      {u"\u06C0 ok", {"ok"}},  // heh with yeh above: two glyphs in DejaVu Sans
  };
  for (const Case& c : cases) {
    Metafile m;
    m.Add(emf::kExtCreateFontIndirectW, FontRecord(1, u"DejaVu Sans")).Add(emf::kSelectObject, Ints({1}));
    m.Add(emf::kSetTextAlign, Ints({emf::kTaBaseline}));
    m.Add(emf::kExtTextOutW, TextRecord(c.text, 0, NaturalAdvances("DejaVu Sans", c.text, 24)));
    const std::string extracted = ExtractedText(m.Bytes());
    bool found = false;
    for (const std::string& expected : c.any_of) found |= extracted.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << Utf16ToUtf8(c.text) << " gave " << extracted;
  }
}

TEST(PdfTranslatorTest, GlyphIndexTextMapsBackToItsCharacters) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  const auto face = FontService::Shared().Resolve({"Liberation Sans"}).face;
  std::u16string glyphs;
  for (char c : std::string("Glyphs 42")) glyphs += static_cast<char16_t>(face->GlyphOf(static_cast<unsigned char>(c)));
  Metafile m;
  m.Add(emf::kExtCreateFontIndirectW, FontRecord(1, u"Liberation Sans")).Add(emf::kSelectObject, Ints({1}));
  m.Add(emf::kExtTextOutW, TextRecord(glyphs, emf::kEtoGlyphIndex, NaturalAdvances("Liberation Sans", glyphs, 24, true)));
  const std::string extracted = ExtractedText(m.Bytes());
  EXPECT_NE(extracted.find("Glyphs 42"), std::string::npos) << extracted;
}

// Figures of metafiles from other programs, on a PDF page and on the raster canvas: the same
// picture. Saved for looking at with RS_TEST_PICTURES.
TEST(PdfTranslatorTest, FiguresOfOtherProgramsLookAsOnTheRasterCanvas) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  Image bitmap(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) bitmap.At(x, y) = (x + y) % 2 ? Argb(255, 0, 160, 0) : Argb(255, 250, 200, 0);
  const Dib dib = DibFromImage(bitmap, 24);
  std::string blt = Ints({0, 0, 0, 0, 150, 55, 40, 30, static_cast<std::int32_t>(emf::kSrcCopy), 0, 0});
  blt += Floats({1, 0, 0, 1, 0, 0}) + Ints({0, 0});
  const std::string info = dib.InfoHeader();
  blt += Ints({108, static_cast<std::int32_t>(info.size()), static_cast<std::int32_t>(108 + info.size()),
               static_cast<std::int32_t>(dib.bits.size()), 6, 4});
  blt += info + dib.bits;
  while (blt.size() % 4) blt += '\0';
  std::string brush = Ints({2, emf::kBsSolid, 0x0000C0, 0});
  // RGNDATA: header (size, type, count, bytes, bounds), then the rectangles.
  std::string region = Ints({32, 1, 2, 32, 5, 80, 25, 95}) + Ints({5, 80, 15, 90, 20, 85, 25, 95});
  std::string poly_draw = Ints({0, 0, 0, 0, 5, 100, 10, 140, 10, 140, 40, 110, 45, 100, 30});
  poly_draw += std::string("\x06\x02\x04\x04\x04", 5);
  while (poly_draw.size() % 4) poly_draw += '\0';

  Metafile m;
  m.Add(emf::kCreatePen, Ints({1, 0, 2, 0, 0x800000})).Add(emf::kSelectObject, Ints({1}));
  m.Add(emf::kCreateBrushIndirect, brush).Add(emf::kSelectObject, Ints({2}));
  m.Add(emf::kRoundRect, Ints({5, 5, 60, 45, 20, 16}));
  m.Add(emf::kPie, Ints({65, 5, 115, 45, 115, 25, 90, 5}));
  m.Add(emf::kChord, Ints({120, 5, 170, 45, 120, 25, 170, 25}));
  m.Add(emf::kPolyPolygon16, Ints({0, 0, 0, 0, 2, 6, 3, 3}) + std::string("\x05\0\x32\0\x1e\0\x32\0\x11\0\x50\0", 12) +
                                 std::string("\x23\0\x32\0\x3c\0\x32\0\x2d\0\x50\0", 12));
  m.Add(emf::kPolyDraw, poly_draw);
  m.Add(emf::kMoveToEx, Ints({180, 60})).Add(emf::kAngleArc, Ints({180, 75, 12}) + Floats({90, 270}));
  m.Add(emf::kFillRgn, Ints({0, 0, 0, 0, static_cast<std::int32_t>(region.size()), static_cast<std::int32_t>(emf::kStockObject | emf::kGrayBrush)}) + region);
  m.Add(emf::kStretchBlt, blt);
  const std::string emf = m.Bytes();
  try {
    RasterCanvas check(FontService::Shared(), 200, 100);
    EmfPlayer(emf).Play(check, {0, 0, 200, 100});
  } catch (const MetafileError& e) {
    ADD_FAILURE() << e.what();
  }

  PreparedPagesBuilder b;
  b.Page(60, 30);
  b.Band<TfrxMasterData>(0, 100).Left = 0;
  auto& picture = b.View<TfrxPictureView>(0, 0, 200, 100);
  picture.Picture = emf;
  const TfrxPreparedPages pages = b.Finish();
  TempFolder folder;
  const std::string path = folder.File("figures.pdf");
  WriteWholeFile(path, ExportToBytes(pages));
  EXPECT_EQ(QpdfProblems(path), "");
  const Image from_pdf = RenderPage(path, 1);
  const auto page = pages.GetPage(0);
  RasterCanvas raster(FontService::Shared(), from_pdf.width, from_pdf.height);
  DrawPage(*page, raster, 1, 1, 0, 0);
  const Image direct = raster.ToImage();
  if (const char* keep = std::getenv("RS_TEST_PICTURES")) {
    WriteWholeFile(std::string(keep) + "/pdf_figures_pdf.png", EncodePng(from_pdf));
    WriteWholeFile(std::string(keep) + "/pdf_figures_raster.png", EncodePng(direct));
  }
  ASSERT_EQ(from_pdf.width, direct.width);
  ASSERT_EQ(from_pdf.height, direct.height);
  EXPECT_LT(WorstBlockDifference(from_pdf, direct), 30);
  // Everything was drawn: the grey region and the bitmap, on both.
  for (const Image* image : {&from_pdf, &direct}) {
    EXPECT_NEAR(Grey(image->At(8, 88)), 128, 8);
    EXPECT_LT(Grey(image->At(160, 60)), 220);
  }
}

}  // namespace
}  // namespace rs::engine

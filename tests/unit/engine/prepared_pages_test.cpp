#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/prepared/fp3.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TfrxPreparedPages MakePages() {
  TfrxPreparedPages pages;
  for (int i = 0; i < 3; ++i) {
    TfrxReportPage page;
    page.PaperHeight = 148;
    page.UpdateSize();
    auto* band = page.Add<TfrxMasterData>();
    band->Name = "MD";
    band->Top = 40 + i;
    auto* memo = band->Add<TfrxMemoView>();
    memo->Name = "Memo";
    memo->Text = "Seite " + std::to_string(i + 1) + "\n台北";
    memo->Font.Size = 12.5;
    pages.AddPage(page);
  }
  pages.Outline.push_back({"Chapter 1", 0, 40, 0});
  pages.Anchors.push_back({"totals", 2, 80.5});
  return pages;
}

TEST(PreparedPagesTest, Fp3RoundTripKeepsPagesOutlineAndAnchors) {
  const TfrxPreparedPages pages = MakePages();
  const std::string fp3 = pages.SaveToStream();
  TfrxPreparedPages loaded;
  loaded.LoadFromStream(fp3);
  ASSERT_EQ(loaded.Count(), 3u);
  EXPECT_EQ(loaded.Outline, pages.Outline);
  EXPECT_EQ(loaded.Anchors, pages.Anchors);
  EXPECT_EQ(loaded.GetAnchorPage("totals"), 3);
  EXPECT_EQ(loaded.GetAnchorPage("absent"), 0);
  auto page = loaded.GetPage(2);
  EXPECT_NEAR(page->Height, 148 * 96 / 25.4, 1e-9);
  auto* memo = dynamic_cast<TfrxMemoView*>(page->FindObject("Memo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, "Seite 3\n台北");
  EXPECT_EQ(memo->Font.Size, 12.5);
  EXPECT_EQ(memo->AbsTop(), 42);
  EXPECT_EQ(loaded.SaveToStream(), fp3);
  EXPECT_THROW(loaded.GetPage(3), ReportError);
}

// The bytes of a prepared report file: the fixed header, then the XML as one compress2 call at
// the writer's level gives it (the writer streams; the bytes must not depend on the pieces).
TEST(PreparedPagesTest, Fp3BytesAreTheHeaderAndOneZlibCall) {
  // The container around the XML compressed in one call at a given level.
  auto container = [](const std::string& xml, int level) {
    std::string packed(compressBound(static_cast<uLong>(xml.size())), '\0');
    uLongf packed_size = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(xml.data()),
                        static_cast<uLong>(xml.size()), level),
              Z_OK);
    packed.resize(packed_size);
    std::string header("RSFP3\r\n\x1a\x01\0\0\0\0\0\0\0", 16);
    const uint64_t length = xml.size();
    for (int i = 0; i < 8; ++i) header += static_cast<char>((length >> (8 * i)) & 0xFF);
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(xml.data()), static_cast<uInt>(xml.size())));
    for (int i = 0; i < 4; ++i) header += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return header + packed;
  };
  for (const size_t size : {size_t{0}, size_t{5}, size_t{300000}}) {
    SCOPED_TRACE(size);
    std::string xml;
    for (uint32_t state = 7; xml.size() < size;) {
      state = state * 1103515245u + 12345u;
      xml += "<o n=\"" + std::to_string(state % 9973) + "\" t=\"Seite " + std::to_string(state >> 20) + "\"/>";
    }
    xml.resize(size);
    const std::string fp3 = EncodeFp3(xml);
    EXPECT_EQ(fp3, container(xml, kFp3DeflateLevel));
    EXPECT_EQ(DecodeFp3(fp3), xml);
    // Files written at another level (level 6 before the writer chose a faster one) read the same.
    for (const int level : {0, 6, 9}) EXPECT_EQ(DecodeFp3(container(xml, level)), xml) << "level " << level;
  }
}

// A file is written as the pages are compressed, its header last: the same bytes as the stream,
// with the pages in memory and with them in the file cache; a path that cannot be written is a
// report error.
TEST(PreparedPagesTest, SavedFileHoldsTheBytesOfTheStream) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("fp3_file_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const size_t limit : {size_t{0}, size_t{1}}) {  // 1 byte: every page goes to the file cache
    SCOPED_TRACE(limit);
    TfrxPreparedPages pages;
    pages.SetMemoryLimit(limit, dir.string());
    const TfrxPreparedPages made = MakePages();
    for (size_t i = 0; i < made.Count(); ++i) pages.AddPage(*made.GetPage(i));
    pages.Outline = made.Outline;
    const std::string path = (dir / "pages.fp3").string();
    pages.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, pages.SaveToStream());
    TfrxPreparedPages loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Count(), 3u);
  }
  EXPECT_THROW(MakePages().SaveToFile((dir / "missing" / "pages.fp3").string()), ReportError);
  std::filesystem::remove_all(dir);
}

TEST(PreparedPagesTest, DamagedOrForeignDataIsAClearError) {
  const std::string good = MakePages().SaveToStream();
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x55;
  std::string newer = good;
  newer[8] = 9;
  std::string wrong_length = good;
  wrong_length[16] ^= 1;
  std::string shorter_length = good;  // the XML inflates past what the header declares
  shorter_length.replace(16, 8, std::string("\x01\0\0\0\0\0\0\0", 8));
  struct Case {
    std::string bytes;
    const char* message_part;
  } cases[] = {
      {"", "not a prepared report"},
      {"%PDF-1.4 whatever", "not a prepared report"},
      {good.substr(0, 20), "header is cut short"},
      {good.substr(0, good.size() - 10), "cut short"},
      {flipped, "damaged prepared report"},
      {newer, "version 9 is not supported"},
      {wrong_length, "damaged prepared report"},
      {shorter_length, "the compressed data is corrupt"},
  };
  for (const Case& c : cases) {
    TfrxPreparedPages pages = MakePages();
    try {
      pages.LoadFromStream(c.bytes);
      ADD_FAILURE() << "no error for case " << c.message_part;
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
    EXPECT_EQ(pages.Count(), 0u);
  }
}

// The report cache loads what the server saved without reading every page into objects; the
// pages must come out the same, and a damaged page must still be an error when it is used.
TEST(PreparedPagesTest, SavedStreamLoadsTheSamePagesAndStillRefusesDamagedOnes) {
  const std::string fp3 = MakePages().SaveToStream();
  TfrxPreparedPages saved;
  saved.LoadSavedStream(fp3);
  ASSERT_EQ(saved.Count(), 3u);
  EXPECT_EQ(saved.SaveToStream(), fp3);
  auto page = saved.GetPage(1);
  auto* memo = dynamic_cast<TfrxMemoView*>(page->FindObject("Memo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, "Seite 2\n台北");

  std::string xml = DecodeFp3(fp3);
  const size_t size = xml.find("Font.Size=\"12.5\"");
  ASSERT_NE(size, std::string::npos);
  xml.replace(size, std::string_view("Font.Size=\"12.5\"").size(), "Font.Size=\"big\"");
  const std::string damaged = EncodeFp3(xml);
  TfrxPreparedPages checked;
  EXPECT_THROW(checked.LoadFromStream(damaged), ReportError);
  TfrxPreparedPages trusted;
  trusted.LoadSavedStream(damaged);
  EXPECT_THROW(trusted.GetPage(0), ReportError);
}

}  // namespace
}  // namespace rs::engine

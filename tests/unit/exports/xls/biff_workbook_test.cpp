// The BIFF8 workbook writer: records byte for byte for small cases, and the limits and tables
// where readers are strict (CONTINUE records, row blocks, merged ranges, palette, pictures).
#include "exports/xls/biff_workbook.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <thread>

#include "biff_test_reader.h"
#include "exports/xls/biff_rc4.h"
#include "exports/xls/biff_record_writer.h"
#include "exports/xls/biff_records.h"

namespace rs::xls {
namespace {

using test::Bytes;
using test::Find;
using test::Hex;
using test::Records;
using test::Substream;

// Flush returns a stream pointer; its bytes are read out and split into records with their stream
// offsets.
std::vector<test::Record> Write(TBiffWorkbook& wb) { return Records(Bytes(*wb.Flush())); }

// AddSheet takes ownership of the sheet and returns a reference to the stored one, which the tests
// then fill.
TBiffSheet& NewSheet(TBiffWorkbook& wb, const std::string& name = "Sheet") {
  auto sheet = std::make_unique<TBiffSheet>(wb);
  sheet->Name = name;
  return wb.AddSheet(std::move(sheet));
}

TEST(BiffWorkbook, GlobalsComeInTheirOrder) {
  TBiffWorkbook wb;
  NewSheet(wb);
  const auto records = Substream(Write(wb), 0);
  std::vector<std::uint16_t> ids;
  // Runs of the same id, such as the several FONT and XF records, collapse to one entry, so ids
  // lists only the order of record kinds.
  for (const auto& r : records)
    if (ids.empty() || ids.back() != r.id) ids.push_back(r.id);
  const std::vector<std::uint16_t> expected = {
      kBof, kInterfaceHdr, kMms, kInterfaceEnd, kWriteAccess, kCodePage, kDsf, kTabId, kWindowProtect, kProtect,
      kPassword, kProt4Rev, kProt4RevPass, kWindow1, kBackup, kHideObj, kDateMode, kPrecision, kRefreshAll,
      kBookBool, kFont, kXf, kStyle, kPalette, kUseSelfs, kBoundSheet, kCountry, kEof};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(Hex(records[0].data), "00 06 05 00 13 20 CD 07 09 C0 00 00 06 03 00 00");
  EXPECT_EQ(Find(records, kWriteAccess)[0].data.size(), kWriteAccessSize);
  // A workbook with one empty sheet still writes four FONT and sixteen XF records in its globals.
  EXPECT_EQ(Find(records, kFont).size(), 4u);
  EXPECT_EQ(Find(records, kXf).size(), 16u);
  EXPECT_TRUE(Find(records, kFilePass).empty()) << "nothing is encrypted without a password";
  EXPECT_TRUE(Find(records, kSst).empty());
}

TEST(BiffWorkbook, FontAndCellFormatRecordsByteForByte) {
  TBiffWorkbook wb;
  TBiffFont font;
  font.Name = u"Tahoma";
  font.Data.Height = 200;
  font.Data.Weight = 700;
  font.Data.Options = kFontItalic;
  font.Data.Color = static_cast<std::uint16_t>(wb.AddColor(0x0000FF));
  // The first added font gets index 5, skipping 4, and adding an equal font again returns that
  // index.
  EXPECT_EQ(wb.AddFont(font), 5) << "font index 4 is never used";
  EXPECT_EQ(wb.AddFont(font), 5) << "an equal font shares its index";
  EXPECT_EQ(Hex(font.RecordData()), "C8 00 02 00 08 00 BC 02 00 00 00 00 00 00 06 01 54 00 61 00 68 00 6F 00 6D 00 61 00");
  // Custom formats are numbered from 164 upward. A repeated string returns its number again, and
  // an empty string returns 0. Asking for a number already held by another string throws
  // invalid_argument.
  EXPECT_EQ(wb.AddFormat("#,##0.000"), 164);
  EXPECT_EQ(wb.AddFormat("0.0%"), 165);
  EXPECT_EQ(wb.AddFormat("#,##0.000"), 164);
  EXPECT_EQ(wb.AddFormat(""), 0);
  EXPECT_THROW(wb.AddFormat("0.0000", 165), std::invalid_argument);

  // The default cell format (XF 15) and a style XF (XF 1), whose used-attribute bits are stored
  // inverted.
  EXPECT_EQ(Hex(wb.XF(15).RecordData()), "00 00 00 00 01 00 09 00 00 00 00 00 00 00 00 00 00 00 C0 20");
  EXPECT_EQ(Hex(wb.XF(1).RecordData()), "00 00 00 00 F5 FF 09 00 00 EC 00 00 00 00 00 00 00 00 C0 20");
}

// AddString returns one index for equal plain text. The same text with font runs is a separate
// entry. The SST data starts with two 32-bit counts: text cells (three) and unique strings
// (three), followed by each string in the order it was added.
TEST(BiffWorkbook, SharedStringsCountCellsAndUniqueTexts) {
  TBiffWorkbook wb;
  TBiffSheet& sheet = NewSheet(wb);
  const std::uint32_t a = wb.AddString("Invoice");
  EXPECT_EQ(wb.AddString("Invoice"), a);
  const std::uint32_t b = wb.AddString("Ωmega");
  TBiffUCS rich = TBiffUCS::FromUtf8("Invoice");
  rich.Runs.push_back({0, 5});
  EXPECT_NE(wb.AddString(rich), a) << "the same text with other fonts is another string";
  for (int row = 0; row < 3; ++row) sheet.AddCell(TBiffCell::Text(row, 0, 15, row == 2 ? b : a));
  const auto sst = Find(Write(wb), kSst);
  ASSERT_EQ(sst.size(), 1u);
  EXPECT_EQ(GetU32(sst[0].data, 0), 3u) << "text cells";
  EXPECT_EQ(GetU32(sst[0].data, 4), 3u) << "unique strings";
  EXPECT_EQ(Hex(sst[0].data.substr(8, 10)), "07 00 00 49 6E 76 6F 69 63 65");
  EXPECT_EQ(Hex(sst[0].data.substr(18, 13)), "05 00 01 A9 03 6D 00 65 00 67 00 61 00");
  EXPECT_EQ(Hex(sst[0].data.substr(31)), "07 00 08 01 00 49 6E 76 6F 69 63 65 00 00 05 00");
}

// A long string spills over CONTINUE records, each beginning with the flags byte of its
// characters; the pieces put together give the text back.
TEST(BiffWorkbook, LongStringsGoOnInContinueRecords) {
  // The test runs once with a character that fits in one byte and once with one that does not.
  // 10000 narrow characters spill into one CONTINUE record; at two bytes each, the wide ones spill
  // into two.
  for (char16_t c : {u'x', u'\u0416'}) {
    TBiffWorkbook wb;
    TBiffSheet& sheet = NewSheet(wb);
    const std::u16string text(10000, c);
    sheet.AddCell(TBiffCell::Text(0, 0, 15, wb.AddString(TBiffUCS(text))));
    const auto records = Substream(Write(wb), 0);
    size_t sst = 0;
    while (records[sst].id != kSst) ++sst;
    const bool wide = c > 0xFF;
    const std::string& first = records[sst].data;
    // The SST data holds two 32-bit counts, so the first string's character count is at offset 8
    // and its flags byte at 10. Its characters start at 11.
    ASSERT_EQ(GetU16(first, 8), 10000);
    EXPECT_EQ(static_cast<std::uint8_t>(first[10]), wide ? 1 : 0);
    std::u16string back;
    auto take = [&](std::string_view chars) {
      for (size_t i = 0; i < chars.size(); i += wide ? 2 : 1) back += wide ? GetU16(chars, i) : static_cast<unsigned char>(chars[i]);
    };
    take(std::string_view(first).substr(11));
    size_t k = sst + 1;
    // Each CONTINUE is at most kMaxRecordData bytes and begins with its own flags byte, which
    // substr(1) skips before the characters are collected.
    for (; records[k].id == kContinue; ++k) {
      EXPECT_EQ(static_cast<std::uint8_t>(records[k].data[0]), wide ? 1 : 0);
      EXPECT_LE(records[k].data.size(), kMaxRecordData);
      take(std::string_view(records[k].data).substr(1));
    }
    EXPECT_EQ(k - sst - 1, wide ? 2u : 1u);
    EXPECT_EQ(back, text);
    // The EXTSST record follows directly after the last piece of the SST.
    EXPECT_EQ(records[k].id, kExtSst);
  }
}

// A 40000-character string is cut to 32767 characters. The runs starting at 32767 and 39000 lie
// past the cut and are dropped; the two before it stay.
TEST(BiffWorkbook, StringsAreCutAtTheCellLimitWithTheirRuns) {
  TBiffWorkbook wb;
  TBiffUCS s(std::u16string(40000, u'a'));
  s.Runs = {{0, 5}, {32000, 6}, {32767, 7}, {39000, 8}};
  const std::uint32_t index = wb.AddString(s);
  const TBiffUCS& kept = wb.String(static_cast<int>(index));
  EXPECT_EQ(kept.Data.size(), 32767u);
  ASSERT_EQ(kept.Runs.size(), 2u);
  EXPECT_EQ(kept.Runs[1].Pos, 32000);
}

// The first eight palette entries are fixed, so the first added colour gets entry 8. An exact
// repeat returns its entry, and a near colour gets entry 9 while there is room. Once the palette
// is full, 0xCC6635 maps to its nearest entry, 9.
TEST(BiffWorkbook, PaletteSharesExactColoursAndFillsUpBeforeApproximating) {
  TBiffWorkbook wb;
  const int blue = wb.AddColor(0xCC6633);
  EXPECT_EQ(blue, 8) << "the first colour after the eight fixed ones";
  EXPECT_EQ(wb.AddColor(0xCC6633), blue);
  EXPECT_EQ(wb.AddColor(0xCC6634), 9) << "a close colour gets its own entry while there is room";
  EXPECT_EQ(wb.AddColor(0x80000005), wb.AddColor(0xFFFFFF)) << "system colours resolve to their RGB value";
  // Adds greys until AddColor returns 63 or more, which fills every remaining entry.
  for (std::uint32_t c = 1; wb.AddColor(c * 0x030303) < 63; ++c) {
  }
  EXPECT_EQ(wb.AddColor(0xCC6635), 9) << "a full palette gives the nearest entry";
  EXPECT_EQ(wb.Color(blue), 0xCC6633u);
}

// The 1100 two-row merges plus the clipped one make 1101 ranges, split as 1026 in the first
// MERGEDCELLS record and 75 in the second. The range into column 300 is written last, clipped. The
// range outside the sheet and the single cell are left out. A range whose first row comes after
// its last throws logic_error.
TEST(BiffWorkbook, MergedRangesGoInRecordsOf1026AndAreClipped) {
  TBiffWorkbook wb;
  TBiffSheet& sheet = NewSheet(wb);
  for (int i = 0; i < 1100; ++i) sheet.MergeCells({i * 2, i * 2 + 1, 0, 1});
  sheet.MergeCells({0, 0, 250, 300});           // runs past column 255
  sheet.MergeCells({70000, 70001, 0, 1});       // wholly outside
  sheet.MergeCells({5, 5, 3, 3});               // one cell: nothing to merge
  EXPECT_THROW(sheet.MergeCells({4, 2, 0, 0}), std::logic_error);
  const auto merged = Find(Substream(Write(wb), 1), kMergedCells);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(GetU16(merged[0].data, 0), 1026);
  EXPECT_EQ(GetU16(merged[1].data, 0), 75);
  const std::string& last = merged[1].data;
  EXPECT_EQ(Hex(last.substr(2 + 74 * 8)), "00 00 00 00 FA 00 FF 00");
}

TEST(BiffWorkbook, RowsGoInBlocksOf32WithACellIndex) {
  TBiffWorkbook wb;
  TBiffSheet& sheet = NewSheet(wb);
  // Each row gets two cells, a blank at column 0 and a number at column 3.
  for (int row = 0; row < 40; ++row) {
    sheet.AddCell(TBiffCell::Blank(row, 0));
    sheet.AddCell(TBiffCell::Num(row, 3, 15, row * 1.5));
    sheet.SetRowHeight(row, 300 + row);
  }
  const auto records = Substream(Write(wb), 1);
  size_t first = 0;
  while (records[first].id != kRow) ++first;
  // 32 ROW records, the cells of those rows, the DBCELL; then the next block.
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(records[first + i].id, kRow);
  EXPECT_EQ(records[first + 32].id, kBlank);
  // After the 32 ROW records come 32 rows of two cells, which is 64 cell records. The DBCELL is
  // therefore at first+32+64, and the next block's first ROW follows it.
  EXPECT_EQ(records[first + 32 + 64].id, kDbCell);
  EXPECT_EQ(records[first + 32 + 65].id, kRow);
  const auto rows = Find(records, kRow);
  const auto index = Find(records, kDbCell);
  ASSERT_EQ(rows.size(), 40u);
  ASSERT_EQ(index.size(), 2u);
  // A DBCELL holds a 4-byte back offset plus 2 bytes per row of its block: 32 rows in the first
  // block and the remaining 8 in the second.
  EXPECT_EQ(index[0].data.size(), 4u + 32 * 2);
  EXPECT_EQ(index[1].data.size(), 4u + 8 * 2);
  // The DBCELL points back at its block's first ROW record; the first row's offset counts from
  // the end of that record to the row's first cell, later ones from the previous row's first cell.
  EXPECT_EQ(index[0].offset - GetU32(index[0].data, 0), rows[0].offset);
  EXPECT_EQ(index[1].offset - GetU32(index[1].data, 0), rows[32].offset);
  // The first cell offset skips the other 31 ROW records, each a 4-byte header plus kRowSize. The
  // next offset spans one row's two cell records: two 4-byte headers plus kCellHeaderSize and
  // kNumberSize bytes of data.
  EXPECT_EQ(GetU16(index[0].data, 4), 31 * (4 + kRowSize));
  EXPECT_EQ(GetU16(index[0].data, 6), 2 * 4 + kCellHeaderSize + kNumberSize);
  EXPECT_EQ(Hex(rows[1].data), "01 00 00 00 04 00 2D 01 00 00 00 00 40 01 0F 00");
  const auto dims = Find(records, kDimensions);
  EXPECT_EQ(Hex(dims[0].data), "00 00 00 00 28 00 00 00 00 00 04 00 00 00");
  // The fourth NUMBER record belongs to row 3, so the double at offset 6 is 3 × 1.5 = 4.5.
  const auto number = Find(records, kNumber)[3];
  EXPECT_EQ(std::bit_cast<double>(GetU64(number.data, 6)), 4.5);
}

TEST(BiffWorkbook, EmptySheetHasEmptyDimensions) {
  TBiffWorkbook wb;
  NewSheet(wb);
  const auto dims = Find(Substream(Write(wb), 1), kDimensions);
  EXPECT_EQ(Hex(dims[0].data), "00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(BiffWorkbook, SheetPositionsAndNamesInBoundSheets) {
  TBiffWorkbook wb;
  NewSheet(wb, "Page 0");
  NewSheet(wb, "page 0");      // the same name without letter case
  NewSheet(wb, "Q1/Q2 [draft]");
  NewSheet(wb, std::string(40, 'L'));
  const std::string bytes = Bytes(*wb.Flush());
  const auto records = Records(bytes);
  const auto sheets = Find(records, kBoundSheet);
  ASSERT_EQ(sheets.size(), 4u);
  std::vector<std::string> names;
  for (const auto& s : sheets) {
    // The first 4 bytes of BOUNDSHEET give the stream offset of the sheet's BOF. Byte 6 is the
    // name length, and the name starts at byte 8.
    EXPECT_EQ(GetU16(bytes, GetU32(s.data, 0)), kBof) << "the position is the sheet's BOF";
    const int count = static_cast<unsigned char>(s.data[6]);
    names.push_back(s.data.substr(8, static_cast<size_t>(count)));
  }
  // A name that equals an earlier one apart from letter case gets " (2)" added. '/', '[' and ']'
  // become underscores, and a 40-character name is cut to 31.
  EXPECT_EQ(names, (std::vector<std::string>{"Page 0", "page 0 (2)", "Q1_Q2 _draft_", std::string(31, 'L')}));
}

// Both sheets add the same bytes through AddBitmap, so the drawing group holds one BSE entry. Its
// reference count, 24 bytes past the 8-byte header, is 2.
TEST(BiffWorkbook, PicturesAreStoredOnceWithTheirReferences) {
  TBiffWorkbook wb;
  const std::string png = "\x89PNG\r\n\x1a\nnot really a picture";
  for (int s = 0; s < 2; ++s) {
    TBiffSheet& sheet = NewSheet(wb);
    TEscherShape& shape = sheet.AddDrawing();
    shape.Picture = wb.AddBitmap(6, png);
    shape.Col1 = 1;
    shape.Row1 = 2;
    shape.Col2 = 3;
    shape.Row2 = 4;
  }
  const auto records = Write(wb);
  const auto group = Find(Substream(records, 0), kMsoDrawingGroup);
  ASSERT_EQ(group.size(), 1u);
  const std::string& dgg = group[0].data;
  const size_t bse = dgg.find(std::string("\x62\x00\x07\xF0", 4));  // version 2, instance 6, BSE
  ASSERT_NE(bse, std::string::npos);
  EXPECT_EQ(dgg.find(std::string("\x62\x00\x07\xF0", 4), bse + 1), std::string::npos) << "one picture stored";
  EXPECT_EQ(GetU32(dgg, bse + 8 + 24), 2u) << "referenced twice";
  EXPECT_NE(dgg.find(png), std::string::npos);
  for (int s = 1; s <= 2; ++s) {
    const auto sheet = Substream(records, s);
    const auto drawing = Find(sheet, kMsoDrawing);
    const auto obj = Find(sheet, kObj);
    ASSERT_EQ(drawing.size(), 1u);
    ASSERT_EQ(obj.size(), 1u);
    EXPECT_LT(drawing[0].offset, obj[0].offset) << "the OBJ record follows its shape";
    // The drawing id counts the sheets with drawings.
    EXPECT_EQ(GetU16(drawing[0].data, 8) >> 4, s);
    EXPECT_NE(drawing[0].data.find(std::string("\x00\x00\x10\xF0\x12\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00", 16)),
              std::string::npos)
        << "client anchor from column 1, row 2";
  }
}

// With a password every record after FILEPASS is encrypted except the stream positions of
// BOUNDSHEET; the key of each 1,024-byte block recovers the plain bytes.
TEST(BiffWorkbook, PasswordEncryptsTheStream) {
  // build writes a sheet of 200 text rows. With an empty password it skips SetPassword and gives
  // the plain stream to compare against.
  auto build = [](const std::string& password) {
    auto wb = std::make_unique<TBiffWorkbook>();
    TBiffSheet& sheet = NewSheet(*wb, "Secret");
    for (int row = 0; row < 200; ++row) sheet.AddCell(TBiffCell::Text(row, 0, 15, wb->AddString("row " + std::to_string(row))));
    if (!password.empty()) wb->SetPassword(password);
    return Bytes(*wb->Flush());
  };
  const std::string plain = build("");
  const std::string secret = build("open sesame");
  const auto records = Records(secret);
  // FILEPASS comes right after BOF, as the second record of the stream.
  ASSERT_EQ(records[1].id, kFilePass);
  EXPECT_EQ(records[1].data.size(), kFilePassSize);
  EXPECT_EQ(Hex(records[1].data.substr(0, 6)), "01 00 01 00 01 00");
  // Decrypt: the key stream runs over the whole stream; headers, BOF, FILEPASS, INTERFACEHDR and
  // the sheet positions stay plain.
  TBiffRC4 cipher("open sesame", [&] {
    // The 16 salt bytes follow the first 6 bytes of the FILEPASS data.
    Md5Digest salt{};
    std::copy_n(records[1].data.begin() + 6, 16, salt.begin());
    return salt;
  }(), Md5Digest{});
  std::string decrypted = secret;
  for (const auto& r : records) {
    // Every byte is passed through cipher.Apply so that the key stream stays at the right
    // position; the last argument says whether the bytes are changed. Headers stay as written.
    // BOF, FILEPASS and INTERFACEHDR bodies stay whole, and BOUNDSHEET keeps its first 4 bytes.
    // Everything else is decrypted.
    cipher.Apply(r.offset, decrypted.data() + r.offset, 4, false);
    const bool plain_record = r.id == kBof || r.id == kFilePass || r.id == kInterfaceHdr;
    const size_t keep = plain_record ? r.data.size() : r.id == kBoundSheet ? 4 : 0;
    cipher.Apply(r.offset + 4, decrypted.data() + r.offset + 4, keep, false);
    cipher.Apply(r.offset + 4 + keep, decrypted.data() + r.offset + 4 + keep, r.data.size() - keep, true);
  }
  // Without FILEPASS the decrypted stream is the plain one shifted by that record.
  const size_t filepass = 4 + kFilePassSize;
  // Every record in the encrypted stream sits 4 + kFilePassSize bytes later than in the plain
  // stream. Record 2 is therefore compared at records[2].offset - filepass.
  EXPECT_EQ(decrypted.substr(records[2].offset, 100), plain.substr(records[2].offset - filepass, 100));
  // Bytes 200 into the body differ between the encrypted and decrypted streams, so the stream
  // really was changed.
  EXPECT_NE(secret.substr(records[2].offset + 200, 100), decrypted.substr(records[2].offset + 200, 100));
  EXPECT_EQ(decrypted.size(), plain.size() + filepass);
}

}  // namespace
}  // namespace rs::xls

namespace rs::xls {
namespace {

// Conversions of several pages add to one workbook at once: equal entries still share one index
// and every thread gets the same answer for the same entry.
TEST(BiffWorkbookThreads, ConcurrentAddsAgreeOnIndexes) {
  // Four threads each add 150 entries in their own order. For every entry a thread records i,
  // followed by the string, XF, colour and bitmap indexes it got back: five ints per entry.
  TBiffWorkbook wb;
  constexpr int kThreads = 4, kEntries = 150;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&wb, &seen, t] {
      for (int k = 0; k < kEntries; ++k) {
        // 7 and 150 share no factor, so k from 0 to 149 visits every i exactly once. For t = 1, k
        // = 0 gives 13 and k = 1 gives 20.
        const int i = (k * 7 + t * 13) % kEntries;  // each thread in its own order
        TBiffFont font;
        font.Data.Height = 300 + i;  // none equal to the default fonts (240)
        TBiffXF xf;
        xf.Data.Font = static_cast<std::uint16_t>(wb.AddFont(font));
        xf.Data.Format = static_cast<std::uint16_t>(wb.AddFormat("0." + std::string(static_cast<size_t>(i % 9 + 1), '0')));
        seen[t].push_back(i);
        seen[t].push_back(static_cast<int>(wb.AddString("text " + std::to_string(i))));
        seen[t].push_back(wb.AddXF(xf));
        // Colours repeat every 40 entries and pictures every 10, so equal entries meet both within
        // one thread and across threads.
        seen[t].push_back(wb.AddColor(0x010203u * static_cast<std::uint32_t>(i % 40 + 1)));
        seen[t].push_back(wb.AddBitmap(6, "picture " + std::to_string(i % 10)));
      }
    });
  }
  for (auto& t : threads) t.join();
  std::map<int, std::vector<int>> by_entry;
  for (const auto& list : seen)
    for (size_t k = 0; k < list.size(); k += 5) {
      const std::vector<int> indexes(list.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                     list.begin() + static_cast<std::ptrdiff_t>(k) + 5);
      // The first report of an entry fixes its four indexes, and every later report must match
      // them.
      auto [it, added] = by_entry.try_emplace(list[k], indexes);
      if (!added) {
        EXPECT_EQ(it->second, indexes) << "entry " << list[k];
      }
    }
  // 150 distinct texts give 150 strings. 150 distinct heights add 150 fonts to the 4 defaults.
  EXPECT_EQ(wb.StringsCount(), kEntries);
  EXPECT_EQ(wb.FontsCount(), 4 + kEntries);
}

}  // namespace
}  // namespace rs::xls

namespace rs::xls {
namespace {

// With the file cache the bytes beyond the first megabyte wait in a temporary file; the stream
// reads back the same, patches included, as one kept in memory.
TEST(BiffStream, FileCacheGivesTheSameBytes) {
  // The second stream is built with its second argument true, which turns the file cache on.
  TBiffStream memory, cached(nullptr, true);
  for (TBiffStream* s : {&memory, &cached}) {
    // 3000 records of 704 bytes each, headers included, pass 2u << 20 = 2,097,152 bytes, so the
    // cached stream has data beyond its first megabyte.
    for (int i = 0; i < 3000; ++i) s->Put(kLabelSst, std::string(700, static_cast<char>('a' + i % 26)));
    s->Put(kMsoDrawingGroup, std::string(20000, 'x'));  // goes on in CONTINUE records
    s->Patch(10, 0xDEADBEEF);                            // in the file
    s->Patch(s->Size() - 8, 0x01020304);                 // still in memory
  }
  EXPECT_GT(memory.Size(), 2u << 20);
  const std::string a = test::Bytes(memory), b = test::Bytes(cached);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(GetU32(b, 10), 0xDEADBEEFu);
  const auto records = Records(b);
  // The 20000-byte record is split into pieces, so it sits third from the end and a CONTINUE ends
  // the stream.
  EXPECT_EQ(records[records.size() - 3].id, kMsoDrawingGroup);
  EXPECT_EQ(records.back().id, kContinue);
  // Put splits a long body into CONTINUE records, but PutRecord throws logic_error for a body over
  // kMaxRecordData.
  EXPECT_THROW(memory.PutRecord(kLabelSst, std::string(kMaxRecordData + 1, 'x')), std::logic_error);
}

}  // namespace
}  // namespace rs::xls

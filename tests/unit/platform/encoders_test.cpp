/*
 * Checks the image encoders by reading their output back independently: GIF bytes are walked by
 * hand and the LZW data is decoded by a reference decoder here, TIFF directories are parsed entry
 * by entry, the BMP header is checked field by field, and libpng and libjpeg decode the PNG and
 * JPEG output. The GIF and TIFF walks rely on fixed offsets from each format's layout, so they
 * break if the encoder adds or reorders blocks or tags. A final test writes every format to a
 * temporary folder and asks ImageMagick's identify for the dimensions, and it is skipped when
 * identify is absent.
 */
#include "platform/image/encoders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <png.h>

#include "platform/bytes/byte_order.h"
#include "platform/file_system.h"
#include "platform/image/tiff_writer.h"
#include "test_scene.h"

namespace rs {
namespace {

// A reference GIF LZW decoder written from the GIF89a specification, independent of the encoder.
std::vector<std::uint8_t> DecodeGifLzw(std::string_view data, std::size_t pixels) {
  // Entry i holds the byte string that code i stands for. Codes 0–255 are single bytes, and 256
  // and 257 are only placeholders for the clear and end codes.
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    table.assign(258, {});
    for (int i = 0; i < 256; ++i) table[i] = {static_cast<std::uint8_t>(i)};
  };
  reset();
  std::vector<std::uint8_t> out;
  // Codes start 9 bits wide because the minimum code size is 8. A previous value of -1 marks the
  // first code after a reset, which adds no table entry.
  int width = 9, previous = -1;
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char byte : data) {
    bits |= static_cast<std::uint32_t>(byte) << count;
    count += 8;
    // Bits are taken least significant first, as GIF packs them, so a code may span two input
    // bytes and is read once enough bits have gathered.
    while (count >= width) {
      int code = static_cast<int>(bits & ((1u << width) - 1));
      bits >>= width;
      count -= width;
      // A clear code (256) restarts the table and the width. A stream that never needs a reset
      // still decodes, because the first code after a reset adds nothing.
      if (code == 256) { reset(); width = 9; previous = -1; continue; }
      if (code == 257) return out;
      std::vector<std::uint8_t> entry;
      // A code one past the end of the table is the case where the code refers to the entry being
      // built, which is the previous string plus its own first byte. Any larger code, or that case
      // with no previous code, makes the stream corrupt.
      if (code < static_cast<int>(table.size())) entry = table[code];
      else if (code == static_cast<int>(table.size()) && previous >= 0) { entry = table[previous]; entry.push_back(table[previous][0]); }
      else return {};  // corrupt stream
      // The table stops growing at 4096 entries, the most that 12-bit codes address, and later
      // codes reuse the full table until a clear code arrives.
      if (previous >= 0 && table.size() < 4096) {
        auto added = table[previous];
        added.push_back(entry[0]);
        table.push_back(added);
      }
      // The width grows once the table fills the current code space. For example, after 254
      // additions the table holds 512 entries and codes become 10 bits, up to a limit of 12.
      if (static_cast<int>(table.size()) == (1 << width) && width < 12) ++width;
      out.insert(out.end(), entry.begin(), entry.end());
      previous = code;
    }
  }
  // A stream that ends without an end code, or that yields the wrong number of pixels, gives an
  // empty result, and the caller treats that as a failure to decode.
  return out.size() == pixels ? out : std::vector<std::uint8_t>{};
}

// Concatenated sub-blocks starting at `pos`; checks every block but the last holds 254 bytes.
std::string SubBlocks(const std::string& gif, std::size_t& pos, bool& sizes_ok) {
  std::string data;
  sizes_ok = true;
  std::vector<int> sizes;
  // Each sub-block is a length byte followed by that many bytes, and a zero length ends the
  // sequence.
  while (pos < gif.size() && gif[pos] != 0) {
    int size = static_cast<unsigned char>(gif[pos]);
    sizes.push_back(size);
    data += gif.substr(pos + 1, size);
    pos += 1 + size;
  }
  // Skips the zero terminator, so the caller's `pos` lands on the byte after the data. For a GIF
  // this is the trailer.
  ++pos;
  // The last block may be any length from 1 to 254, and every earlier block must be exactly 254
  // bytes.
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) sizes_ok = sizes_ok && sizes[i] == 254;
  return data;
}

Image NoisyPicture(int w, int h) {
  Image image(w, h);
  // A fixed seed makes the noise the same on every run, so failures can be reproduced. The linear
  // congruential step gives enough distinct colours to force palette reduction and LZW table
  // resets.
  std::uint32_t seed = 12345;
  for (auto& p : image.pixels) {
    seed = seed * 1103515245 + 12345;
    p = Argb(255, static_cast<std::uint8_t>(seed >> 16), static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 24));
  }
  return image;
}

TEST(GifEncoderTest, LayoutAndLzwDataDecodeToThePixels) {
  struct Case { const char* name; Image image; };
  const Case cases[] = {
      {"few colours", test::Checkerboard(37, 23)},
      {"many colours (table resets)", NoisyPicture(300, 200)},
      {"one pixel", Image(1, 1, Argb(255, 1, 2, 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The encoder writes the indices that PalettedDib chose, so the decoded indices are compared
    // against `dib.bits`, not against a palette lookup of the source image.
    Dib dib = PalettedDib(c.image);
    std::string gif = EncodeGif(dib, "TestWriter");
    ASSERT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(GetU16(gif, 6), c.image.width);
    EXPECT_EQ(GetU16(gif, 8), c.image.height);
    // The packed screen descriptor byte must announce a global colour table, and the next line
    // takes that table to be 256 three-byte entries.
    EXPECT_EQ(static_cast<unsigned char>(gif[10]), 231);
    // The 13 bytes are the signature, version and logical screen descriptor, and 768 = 256 × 3 is
    // the global colour table that follows.
    std::size_t pos = 13 + 768;
    // This is a graphic control extension: introducer, label, block size 4, four zero data bytes
    // and a terminator, 8 bytes in all.
    EXPECT_EQ(gif.substr(pos, 8), std::string("\x21\xF9\x04\0\0\0\0\0", 8));
    pos += 8;
    // This is a comment extension: introducer, label, a block of length 10 holding the writer
    // name, and a zero terminator, which gives 3 + 10 + 1 = 14 bytes.
    EXPECT_EQ(gif.substr(pos, 3 + 10 + 1), std::string("\x21\xFE\x0ATestWriter\0", 14));
    pos += 14;
    // The image descriptor is ',' followed by left, top, width and height (two bytes each), then
    // the packed byte and the LZW minimum code size.
    EXPECT_EQ(gif[pos], ',');
    // A packed byte of 0 means there is no local colour table and no interlacing, so the image
    // data follows directly.
    EXPECT_EQ(gif[pos + 9], 0);
    EXPECT_EQ(gif[pos + 10], 8);
    pos += 11;
    bool sizes_ok = false;
    std::string data = SubBlocks(gif, pos, sizes_ok);
    EXPECT_TRUE(sizes_ok) << "sub-blocks other than the last must hold 254 bytes";
    // Exactly one byte must remain after the data, the trailer ';', so nothing extra is written
    // between the image and the end.
    EXPECT_EQ(pos, gif.size() - 1);
    EXPECT_EQ(gif.back(), ';');
    std::vector<std::uint8_t> indices = DecodeGifLzw(data, static_cast<std::size_t>(c.image.width) * c.image.height);
    ASSERT_FALSE(indices.empty()) << "LZW data does not decode";
    // Every pixel maps to the palette colour the reduction chose for it: exact for few colours.
    for (int y = 0; y < c.image.height; ++y) {
      for (int x = 0; x < c.image.width; ++x) {
        std::uint8_t expected = static_cast<std::uint8_t>(dib.bits[dib.RowOffset(y) + x]);
        ASSERT_EQ(indices[static_cast<std::size_t>(y) * c.image.width + x], expected);
      }
    }
    // The noisy picture has more colours than 256 palette entries can hold, so only the other
    // cases can map back to their exact source colour.
    if (std::string(c.name) != "many colours (table resets)") {
      for (int i = 0; i < c.image.width * c.image.height; ++i) {
        // The palette holds RGB only, so the source pixel's alpha byte is masked off before
        // comparing.
        ASSERT_EQ(dib.palette[indices[i]], c.image.pixels[i] & 0xFFFFFF);
      }
    }
  }
}

// Each entry keeps the tag's count and its value. For a single SHORT the value is the short
// itself; otherwise it is the 32-bit field, which is either an offset to the data or a LONG value.
struct TiffIfd {
  std::map<std::uint16_t, std::pair<std::uint32_t, std::uint32_t>> entries;  // tag -> count, value
  std::uint16_t count = 0;
  std::uint32_t next = 0;
};

TiffIfd ReadIfd(const std::string& tiff, std::uint32_t at) {
  TiffIfd ifd;
  // The directory starts with a 16-bit entry count, and each entry that follows is 12 bytes: tag,
  // type, count and a value or offset field.
  ifd.count = GetU16(tiff, at);
  for (int i = 0; i < ifd.count; ++i) {
    std::size_t e = at + 2 + 12 * i;
    // Type 3 is SHORT. With a count of 1 it sits in the first two bytes of the value field, which
    // in this little-endian file are read with GetU16.
    ifd.entries[GetU16(tiff, e)] = {GetU32(tiff, e + 4), GetU16(tiff, e + 2) == 3 && GetU32(tiff, e + 4) == 1 ? GetU16(tiff, e + 8) : GetU32(tiff, e + 8)};
  }
  // The offset of the next directory follows the last entry, and 0 ends the chain.
  ifd.next = GetU32(tiff, at + 2 + 12 * ifd.count);
  return ifd;
}

TEST(TiffWriterTest, DirectoriesFollowTheBaselineLayout) {
  Image picture = test::Checkerboard(21, 10);
  std::string tiff;
  AppendTiffImage(tiff, MonochromeDib(picture), 192, "TestWriter");
  AppendTiffImage(tiff, PalettedDib(picture), 192, "TestWriter");
  AppendTiffImage(tiff, DibFromImage(picture, 24), 192, "TestWriter");
  // "II" marks little-endian byte order, and 42 is the TIFF magic number. Appending three images
  // must keep a single header.
  ASSERT_EQ(tiff.substr(0, 4), std::string("II\x2A\0", 4));

  struct Expect { std::uint16_t entries; std::uint32_t photometric, samples, strip_bytes; };
  // A row of 21 one-bit pixels takes 3 bytes, so the monochrome strip is 10 × 3 bytes. The
  // paletted strip uses one byte per pixel, and the RGB strip uses three.
  const Expect expected[] = {{14, 1, 1, 10 * 3}, {15, 3, 1, 10 * 21}, {15, 2, 3, 21 * 10 * 3}};
  // The header's offset leads to the first directory, and each directory's `next` field leads to
  // the next one.
  std::uint32_t at = GetU32(tiff, 4);
  for (const Expect& e : expected) {
    ASSERT_NE(at, 0u);
    TiffIfd ifd = ReadIfd(tiff, at);
    EXPECT_EQ(ifd.count, e.entries);
    EXPECT_EQ(ifd.entries[256].second, 21u);
    EXPECT_EQ(ifd.entries[257].second, 10u);
    EXPECT_EQ(ifd.entries[262].second, e.photometric);
    EXPECT_EQ(ifd.entries[277].second, e.samples);
    EXPECT_EQ(ifd.entries[279].second, e.strip_bytes);
    std::uint32_t x_resolution = ifd.entries[282].second;
    // XResolution is a rational stored at the offset the entry gives. With 192 dpi it is written
    // as 1920 / 10.
    EXPECT_EQ(GetU32(tiff, x_resolution), 1920u);
    EXPECT_EQ(GetU32(tiff, x_resolution + 4), 10u);
    EXPECT_EQ(tiff.substr(ifd.entries[305].second, 10), "TestWriter");
    if (e.photometric == 1) {  // four zero bytes between the pixel data and the directory
      EXPECT_EQ(tiff.substr(at - 4, 4), std::string(4, '\0'));
    }
    if (e.photometric == 2) {  // top-left pixel, red, green, blue
      std::uint32_t strip = ifd.entries[273].second;
      EXPECT_EQ(static_cast<unsigned char>(tiff[strip]), RedOf(picture.At(0, 0)));
      // RGB strips store red first, so byte 0 is red and byte 2 is blue. This order differs from
      // BMP's blue-first rows.
      EXPECT_EQ(static_cast<unsigned char>(tiff[strip + 2]), BlueOf(picture.At(0, 0)));
    }
    // The loop follows the chain in the order the images were appended.
    at = ifd.next;
  }
  // The third directory's `next` must be 0, so the chain ends after exactly the three appended
  // images.
  EXPECT_EQ(at, 0u);
}

TEST(BmpEncoderTest, FileHeaderPrecedesTheDib) {
  Dib dib = DibFromImage(test::Checkerboard(5, 3), 24);
  std::string bmp = EncodeBmp(dib);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // The size field must equal the whole file, headers included.
  EXPECT_EQ(GetU32(bmp, 2), bmp.size());
  // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header, so no
  // palette sits between them for 24-bit pixels.
  EXPECT_EQ(GetU32(bmp, 10), 54u);
  EXPECT_EQ(GetI32(bmp, 18), 5);
  EXPECT_EQ(GetI32(bmp, 22), 3);
  EXPECT_EQ(bmp.size(), 54u + 3 * 16);  // rows of 15 bytes padded to 16
}

Image DecodePng(const std::string& bytes) {
  // This uses libpng's simplified API. A failed header read returns an empty Image, which then
  // fails the test's pixel comparison.
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&info, bytes.data(), bytes.size())) return {};
  // The test compares the decoded buffer directly with Argb pixel words, so the BGRA byte order
  // asked for here has to match how those words lie in memory.
  info.format = PNG_FORMAT_BGRA;
  Image image(static_cast<int>(info.width), static_cast<int>(info.height));
  // A row stride of 0 lets libpng compute it from the width. A null background is only used when
  // alpha has to be removed, and BGRA keeps alpha.
  png_image_finish_read(&info, nullptr, image.pixels.data(), 0, nullptr);
  return image;
}

Image DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  // This is libjpeg's default error manager, so a malformed stream is handled by the library and
  // does not reach this function as a return value.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // Asking for RGB output gives three samples per pixel whatever the file's colour space, and that
  // layout is what the row buffer below assumes.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Image image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  std::vector<JSAMPLE> row(info.output_width * 3);
  // Scanlines are read one at a time into a single reused row. The current `output_scanline` gives
  // the target row before the read advances it.
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < image.width; ++x) image.At(x, y) = Argb(255, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

TEST(PngJpegEncoderTest, LibraryDecodersReadThePictureBack) {
  Image picture = test::Checkerboard(64, 48);
  // A half-transparent pixel checks that the PNG path keeps alpha exactly rather than flattening
  // it.
  picture.At(0, 0) = Argb(128, 10, 20, 30);
  Image png = DecodePng(EncodePng(picture));
  EXPECT_EQ(png.pixels, picture.pixels);

  Image opaque(64, 48);  // a smooth picture, as JPEG expects
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) opaque.At(x, y) = Argb(255, static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(5 * y), 128);
  // The same picture is encoded at quality 95 and at quality 10, and the lower quality must give
  // the smaller file.
  std::string high = EncodeJpeg(opaque, 95), low = EncodeJpeg(opaque, 10);
  EXPECT_LT(low.size(), high.size());
  // Only the quality 95 output is decoded, and a mean difference below 6 per channel allows for
  // lossy rounding.
  test::Difference d = test::Compare(opaque, DecodeJpeg(high));
  EXPECT_LT(d.mean, 6);
  // Images with no pixels must be refused with ImageError rather than produce a file.
  EXPECT_THROW(EncodePng(Image()), ImageError);
  EXPECT_THROW(EncodeJpeg(Image(), 90), ImageError);
}

// ImageMagick reads every format; skipped where it is not installed.
TEST(EncodersTest, ImageMagickIdentifiesTheFiles) {
  // The path of identify is fixed, so an installation anywhere else also leads to a skip.
  if (!FileExists("/usr/bin/identify")) GTEST_SKIP() << "ImageMagick is not installed";
  Image picture = test::Checkerboard(33, 17);
  std::string tiff;
  AppendTiffImage(tiff, DibFromImage(picture, 24), 96, "TestWriter");
  AppendTiffImage(tiff, MonochromeDib(picture), 96, "TestWriter");
  const std::pair<const char*, std::string> files[] = {
      {"gif", EncodeGif(PalettedDib(picture), "TestWriter")},
      {"bmp", EncodeBmp(DibFromImage(picture, 24))},
      {"jpg", EncodeJpeg(picture, 80)},
      {"png", EncodePng(picture)},
      {"tif", tiff},
  };
  // The process id in the folder name keeps parallel test runs from writing over each other's
  // files.
  std::string folder = std::filesystem::temp_directory_path() / ("rs_encoders_" + std::to_string(::getpid()));
  ForceDirectories(folder);
  for (const auto& [extension, bytes] : files) {
    SCOPED_TRACE(extension);
    std::string path = folder + "/picture." + extension;
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    // The format prints width and height followed by ';' once per frame, and stderr is discarded
    // so that only that list is compared.
    std::string command = "/usr/bin/identify -format '%w %h;' " + path + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    // pclose waits for identify to exit and returns its status, and only a 0 status counts as
    // success.
    int status = pclose(pipe);
    std::string output(buffer, n);
    EXPECT_EQ(status, 0) << output;
    // The TIFF file holds two appended directories, so identify reports two frames for it and one
    // frame for every other format.
    std::string expected = std::string(extension) == "tif" ? "33 17;33 17;" : "33 17;";
    EXPECT_EQ(output, expected);
  }
  // The folder is removed only when every file was checked, because a failing ASSERT returns
  // earlier and leaves it in place.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rs

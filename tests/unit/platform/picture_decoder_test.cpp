/*
 * Round-trips pictures through the encoders and DecodePicture, then feeds it broken input. PNG
 * must come back exactly with alpha, BMP exactly for opaque pixels, and JPEG close to a smooth
 * gradient. Broken, truncated or oversized input must give no image together with a non-empty
 * error message.
 */
#include <gtest/gtest.h>

#include "platform/image/dib.h"
#include "platform/image/encoders.h"
#include "platform/image/picture_decoder.h"
#include "platform/test_scene.h"

namespace rs {
namespace {

TEST(PictureDecoderTest, ReadsWhatTheEncodersWrite) {
  Image picture = test::Checkerboard(37, 21);
  picture.At(3, 4) = Argb(128, 10, 200, 30);  // one half-transparent pixel for PNG
  const std::optional<Image> png = DecodePicture(EncodePng(picture));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixels, picture.pixels);

  // The BMP round trip is compared exactly only after the half-transparent pixel is made opaque
  // again.
  picture.At(3, 4) = Argb(255, 10, 200, 30);
  const std::optional<Image> bmp = DecodePicture(EncodeBmp(DibFromImage(picture)));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->pixels, picture.pixels);

  // JPEG is lossy: a smooth picture comes back close, and the right way round.
  Image smooth(64, 48);
  for (int y = 0; y < smooth.height; ++y)
    for (int x = 0; x < smooth.width; ++x) smooth.At(x, y) = Argb(255, static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 90);
  const std::optional<Image> jpeg = DecodePicture(EncodeJpeg(smooth, 95));
  ASSERT_TRUE(jpeg);
  // At quality 95 a smooth gradient must come back with a mean difference below 2, which also
  // catches an image returned flipped or mirrored.
  EXPECT_LT(test::Compare(*jpeg, smooth).mean, 2);
}

TEST(PictureDecoderTest, RefusesWhatIsBrokenOrTooLarge) {
  // Valid files are built first, so each broken case differs from a good file only by the damage
  // applied.
  const std::string png = EncodePng(test::Checkerboard(64, 64));
  const std::string jpeg = EncodeJpeg(test::Checkerboard(64, 64), 80);
  const std::string bmp = EncodeBmp(DibFromImage(test::Checkerboard(8, 8)));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "hello, not a picture"},
      {"truncated PNG", png.substr(0, png.size() / 2)},
      {"truncated JPEG", jpeg.substr(0, 200)},
      {"BMP header only", bmp.substr(0, 20)},
      {"BMP offset past the end", bmp.substr(0, 10) + std::string("\xFF\xFF\x00\x00", 4) + bmp.substr(14)},
  };
  for (const Case& c : cases) {
    std::string error;
    // Every failure must come with a message, so the check also proves the error out-parameter is
    // filled.
    EXPECT_FALSE(DecodePicture(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  // The third argument caps the pixel count, and a 64 × 64 picture is 4096 pixels.
  EXPECT_FALSE(DecodePicture(png, &error, 1000));  // 64 × 64 is more than 1000 pixels
  EXPECT_NE(error.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace rs

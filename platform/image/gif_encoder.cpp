// GIF89a writer for one 8-bit paletted picture:
//   "GIF89a", logical screen (width, height u16, packed 0xE7: global table of 256 colours with
//   8-bit resolution, background 0, aspect 0), the 256 × RGB global colour table, a graphic
//   control extension (21 F9 04 00 0000 00 00: no transparency), a comment extension
//   (21 FE, length, text, 00), the image descriptor (2C, left 0, top 0, width, height, packed 0),
//   LZW minimum code size 8, the LZW data in sub-blocks of at most 254 bytes, 00, and ";".
// LZW as the GIF89a specification describes it: clear code 256, end code 257, codes from 9 to
// 12 bits packed least significant bit first; when the table is full a clear code starts over.
#include <array>
#include <vector>

#include "platform/bytes/byte_order.h"
#include "platform/image/encoders.h"

namespace rs {
namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kMaxCodes = 4096;
constexpr std::size_t kBlockBytes = 254;

// Bits to bytes to sub-blocks.
class CodeStream {
 public:
  explicit CodeStream(std::string& out) : out_(out) {}

  void Put(int code, int width) {
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<char>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) Byte(static_cast<char>(bits_ & 0xFF));
    count_ = 0;
    Flush();
    out_ += '\0';
  }

 private:
  void Byte(char b) {
    block_ += b;
    if (block_.size() == kBlockBytes) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    out_ += static_cast<char>(block_.size());
    out_ += block_;
    block_.clear();
  }

  std::string& out_;
  std::string block_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

class LzwEncoder {
 public:
  explicit LzwEncoder(CodeStream& stream) : stream_(stream), table_(kMaxCodes * 256, -1) {}

  void Encode(const std::vector<std::uint8_t>& pixels) {
    Emit(kClear);
    if (pixels.empty()) {
      Emit(kEnd);
      return;
    }
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      int k = pixels[i];
      int& entry = table_[static_cast<std::size_t>(prefix) * 256 + k];
      if (entry >= 0) {
        prefix = entry;
        continue;
      }
      Emit(prefix);
      if (next_free_ < kMaxCodes) {
        entry = next_free_++;
      } else {
        Emit(kClear);
        Reset();
      }
      prefix = k;
    }
    Emit(prefix);
    Emit(kEnd);
  }

 private:
  void Emit(int code) {
    stream_.Put(code, width_);
    if (code == kClear) return;
    // Decoders widen their codes once the table outgrows the current width; follow them.
    if (next_free_ > (1 << width_) - 1 && width_ < 12) ++width_;
  }
  void Reset() {
    std::fill(table_.begin(), table_.end(), -1);
    next_free_ = kFirstFree;
    width_ = 9;
  }

  CodeStream& stream_;
  std::vector<int> table_;  // (prefix code, next pixel) -> code
  int next_free_ = kFirstFree;
  int width_ = 9;
};

}  // namespace

std::string EncodeGif(const Dib& dib, std::string_view comment) {
  if (dib.bits_per_pixel != 8) throw ImageError("GIF encoder: the picture must have 8 bits per pixel");
  if (dib.width <= 0 || dib.width > 65535 || dib.Rows() == 0 || dib.Rows() > 65535) {
    throw ImageError("GIF encoder: bad picture size");
  }
  if (comment.size() > 255) comment = comment.substr(0, 255);
  std::string out = "GIF89a";
  PutU16(out, static_cast<std::uint16_t>(dib.width));
  PutU16(out, static_cast<std::uint16_t>(dib.Rows()));
  out += {static_cast<char>(231), 0, 0};
  for (int i = 0; i < 256; ++i) {
    std::uint32_t c = i < static_cast<int>(dib.palette.size()) ? dib.palette[i] : 0;
    out += {static_cast<char>(RedOf(c)), static_cast<char>(GreenOf(c)), static_cast<char>(BlueOf(c))};
  }
  out += {0x21, static_cast<char>(249), 4, 0, 0, 0, 0, 0};
  out += {0x21, static_cast<char>(254), static_cast<char>(comment.size())};
  out += comment;
  out += '\0';
  out += ',';
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, static_cast<std::uint16_t>(dib.width));
  PutU16(out, static_cast<std::uint16_t>(dib.Rows()));
  out += '\0';
  out += '\x08';

  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(dib.width) * dib.Rows());
  for (int y = 0; y < dib.Rows(); ++y) {
    const char* row = dib.bits.data() + dib.RowOffset(y);
    pixels.insert(pixels.end(), row, row + dib.width);
  }
  CodeStream stream(out);
  LzwEncoder(stream).Encode(pixels);
  stream.Finish();
  out += ';';
  return out;
}

}  // namespace rs

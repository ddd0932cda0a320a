/*
 * Encodes bytes as a QR code at error correction level M in byte mode. Encode picks the smallest
 * version whose data capacity holds the mode indicator, count and bytes. Codewords then pads the
 * data, splits it into the blocks of kLevelM, adds Reed-Solomon codewords and interleaves them.
 * Each of the eight masks is tried on a fresh QrCode. The constructor draws and marks the function
 * patterns in function_, PlaceCodewords and ApplyMask touch only unmarked modules, DrawFormatBits
 * writes that mask's format bits, and the candidate with the lowest Penalty is kept.
 */
#include "engine/barcode/qr_code.h"

#include <climits>
#include <cstdlib>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/reed_solomon.h"

namespace rs::engine {
namespace {

// Error correction blocks at level M (ISO/IEC 18004, table 9): EC codewords per block, then
// blocks and data codewords per block of the first and second group.
struct BlockLayout {
  int ec_per_block;
  int blocks1, data1;
  int blocks2, data2;
};
// Indexed by version; row 0 is all zeros so versions 1 to 40 index directly. E.g. version 5: two
// blocks of 43 data and 24 EC codewords, 86 data codewords in all.
constexpr BlockLayout kLevelM[41] = {
    {0, 0, 0, 0, 0},       {10, 1, 16, 0, 0},     {16, 1, 28, 0, 0},     {26, 1, 44, 0, 0},
    {18, 2, 32, 0, 0},     {24, 2, 43, 0, 0},     {16, 4, 27, 0, 0},     {18, 4, 31, 0, 0},
    {22, 2, 38, 2, 39},    {22, 3, 36, 2, 37},    {26, 4, 43, 1, 44},    {30, 1, 50, 4, 51},
    {22, 6, 36, 2, 37},    {22, 8, 37, 1, 38},    {24, 4, 40, 5, 41},    {24, 5, 41, 5, 42},
    {28, 7, 45, 3, 46},    {28, 10, 46, 1, 47},   {26, 9, 43, 4, 44},    {26, 3, 44, 11, 45},
    {26, 3, 41, 13, 42},   {26, 17, 42, 0, 0},    {28, 17, 46, 0, 0},    {28, 4, 47, 14, 48},
    {28, 6, 45, 14, 46},   {28, 8, 47, 13, 48},   {28, 19, 46, 4, 47},   {28, 22, 45, 3, 46},
    {28, 3, 45, 23, 46},   {28, 21, 45, 7, 46},   {28, 19, 47, 10, 48},  {28, 2, 46, 29, 47},
    {28, 10, 46, 23, 47},  {28, 14, 46, 21, 47},  {28, 14, 46, 23, 47},  {28, 12, 47, 26, 48},
    {28, 6, 47, 34, 48},   {28, 29, 46, 14, 47},  {28, 13, 46, 32, 47},  {28, 40, 47, 7, 48},
    {28, 18, 47, 31, 48},
};

constexpr int kByteMode = 0x4;

// Width of the character count field in byte mode: 8 bits up to version 9, 16 above.
int CountBits(int version) { return version <= 9 ? 8 : 16; }

class BitBuffer {
 public:
  void Put(int value, int bits) {
    for (int i = bits - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
  }
  size_t Size() const { return bits_.size(); }
  // Only whole bytes come out; Codewords pads the buffer to a byte boundary before calling this.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out(bits_.size() / 8, 0);
    for (size_t i = 0; i < out.size() * 8; ++i) out[i / 8] |= bits_[i] << (7 - i % 8);
    return out;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

// Centres of the alignment patterns along one axis (ISO/IEC 18004, annex E).
std::vector<int> AlignmentCentres(int version) {
  if (version == 1) return {};
  // E.g. version 7: count 3, step (28 + 6 + 1) / 4 * 2 = 16, centres 6, 22, 38; version 2: count
  // 2, centres 6, 18.
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> result(count);
  result[0] = 6;
  for (int i = count - 1, pos = version * 4 + 10; i >= 1; --i, pos -= step) result[i] = pos;
  return result;
}

bool MaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

}  // namespace

int QrCode::DataCapacity(int version) {
  const BlockLayout& b = kLevelM[version];
  return b.blocks1 * b.data1 + b.blocks2 * b.data2;
}

int QrCode::FormatBits(int mask) {
  const int data = (0b00 << 3) | mask;  // level M is 00
  int rem = data;
  // Appends a ten-bit remainder to the five data bits with a shift-and-xor loop; the 15-bit result
  // is XORed with a fixed constant.
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

std::vector<std::uint8_t> QrCode::Codewords(std::string_view data, int version) {
  const int capacity = DataCapacity(version);
  BitBuffer bits;
  bits.Put(kByteMode, 4);
  bits.Put(static_cast<int>(data.size()), CountBits(version));
  for (char c : data) bits.Put(static_cast<unsigned char>(c), 8);
  const size_t capacity_bits = static_cast<size_t>(capacity) * 8;
  if (bits.Size() > capacity_bits) throw BarcodeError("QR code data too long for version " + std::to_string(version));
  // Terminator of up to four zero bits, fewer when the data nearly fills the capacity; zero bits
  // after it reach a whole byte.
  bits.Put(0, static_cast<int>(std::min<size_t>(4, capacity_bits - bits.Size())));  // terminator
  bits.Put(0, static_cast<int>((8 - bits.Size() % 8) % 8));
  std::vector<std::uint8_t> bytes = bits.Bytes();
  // Pad bytes alternate between 0xEC and 0x11, since the XOR turns each into the other.
  for (std::uint8_t pad = 0xEC; bytes.size() < static_cast<size_t>(capacity); pad ^= 0xEC ^ 0x11) bytes.push_back(pad);

  const BlockLayout& layout = kLevelM[version];
  std::vector<std::vector<std::uint8_t>> blocks, ec_blocks;
  size_t at = 0;
  // Blocks of the first group come first, then those of the second, each taking data1 or data2
  // bytes in order.
  for (int i = 0; i < layout.blocks1 + layout.blocks2; ++i) {
    const int length = i < layout.blocks1 ? layout.data1 : layout.data2;
    blocks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    ec_blocks.push_back(ReedSolomonRemainder(blocks.back(), layout.ec_per_block));
  }
  std::vector<std::uint8_t> result;
  // Interleaves column by column; second-group blocks are one byte longer in kLevelM, so only they
  // reach the last column.
  const int longest = layout.blocks2 ? layout.data2 : layout.data1;
  for (int i = 0; i < longest; ++i)
    for (const auto& block : blocks)
      if (i < static_cast<int>(block.size())) result.push_back(block[i]);
  for (int i = 0; i < layout.ec_per_block; ++i)
    for (const auto& block : ec_blocks) result.push_back(block[i]);
  return result;
}

QrCode QrCode::Encode(std::string_view data) {
  // E.g. 20 bytes: version 1 needs 4 + 8 + 160 = 172 bits but holds 128; version 2 holds 224, so
  // version 2.
  int version = 1;
  while (version <= 40 && 4 + CountBits(version) + 8 * data.size() > static_cast<size_t>(DataCapacity(version)) * 8) ++version;
  if (version > 40) throw BarcodeError("QR code data too long (" + std::to_string(data.size()) + " bytes)");
  const std::vector<std::uint8_t> codewords = Codewords(data, version);
  QrCode best(version, 0);
  int best_penalty = INT_MAX;
  for (int mask = 0; mask < 8; ++mask) {
    QrCode candidate(version, mask);
    candidate.PlaceCodewords(codewords);
    candidate.ApplyMask(mask);
    candidate.DrawFormatBits(mask);
    const int penalty = candidate.Penalty();
    if (penalty < best_penalty) {
      best_penalty = penalty;
      best = std::move(candidate);
    }
  }
  return best;
}

// Side length 17 + 4 * version, e.g. 21 for version 1; every module starts light and unmarked.
QrCode::QrCode(int version, int mask)
    : version_(version), mask_(mask), size_(17 + 4 * version),
      modules_(static_cast<size_t>(size_) * size_, 0), function_(modules_.size(), 0) {
  DrawFunctionPatterns();
}

void QrCode::Set(int x, int y, bool dark, bool function) {
  // Dropping out-of-range coordinates lets the finder loops draw separators at -1 or size_ around
  // the corners.
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
  modules_[static_cast<size_t>(y) * size_ + x] = dark;
  if (function) function_[static_cast<size_t>(y) * size_ + x] = 1;
}

void QrCode::DrawFunctionPatterns() {
  for (int i = 0; i < size_; ++i) {  // timing patterns
    Set(6, i, i % 2 == 0);
    Set(i, 6, i % 2 == 0);
  }
  // Finder patterns with their separators.
  for (auto [cx, cy] : {std::pair{3, 3}, std::pair{size_ - 4, 3}, std::pair{3, size_ - 4}})
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int d = std::max(std::abs(dx), std::abs(dy));
        // Rings by distance from the centre: 0, 1 and 3 dark, 2 light, 4 the light separator.
        Set(cx + dx, cy + dy, d != 2 && d != 4);
      }
  const std::vector<int> centres = AlignmentCentres(version_);
  const int n = static_cast<int>(centres.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;  // finders
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) Set(centres[i] + dx, centres[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  DrawFormatBits(0);  // reserves the format areas; drawn again with the chosen mask
  DrawVersionBits();
}

void QrCode::DrawFormatBits(int mask) {
  const int bits = FormatBits(mask);
  auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
  for (int i = 0; i <= 5; ++i) Set(8, i, bit(i));
  Set(8, 7, bit(6));
  Set(8, 8, bit(7));
  Set(7, 8, bit(8));
  for (int i = 9; i < 15; ++i) Set(14 - i, 8, bit(i));
  for (int i = 0; i < 8; ++i) Set(size_ - 1 - i, 8, bit(i));
  for (int i = 8; i < 15; ++i) Set(8, size_ - 15 + i, bit(i));
  Set(8, size_ - 8, true);  // the dark module
}

void QrCode::DrawVersionBits() {
  // Version bits exist only from version 7; the 18 bits go in a 6 by 3 block near the top right
  // and, transposed, near the bottom left.
  if (version_ < 7) return;
  int rem = version_;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  const int bits = (version_ << 12) | rem;
  for (int i = 0; i < 18; ++i) {
    const bool dark = ((bits >> i) & 1) != 0;
    const int a = size_ - 11 + i % 3, b = i / 3;
    Set(a, b, dark);
    Set(b, a, dark);
  }
}

// Two-module columns from the right edge, upwards and downwards in turn, skipping the vertical
// timing pattern; bits most significant first.
void QrCode::PlaceCodewords(const std::vector<std::uint8_t>& codewords) {
  size_t i = 0;
  const size_t total = codewords.size() * 8;
  for (int right = size_ - 1; right >= 1; right -= 2) {
    // Column 6 holds the vertical timing pattern, so the pair starting there shifts to columns 5
    // and 4.
    if (right == 6) right = 5;
    for (int vert = 0; vert < size_; ++vert)
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        // Direction alternates by pair; the first pair, at size_ - 1, runs upward.
        const bool upward = ((right + 1) & 2) == 0;
        const int y = upward ? size_ - 1 - vert : vert;
        const size_t at = static_cast<size_t>(y) * size_ + x;
        if (function_[at]) continue;
        if (i < total) modules_[at] = (codewords[i >> 3] >> (7 - (i & 7))) & 1;
        ++i;  // remainder bits stay light
      }
  }
}

void QrCode::ApplyMask(int mask) {
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      const size_t at = static_cast<size_t>(y) * size_ + x;
      if (!function_[at] && MaskBit(mask, x, y)) modules_[at] ^= 1;
    }
}

// The four penalty rules of ISO/IEC 18004, 7.8.3.
int QrCode::Penalty() const {
  int penalty = 0;
  auto line = [&](bool rows) {
    for (int a = 0; a < size_; ++a) {
      int run = 0;
      bool last = false;
      unsigned window = 0;  // the last 11 modules, newest in bit 0
      for (int b = 0; b < size_; ++b) {
        const bool dark = rows ? Dark(b, a) : Dark(a, b);
        run = (b > 0 && dark == last) ? run + 1 : 1;
        // Rule 1: a run of five same-coloured modules in a row or column scores 3, and each
        // further module 1.
        if (run == 5) penalty += 3;
        else if (run > 5) penalty += 1;
        last = dark;
        window = ((window << 1) | dark) & 0x7FF;
        // Rule 3: 40 for each full 11-module window equal to either value; the two are mirror
        // images, so both directions count.
        if (b >= 10 && (window == 0b10111010000 || window == 0b00001011101)) penalty += 40;
      }
    }
  };
  line(true);
  line(false);
  int dark = 0;
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) {
      dark += Dark(x, y);
      if (x + 1 < size_ && y + 1 < size_) {
        const bool c = Dark(x, y);
        // Rule 2: 3 for every 2 by 2 block of one colour, overlapping blocks counted separately.
        if (c == Dark(x + 1, y) && c == Dark(x, y + 1) && c == Dark(x + 1, y + 1)) penalty += 3;
      }
    }
  const int total = size_ * size_;
  // Rule 4: 10 per whole 5% step away from half dark; e.g. 441 modules with 260 dark give |5200 -
  // 4410| / 441 = 1, so 10.
  penalty += std::abs(dark * 20 - total * 10) / total * 10;
  return penalty;
}

}  // namespace rs::engine

// QR Code model 2 (ISO/IEC 18004): byte mode, error correction level M, the smallest version
// (1..40) that holds the data, the mask with the lowest penalty score.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rs::engine {

class QrCode {
 public:
  int Version() const { return version_; }
  int Mask() const { return mask_; }
  // Modules per side: 17 + 4 × version. The symbol needs a quiet zone of 4 modules around it.
  int Size() const { return size_; }
  bool Dark(int x, int y) const { return modules_[static_cast<size_t>(y) * size_ + x] != 0; }

  // Encodes bytes (UTF-8 text as it is). Raises BarcodeError when the data exceed version 40.
  static QrCode Encode(std::string_view data);

  // Data plus error correction codewords of a version, interleaved as they are placed; exposed
  // for the tests that check them against published values.
  static std::vector<std::uint8_t> Codewords(std::string_view data, int version);
  // Data codewords that version `version` holds at level M.
  static int DataCapacity(int version);
  // The 15-bit format information for level M and `mask`, BCH-coded and masked with 0x5412.
  static int FormatBits(int mask);

 private:
  QrCode(int version, int mask);
  void DrawFunctionPatterns();
  void DrawFormatBits(int mask);
  void DrawVersionBits();
  void PlaceCodewords(const std::vector<std::uint8_t>& codewords);
  void ApplyMask(int mask);
  int Penalty() const;
  void Set(int x, int y, bool dark, bool function = true);

  int version_;
  int mask_;
  int size_;
  std::vector<std::uint8_t> modules_;
  std::vector<std::uint8_t> function_;  // 1 for modules of finder, timing, alignment, format
};

}  // namespace rs::engine

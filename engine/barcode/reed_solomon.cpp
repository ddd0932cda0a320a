/*
 * Computes Reed-Solomon error correction codewords as the remainder of the data polynomial divided
 * by a generator polynomial over GF(256). Multiply gives field products, Generator builds the
 * divisor's coefficients, and ReedSolomonRemainder runs long division as a shift register, one
 * data byte per step.
 */
#include "engine/barcode/reed_solomon.h"

namespace rs::engine {
namespace {

std::uint8_t Multiply(std::uint8_t x, std::uint8_t y) {
  // Russian-peasant multiplication reduced by 0x11D.
  int z = 0;
  for (int i = 7; i >= 0; --i) {
    // Doubling can carry into bit 8 only when bit 7 was set, and XOR with 0x11D then clears it, so
    // z stays below 256.
    z = (z << 1) ^ ((z >> 7) * 0x11D);
    z ^= ((y >> i) & 1) * x;
  }
  return static_cast<std::uint8_t>(z);
}

// Coefficients of (x - α^0)(x - α^1)...(x - α^(n-1)) from the highest power down, the leading 1
// left out.
std::vector<std::uint8_t> Generator(int n) {
  std::vector<std::uint8_t> result(n, 0);
  // Starts from the polynomial 1; each pass multiplies by (x - root), where subtraction is XOR in
  // GF(256).
  result[n - 1] = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      result[j] = Multiply(result[j], root);
      if (j + 1 < n) result[j] ^= result[j + 1];
    }
    // Advances the root from α^i to α^(i+1), with α = 2.
    root = Multiply(root, 0x02);
  }
  return result;
}

}  // namespace

std::vector<std::uint8_t> ReedSolomonRemainder(const std::vector<std::uint8_t>& data, int ec_count) {
  const std::vector<std::uint8_t> divisor = Generator(ec_count);
  std::vector<std::uint8_t> result(ec_count, 0);
  for (std::uint8_t b : data) {
    // This is the leading coefficient once the byte is added; it is shifted out and its multiple
    // of the generator is cancelled from the rest.
    const std::uint8_t factor = b ^ result[0];
    result.erase(result.begin());
    result.push_back(0);
    for (int i = 0; i < ec_count; ++i) result[i] ^= Multiply(divisor[i], factor);
  }
  return result;
}

}  // namespace rs::engine

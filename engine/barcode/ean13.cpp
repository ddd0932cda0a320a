#include "engine/barcode/ean13.h"

#include <algorithm>
#include <cctype>

#include "engine/barcode/barcode_error.h"

namespace rs::engine {
namespace {

// Left-hand odd parity (set A) modules per digit; set C (right-hand) is its complement and set B
// (left-hand even parity) is set C reversed.
constexpr const char* kSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which of the six left-hand digits use set B, by the first digit ('1' = set B).
constexpr const char* kParity[10] = {"000000", "001011", "001101", "001110", "010011",
                                     "011001", "011100", "010101", "010110", "011010"};

void Append(std::vector<bool>& modules, std::string_view bits) {
  for (char b : bits) modules.push_back(b == '1');
}

}  // namespace

char Ean13CheckDigit(std::string_view twelve_digits) {
  int sum = 0;
  for (size_t i = 0; i < 12; ++i) sum += (twelve_digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Ean13Digits(std::string_view text) {
  const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  if (!digits || (text.size() != 12 && text.size() != 13))
    throw BarcodeError("EAN-13 needs 12 or 13 digits, not \"" + std::string(text) + "\"");
  const char check = Ean13CheckDigit(text);
  if (text.size() == 13 && text[12] != check)
    throw BarcodeError("EAN-13 check digit of " + std::string(text) + " should be " + check);
  return std::string(text.substr(0, 12)) + check;
}

std::vector<bool> EncodeEan13(std::string_view text) {
  const std::string d = Ean13Digits(text);
  std::vector<bool> modules;
  Append(modules, "101");
  const char* parity = kParity[d[0] - '0'];
  for (int i = 1; i <= 6; ++i) {
    std::string bits = kSetA[d[i] - '0'];
    if (parity[i - 1] == '1') {  // set B: complement of set A, reversed
      for (char& b : bits) b = b == '1' ? '0' : '1';
      std::reverse(bits.begin(), bits.end());
    }
    Append(modules, bits);
  }
  Append(modules, "01010");
  for (int i = 7; i <= 12; ++i) {
    std::string bits = kSetA[d[i] - '0'];
    for (char& b : bits) b = b == '1' ? '0' : '1';  // set C: complement of set A
    Append(modules, bits);
  }
  Append(modules, "101");
  return modules;
}

}  // namespace rs::engine

// EAN-13 (ISO/IEC 15420): 95 modules of guards and digits, without quiet zones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

// The check digit of the first twelve digits ('0'..'9').
char Ean13CheckDigit(std::string_view twelve_digits);

// The thirteen digits a text stands for: twelve digits get their check digit; thirteen must
// carry the right one. Anything else raises BarcodeError.
std::string Ean13Digits(std::string_view text);

// true = a dark module.
std::vector<bool> EncodeEan13(std::string_view text);

}  // namespace rs::engine

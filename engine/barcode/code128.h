// Code 128 (ISO/IEC 15417): the modules of a symbol, bars and spaces, without quiet zones.
// Runs of four or more digits use code set C; the rest code set B, or A for control characters.
#pragma once

#include <string_view>
#include <vector>

namespace rs::engine {

// true = a dark module. Characters outside ASCII raise BarcodeError.
std::vector<bool> EncodeCode128(std::string_view text);

// The symbol characters (values 0..106: start, data, check, stop) of the same encoding.
std::vector<int> Code128Symbols(std::string_view text);

}  // namespace rs::engine
